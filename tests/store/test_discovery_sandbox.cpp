// The discovery responder on the sandbox's eth0, asked by a device finder in the camera namespace
// (the far end of the wire) or, with eth0 stripped of its address, on the unit itself.
#include "store/DiscoveryResponder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "tests/common/UnderEmulator.h"

namespace {

// These two are handed to the responder and also built into the expected reply, so a reply with
// other values fails.
const char kSoftware[] = "V4.1.8_231102C";
const char kModel[] = "K7_KELVARINE";
// The address SetUp gives eth0, in capitals: the reply writes the hexadecimal digits in upper
// case, while the ip command is given lower case.
const char kMac[] = "02:5A:C3:B1:22:33";

// The monotonic clock is not moved when the time of day is set, so differences between two
// readings can be trusted as durations.
long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

bool inSandbox()
{
    return getenv("PTZ_SANDBOX_HOSTS") != nullptr;
}

// A datagram socket of a device finder, sending to the group by ifname. In the camera namespace when
// camPeer is set: the socket is made there and keeps belonging to it after this thread comes back.
int finderSocket(bool camPeer)
{
    int own = -1;
    if (camPeer) {
        std::ifstream pidFile("/tmp/sandbox-cam.pid");
        std::string pid;
        pidFile >> pid;
        own = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        int cam = open(("/proc/" + pid + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
        if (own < 0 || cam < 0 || setns(cam, CLONE_NEWNET) != 0) {
            ADD_FAILURE() << "cannot enter the camera namespace: " << strerror(errno);
            return -1;
        }
        close(cam);
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct ip_mreqn out;
    memset(&out, 0, sizeof(out));
    out.imr_ifindex = static_cast<int>(if_nametoindex(camPeer ? "cam0" : DISCOVERY_IFNAME));
    const char *ifname = camPeer ? "cam0" : DISCOVERY_IFNAME;
    bool chosen = fd >= 0 && setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof(out)) == 0;
    if (!chosen && fd >= 0 && errno == ENOPROTOOPT) {
        // qemu-arm (the board build's tests) knows no IP_MULTICAST_IF; the bound device leaves the same way.
        chosen = setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, ifname, strlen(ifname)) == 0;
    }
    if (!chosen) {
        ADD_FAILURE() << "finder socket: " << strerror(errno);
    }
    if (camPeer && setns(own, CLONE_NEWNET) != 0) {
        ADD_FAILURE() << "cannot come back from the camera namespace";
    }
    if (own >= 0) {
        close(own);
    }
    return fd;
}

// ASSERT needs a function without a result and leaves only this function, so a failed send is
// reported while the calling test goes on.
void sendRequest(int fd, const std::string &text)
{
    struct sockaddr_in group;
    memset(&group, 0, sizeof(group));
    group.sin_family = AF_INET;
    group.sin_port = htons(DISCOVERY_PORT);
    inet_pton(AF_INET, DISCOVERY_GROUP, &group.sin_addr);
    ASSERT_EQ(sendto(fd, text.data(), text.size(), 0, reinterpret_cast<struct sockaddr *>(&group), sizeof(group)),
              static_cast<ssize_t>(text.size()))
        << strerror(errno);
}

// atMs tells whether a reply came at all. An empty text alone would not, since a datagram may be
// empty.
struct Reply {
    std::string text;
    int fromPort;
    long long atMs;
};

// The next reply within timeoutMs; atMs -1 when none came.
Reply nextReply(int fd, int timeoutMs)
{
    Reply r = {"", 0, -1};
    struct pollfd p = {fd, POLLIN, 0};
    // A result of 0 is the timeout and -1 an error; both count as no reply.
    if (poll(&p, 1, timeoutMs) != 1) {
        return r;
    }
    char buf[2048];
    struct sockaddr_in from;
    socklen_t len = sizeof(from);
    ssize_t n = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<struct sockaddr *>(&from), &len);
    if (n >= 0) {
        r.text.assign(buf, static_cast<size_t>(n));
        r.fromPort = ntohs(from.sin_port);
        // The time at which the test reads the datagram, not the time it arrived, so gaps measured
        // with it are approximate.
        r.atMs = nowMs();
    }
    return r;
}

std::string expectedReply(const std::string &ip)
{
    return "{\"ip\":\"" + ip + "\",\"mac\":\"" + kMac + "\",\"software\":\"" + kSoftware + "\",\"model\":\"" + kModel +
           "\"}";
}

class DiscoverySandbox : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so outside the sandbox no test of this
        // group changes the machine's network.
        if (!inSandbox()) {
            GTEST_SKIP() << "runs inside platform/sandbox only";
        }
        ASSERT_EQ(system("ip link set eth0 address 02:5a:c3:b1:22:33"), 0);
    }
};

// Reads the name of each thread of this process from /proc. The kernel keeps 15 characters of a
// name, so a longer one would never match; MULTICAST_RECV has 14.
bool hasThreadNamed(const std::string &name)
{
    DIR *tasks = opendir("/proc/self/task");
    bool found = false;
    while (struct dirent *entry = (tasks != nullptr ? readdir(tasks) : nullptr)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            found = true;
        }
    }
    if (tasks != nullptr) {
        closedir(tasks);
    }
    return found;
}

} // namespace

TEST_F(DiscoverySandbox, RequestTableFromTheFarEndOfTheWire)
{
    // Capturing starts before the responder does, so that its whole log is in the text counted at
    // the end.
    testing::internal::CaptureStdout();
    ASSERT_EQ(startMulticastRecv(kSoftware, kModel), 0);
    int finder = finderSocket(true);
    ASSERT_GE(finder, 0);
    // The responder may still be joining: ask until it answers.
    Reply first = {"", 0, -1};
    // Up to 50 tries of 100 ms give the responder about five seconds to join the group.
    for (int i = 0; i < 50 && first.atMs < 0; i++) {
        sendRequest(finder, DISCOVERY_REQUEST);
        first = nextReply(finder, 100);
    }
    // Earlier tries may still be answered late. Reading until 100 ms pass in silence keeps such a
    // reply from being taken for the answer to a row of the table.
    while (nextReply(finder, 100).atMs >= 0) {
    }
    EXPECT_EQ(first.text, expectedReply("192.168.5.180"));
    EXPECT_EQ(first.fromPort, DISCOVERY_PORT);
    EXPECT_TRUE(hasThreadNamed("MULTICAST_RECV"));

    // Cut at 1023 bytes: the request's last character is past what is read.
    std::string cut = std::string(1024 - strlen(DISCOVERY_REQUEST), 'x') + DISCOVERY_REQUEST;
    // The cut datagram is 1024 bytes long, so its last byte is lost and the request is incomplete;
    // without its first byte it is 1023 long and fits whole. The row with the zero byte gives its
    // length explicitly, as a plain literal would end there, and shows that the search stops at
    // the zero.
    struct Row {
        const char *label;
        std::string datagram;
        bool answered;
    } rows[] = {
        {"the exact text", DISCOVERY_REQUEST, true},
        {"embedded in other text", std::string("who is there? ") + DISCOVERY_REQUEST + " thanks\r\n", true},
        {"the upgrade search's request", "SEARCH * UPGRADE", false},
        {"after a zero byte", std::string("x\0", 2) + DISCOVERY_REQUEST, false},
        {"one character short", "SEARCH * CONTROLLE", false},
        {"lower case", "search * controller", false},
        {"past the 1023 bytes read", cut, false},
        {"ending exactly at byte 1023", cut.substr(1), true},
    };
    int unanswered = 0;
    for (const Row &row : rows) {
        sendRequest(finder, row.datagram);
        // An expected reply ends the wait as soon as it arrives, so 2000 ms costs nothing. For the
        // other rows the whole 300 ms pass, and silence is the result.
        Reply r = nextReply(finder, row.answered ? 2000 : 300);
        if (row.answered) {
            EXPECT_EQ(r.text, expectedReply("192.168.5.180")) << row.label;
        } else {
            EXPECT_LT(r.atMs, 0) << row.label << " was answered: " << r.text;
            unanswered++;
        }
    }
    close(finder);
    std::string log = testing::internal::GetCapturedStdout();
    size_t unknown = 0;
    // Counts the log lines, spelled as the responder prints them. Each refused row must leave
    // exactly one, five in all, and the answered requests none.
    for (size_t at = log.find("Unknow command"); at != std::string::npos; at = log.find("Unknow command", at + 1)) {
        unknown++;
    }
    EXPECT_EQ(unknown, static_cast<size_t>(unanswered)) << log;
}

TEST_F(DiscoverySandbox, TwoRequestsAreAnsweredTwentyMillisecondsApart)
{
    ASSERT_EQ(startMulticastRecv(kSoftware, kModel), 0);
    int finder = finderSocket(true);
    ASSERT_GE(finder, 0);
    Reply ready = {"", 0, -1};
    for (int i = 0; i < 50 && ready.atMs < 0; i++) {
        sendRequest(finder, DISCOVERY_REQUEST);
        ready = nextReply(finder, 100);
    }
    ASSERT_GE(ready.atMs, 0);
    // Replies left over from the start would otherwise be measured as a or b.
    while (nextReply(finder, 100).atMs >= 0) {
    }
    // Sent without waiting, so the second request is already queued while the first is being
    // answered.
    sendRequest(finder, DISCOVERY_REQUEST);
    sendRequest(finder, DISCOVERY_REQUEST);
    Reply a = nextReply(finder, 2000);
    Reply b = nextReply(finder, 2000);
    ASSERT_GE(a.atMs, 0);
    ASSERT_GE(b.atMs, 0);
    EXPECT_EQ(a.text, b.text);
    // Below 20 because the times are taken on reading: if the first reply is picked up a little
    // late, the measured gap shrinks.
    EXPECT_GE(b.atMs - a.atMs, 15);
    EXPECT_LT(b.atMs - a.atMs, 1000);
    EXPECT_LT(nextReply(finder, 200).atMs, 0) << "one reply per request";
    close(finder);
}

TEST_F(DiscoverySandbox, WithoutAnAddressOrRouteItJoinsAndTheReplyCarriesAnEmptyIp)
{
    SKIP_UNDER_EMULATOR("no IP_MULTICAST_IF, and a finder bound to eth0 instead never hears the answer, which "
                        "comes back over loopback");
    // As before DHCP has answered: no address, no route; the group is still joined on eth0.
    ASSERT_EQ(system("ip route del 224.0.0.0/4 dev eth0"), 0);
    ASSERT_EQ(system("ip addr flush dev eth0"), 0);
    ASSERT_EQ(startMulticastRecv(kSoftware, kModel), 0);
    int finder = finderSocket(false);
    ASSERT_GE(finder, 0);
    Reply r = {"", 0, -1};
    for (int i = 0; i < 50 && r.atMs < 0; i++) {
        sendRequest(finder, DISCOVERY_REQUEST);
        r = nextReply(finder, 100);
    }
    EXPECT_EQ(r.text, expectedReply(""));
    close(finder);
}

TEST_F(DiscoverySandbox, APortInUseIsRetriedUntilItIsFree)
{
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_port = htons(DISCOVERY_PORT);
    // The port is taken without an address-sharing option, so the responder's own bind fails for
    // as long as this socket is open.
    ASSERT_EQ(bind(holder, reinterpret_cast<struct sockaddr *>(&local), sizeof(local)), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(startMulticastRecv(kSoftware, kModel), 0);
    // Holds the port for 2.5 seconds, long enough for more than one attempt.
    usleep(2500 * 1000);
    close(holder);
    int finder = finderSocket(true);
    ASSERT_GE(finder, 0);
    Reply r = {"", 0, -1};
    for (int i = 0; i < 50 && r.atMs < 0; i++) {
        sendRequest(finder, DISCOVERY_REQUEST);
        r = nextReply(finder, 100);
    }
    close(finder);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.text, expectedReply("192.168.5.180"));
    // Tried again (at least twice while held), logged once.
    size_t first = log.find("bind error");
    EXPECT_NE(first, std::string::npos) << log;
    // A second message would mean that each attempt is logged, which would fill the log while a
    // port stays taken.
    EXPECT_EQ(log.find("bind error", first + 1), std::string::npos) << log;
}

// Needs no sandbox, since formatting touches neither the network nor a thread.
TEST(DiscoveryReply, FormatAndLimits)
{
    char out[256];
    // The result is the length of the text without its terminator.
    EXPECT_EQ(formatDiscoveryReply(out, sizeof(out), "10.0.0.1", kMac, kSoftware, kModel),
              static_cast<int>(expectedReply("10.0.0.1").size()));
    EXPECT_EQ(std::string(out), expectedReply("10.0.0.1"));
    char small[20];
    // A reply that does not fit in the 20 bytes is refused with -1 and not reported as a shortened
    // one.
    EXPECT_EQ(formatDiscoveryReply(small, sizeof(small), "10.0.0.1", kMac, kSoftware, kModel), -1);
    EXPECT_EQ(formatDiscoveryReply(out, sizeof(out), nullptr, kMac, kSoftware, kModel), -1);
    // Called directly and not as a thread: without its argument the function has to return at
    // once, or the test would hang here.
    EXPECT_EQ(multicastRecvThread(nullptr), nullptr);
}
