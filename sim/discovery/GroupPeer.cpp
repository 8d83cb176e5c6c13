// Shared parts of the discovery simulators; see GroupPeer.h.
#include "sim/discovery/GroupPeer.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

// Gives a simulator's receive loop a way to end: the signal handler only sets a flag, and the
// socket's receive time-out brings a waiting loop back to test it. Callers install the handlers
// first, then open the socket.
volatile sig_atomic_t gGroupPeerStop = 0;

namespace {
void onStop(int)
{
    gGroupPeerStop = 1;
}
} // namespace

void installStopSignals()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

int openGroupSocket(const char *group, int port, const char *ifname)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    int on = 1;
    // Must precede bind, or a second simulator on the same port fails there.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    struct ip_mreqn member;
    memset(&member, 0, sizeof(member));
    inet_pton(AF_INET, group, &member.imr_multiaddr);
    // An unknown name also yields index 0, so the join silently falls back to the routed
    // interface.
    member.imr_ifindex = ifname != nullptr ? static_cast<int>(if_nametoindex(ifname)) : 0;
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&local), sizeof(local)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &member, sizeof(member)) != 0) {
        close(fd);
        return -1;
    }
    struct timeval wait = {0, 100 * 1000};
    // On time-out recvfrom returns -1, which the loops treat as nothing received.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    return fd;
}

std::string addressText(const struct sockaddr_in &from)
{
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof(ip));
    return std::string(ip) + ":" + std::to_string(ntohs(from.sin_port));
}
