// Discovery responder; see DiscoveryResponder.h.
#include "store/DiscoveryResponder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Utils.h"
#include "store/NetworkIfc.h"

namespace {

const int kRequestMax = 1023;

// The socket bound to DISCOVERY_PORT and member of the group on eth0, or -1. failedStep names the
// step that failed, so that a failure repeated every retry is logged only when it changes.
int openResponderSocket(const char **failedStep)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *failedStep = "socket error ";
        return -1;
    }
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(DISCOVERY_PORT);
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&local), sizeof(local)) != 0) {
        *failedStep = "bind error";
        close(fd);
        return -1;
    }
    int loop = 1;
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop)) != 0) {
        LOG_ERR("setsockopt error");
    }
    // Joined on eth0 by its index: the routed choice of "any" interface fails while the unit has no
    // default route yet, and eth0 is the only wire device finders can be on.
    struct ip_mreqn member;
    memset(&member, 0, sizeof(member));
    inet_pton(AF_INET, DISCOVERY_GROUP, &member.imr_multiaddr);
    member.imr_ifindex = static_cast<int>(if_nametoindex(DISCOVERY_IFNAME));
    if (member.imr_ifindex == 0) {
        *failedStep = "if_nametoindex error";
        close(fd);
        return -1;
    }
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &member, sizeof(member)) != 0) {
        *failedStep = "setsockopt error";
        close(fd);
        return -1;
    }
    return fd;
}

int waitForSocket()
{
    const char *lastFailure = nullptr;
    for (;;) {
        const char *failure = nullptr;
        int fd = openResponderSocket(&failure);
        if (fd >= 0) {
            if (lastFailure != nullptr) {
                LOG_INFO("discovery responder joined %s on %s", DISCOVERY_GROUP, DISCOVERY_IFNAME);
            }
            return fd;
        }
        if (failure != lastFailure) {
            LOG_ERR("%s: %s, trying again every %d ms", failure, strerror(errno), DISCOVERY_RETRY_MS);
            lastFailure = failure;
        }
        msleep(DISCOVERY_RETRY_MS);
    }
}

void answer(int fd, const struct sockaddr_in *to, const MulticastRecvParam *param, char ip[16], char mac[18])
{
    // A failed read keeps the value of the last request (empty before the first success).
    char readIp[16] = "";
    char readMac[18] = "";
    if (getIP(DISCOVERY_IFNAME, readIp) == 0) {
        copyString(ip, readIp, 16);
    }
    if (getMac(DISCOVERY_IFNAME, readMac) == 0) {
        copyString(mac, readMac, 18);
    }
    char reply[256];
    int len = formatDiscoveryReply(reply, sizeof(reply), ip, mac, param->software, param->model);
    if (len < 0) {
        return;
    }
    sendto(fd, reply, static_cast<size_t>(len), 0, reinterpret_cast<const struct sockaddr *>(to), sizeof(*to));
}

} // namespace

int formatDiscoveryReply(char *out, size_t size, const char *ip, const char *mac, const char *software,
                         const char *model)
{
    if (out == nullptr || ip == nullptr || mac == nullptr || software == nullptr || model == nullptr) {
        return -1;
    }
    int len = snprintf(out, size, DISCOVERY_REPLY_FORMAT, ip, mac, software, model);
    return (len < 0 || static_cast<size_t>(len) >= size) ? -1 : len;
}

void *multicastRecvThread(void *arg)
{
    MulticastRecvParam *param = static_cast<MulticastRecvParam *>(arg);
    if (param == nullptr) {
        return nullptr;
    }
    prctl(PR_SET_NAME, "MULTICAST_RECV", 0, 0, 0);
    // No stop request: the responder answers for the life of the process and keeps param till then.
    int fd = waitForSocket();
    char ip[16] = "";
    char mac[18] = "";
    for (;;) {
        char buf[kRequestMax + 1];
        memset(buf, 0, sizeof(buf));
        struct sockaddr_in from;
        socklen_t fromLen = sizeof(from);
        ssize_t n = recvfrom(fd, buf, kRequestMax, 0, reinterpret_cast<struct sockaddr *>(&from), &fromLen);
        if (n < 0) {
            LOG_ERR("recvfrom error");
            // A socket that keeps failing must not spin the processor.
            msleep(DISCOVERY_REPLY_PAUSE_MS);
            continue;
        }
        // Read as text: what follows a zero byte is not part of the request.
        if (strstr(buf, DISCOVERY_REQUEST) == nullptr) {
            LOG_ERR("Unknow command");
            continue;
        }
        answer(fd, &from, param, ip, mac);
        msleep(DISCOVERY_REPLY_PAUSE_MS);
    }
}

int startMulticastRecv(const char *software, const char *model)
{
    MulticastRecvParam *param = static_cast<MulticastRecvParam *>(calloc(1, sizeof(MulticastRecvParam)));
    if (param == nullptr) {
        LOG_ERR("malloc fail");
        return -1;
    }
    copyString(param->software, software != nullptr ? software : "", sizeof(param->software));
    copyString(param->model, model != nullptr ? model : "", sizeof(param->model));
    pthread_t thread;
    if (createDetachedThread(&thread, param, multicastRecvThread) != 0) {
        LOG_ERR("createDetachedThread failed");
        free(param);
        return -1;
    }
    return 0;
}
