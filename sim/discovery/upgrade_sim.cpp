// upgrade_sim: devices that answer the upgrade-device search, for the tests and the sandbox. It joins
// 239.255.255.251 on port 8005, takes exactly the 16 bytes "SEARCH * UPGRADE" as a request (anything
// else is recorded and left unanswered) and answers each request by sending its reply datagrams to
// the requester's address, port 8005 (the requester listens there, not on its sending port).
// Usage: upgrade_sim --record FILE [--if NAME] [--reply TEXT]... [--devices N --first A.B.C.D]
//                    [--spread-ms MS]
//   --reply    one reply datagram, sent as given; escapes \r \n \t \\ \0 \xHH
//   --devices  N well-formed replies from N consecutive addresses from --first on, sent in a shuffled
//              order spread over --spread-ms (default 0: back to back)
//   --if       join the group on this interface (by index) rather than the routed one
// Record lines: "<monotonic ms> READY <group> <port>", "REQUEST <ip>:<port>", "IGNORED <ip>:<port> <hex>",
// "REPLIED <count>". Runs until SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "sim/common/HexText.h"
#include "sim/discovery/GroupPeer.h"
#include "sim/visca/SimRecord.h"

namespace {

const char kGroup[] = "239.255.255.251";
const int kPort = 8005;
const char kRequest[] = "SEARCH * UPGRADE";

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string unescape(const char *text)
{
    std::string out;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p != '\\' || p[1] == '\0') {
            out += *p;
            continue;
        }
        p++;
        switch (*p) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        case 'x':
            if (hexValue(p[1]) >= 0 && hexValue(p[2]) >= 0) {
                out += static_cast<char>(hexValue(p[1]) * 16 + hexValue(p[2]));
                p += 2;
            }
            break;
        default:
            out += *p;
            break;
        }
    }
    return out;
}

// N replies of consecutive addresses in an order that is fixed but far from sorted.
std::vector<std::string> generatedReplies(int n, uint32_t first)
{
    std::vector<std::string> out;
    std::vector<int> order;
    for (int i = 0; i < n; i++) {
        order.push_back(i);
    }
    uint32_t seed = 12345;
    for (int i = n - 1; i > 0; i--) {
        seed = seed * 1103515245u + 12345u;
        int j = static_cast<int>((seed >> 8) % static_cast<uint32_t>(i + 1));
        std::swap(order[i], order[j]);
    }
    for (int i : order) {
        struct in_addr addr;
        addr.s_addr = htonl(first + static_cast<uint32_t>(i));
        char ip[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &addr, ip, sizeof(ip));
        out.push_back(std::string("IP=") + ip + "\r\nVERSION:V2.0." + std::to_string(i) +
                      "\r\nDEVICE_MODEL:SIM-UPGRADE\r\n");
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    const char *recordPath = nullptr;
    const char *ifname = nullptr;
    std::vector<std::string> replies;
    int devices = 0;
    const char *first = "10.1.0.1";
    long spreadMs = 0;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--record" && hasValue) {
            recordPath = argv[++i];
        } else if (a == "--if" && hasValue) {
            ifname = argv[++i];
        } else if (a == "--reply" && hasValue) {
            replies.push_back(unescape(argv[++i]));
        } else if (a == "--devices" && hasValue) {
            devices = atoi(argv[++i]);
        } else if (a == "--first" && hasValue) {
            first = argv[++i];
        } else if (a == "--spread-ms" && hasValue) {
            spreadMs = atol(argv[++i]);
        } else {
            fprintf(stderr, "upgrade_sim: bad argument %s\n", a.c_str());
            return 2;
        }
    }
    struct in_addr firstAddr;
    if (inet_pton(AF_INET, first, &firstAddr) != 1 || devices < 0) {
        fprintf(stderr, "upgrade_sim: bad --first or --devices\n");
        return 2;
    }
    std::vector<std::string> generated = generatedReplies(devices, ntohl(firstAddr.s_addr));

    SimRecord record;
    if (!record.open(recordPath)) {
        perror("upgrade_sim: record");
        return 1;
    }
    installStopSignals();
    int fd = openGroupSocket(kGroup, kPort, ifname);
    if (fd < 0) {
        perror("upgrade_sim: socket");
        return 1;
    }
    record.write("READY", std::string(kGroup) + " " + std::to_string(kPort));

    while (!gGroupPeerStop) {
        char buf[2048];
        struct sockaddr_in from;
        socklen_t fromLen = sizeof(from);
        ssize_t n = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<struct sockaddr *>(&from), &fromLen);
        if (n < 0) {
            continue;
        }
        if (static_cast<size_t>(n) != strlen(kRequest) || memcmp(buf, kRequest, strlen(kRequest)) != 0) {
            record.write("IGNORED", addressText(from) + " " +
                                        hexText(reinterpret_cast<const uint8_t *>(buf), static_cast<size_t>(n)));
            continue;
        }
        record.write("REQUEST", addressText(from));
        struct sockaddr_in to = from;
        to.sin_port = htons(kPort);
        int sent = 0;
        for (const std::string &r : replies) {
            if (sendto(fd, r.data(), r.size(), 0, reinterpret_cast<struct sockaddr *>(&to), sizeof(to)) >= 0) {
                sent++;
            }
        }
        long gapUs = generated.empty() ? 0 : spreadMs * 1000 / static_cast<long>(generated.size());
        for (const std::string &r : generated) {
            if (sendto(fd, r.data(), r.size(), 0, reinterpret_cast<struct sockaddr *>(&to), sizeof(to)) >= 0) {
                sent++;
            }
            if (gapUs > 0) {
                usleep(static_cast<useconds_t>(gapUs));
            }
        }
        record.write("REPLIED", std::to_string(sent));
    }
    close(fd);
    return 0;
}
