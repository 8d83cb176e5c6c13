// The network manager on the sandbox's real eth0: its veth peer cam0 in the camera namespace is the
// cable (down = pulled) and busybox udhcpd there the DHCP server; udhcpc is the platform's client.
// Every case runs in a fresh sandbox.
#include "store/Network.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "store/NetworkIfc.h"
#include "tests/system/SystemHarness.h"

namespace {

// Drives a Network through cable, DHCP, static and bad-argument cases on a live interface, and
// judges it by the events it reports, the values it reads back and what the ip tool prints. init
// returns before the set-up is finished, so EventLog collects events under a mutex and the tests
// wait on it with a time limit before comparing order or counts. Each test begins with the sandbox
// check, because what follows changes addresses, routes and the DNS file. Each log is declared
// before its Network and so outlives it, which keeps the callback's pointer valid.
bool inSandbox()
{
    return getenv("PTZ_SANDBOX_HOSTS") != nullptr;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and the test would run on. The do-while makes it one statement that takes
// a semicolon.
#define REQUIRE_SANDBOX()                                                                                      \
    do {                                                                                                       \
        if (!inSandbox()) {                                                                                    \
            GTEST_SKIP() << "runs inside platform/sandbox only";                                               \
        }                                                                                                      \
    } while (0)

std::string repo()
{
    const char *dir = getenv("PTZ_REPO");
    // Without the variable the paths are relative, which works when the test is started from the
    // repository's top directory.
    return dir != nullptr ? dir : ".";
}

// Output of a fixed command of this test.
std::string commandOutput(const std::string &cmd)
{
    std::string out;
    // Error output is merged in, so a failing command shows its message in the text the tests
    // print.
    FILE *fp = popen((cmd + " 2>&1").c_str(), "r");
    if (fp == nullptr) {
        return out;
    }
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) {
        // The count is passed because fread adds no terminator.
        out.append(buf, n);
    }
    // The exit status is dropped; a caller notices a failed command by its text alone.
    pclose(fp);
    return out;
}

// The cable: cam0 up or down in the camera namespace.
void setPeer(bool up)
{
    std::string cmd = repo() + "/platform/sandbox-cam ip link set cam0 " + (up ? "up" : "down");
    // A failed assertion returns from this function only: the test is marked as failed but carries
    // on with its next line.
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// Records the events of one Network, in order.
struct EventLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> events;

    // Static, so that it fits a plain function pointer; the log it writes to comes back through
    // user. That lets one function serve several logs.
    static void onEvent(int event, void *user)
    {
        EventLog *log = static_cast<EventLog *>(user);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->events.push_back(event);
        // Each event wakes the waiters, and their condition decides whether it was the one they
        // wanted.
        log->changed.notify_all();
    }
    size_t countOf(int event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        for (int e : events) {
            n += (e == event) ? 1 : 0;
        }
        return n;
    }
    // True when event has been seen at least n times within timeoutMs.
    bool waitFor(int event, size_t n, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition counts from the start of the log, so n is a running total: the second
        // link-up is awaited with n = 2, and an event that came before the call satisfies it at
        // once. It runs with the mutex held, so it must not call countOf, which would lock the
        // same mutex again and hang.
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            size_t c = 0;
            for (int e : events) {
                c += (e == event) ? 1 : 0;
            }
            return c >= n;
        });
    }
    std::vector<int> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The return value is copied while the lock is held, so the caller can compare it while
        // more events arrive.
        return events;
    }
};

// Mask, gateway, first DNS server and MAC are the same for each test; what varies is the type, the
// address and the second DNS server, which may be empty.
NetworkInfo wanted(int type, const char *ip, const char *dns2 = "8.8.4.4")
{
    NetworkInfo info = {};
    info.type = type;
    snprintf(info.ip, sizeof(info.ip), "%s", ip);
    snprintf(info.mask, sizeof(info.mask), "255.255.255.0");
    snprintf(info.gateway, sizeof(info.gateway), "192.168.5.1");
    snprintf(info.dns1, sizeof(info.dns1), "8.8.8.8");
    snprintf(info.dns2, sizeof(info.dns2), "%s", dns2);
    snprintf(info.mac, sizeof(info.mac), "02:00:00:AA:BB:01");
    return info;
}

std::string eth0Addresses()
{
    // One line per IPv4 address, with the prefix length behind it, which the searches below rely
    // on.
    return commandOutput("ip -4 -o addr show dev eth0");
}

// The DHCP server in the camera namespace, stopped by its pid.
struct DhcpServer {
    // A value of -1 means nothing was started, and the destructor then stops nothing.
    pid_t pid = -1;
    bool start()
    {
        pid = harness::startProcess({repo() + "/platform/sandbox-cam", "--dhcpd"}, "/tmp/udhcpd.out");
        // Waits until the server has announced itself, so that a client's first request does not
        // go out before anyone listens.
        return pid > 0 && harness::waitForText("/tmp/udhcpd.out", "started", 5000);
    }
    ~DhcpServer()
    {
        if (pid > 0) {
            harness::stopProcess(pid);
        }
    }
};

const std::regex kLeased("192\\.168\\.5\\.10[0-9]");

// A DHCP client of the test's own in place of the sandbox's udhcpc (first on PATH): a script of body.
bool standInDhcpClient(const std::string &body)
{
    const std::string path = "/mnt/standin/bin/udhcpc";
    const std::string next = path + ".next";
    return harness::writeFile(next, "#!/bin/sh\n" + body + "\n") && chmod(next.c_str(), 0755) == 0 &&
           rename(next.c_str(), path.c_str()) == 0;
}

} // namespace

TEST(NetworkSandbox, CableOutAtStartThenInPulledAndInAgain)
{
    REQUIRE_SANDBOX();
    // The link has to be down before init, or the first set-up would find a cable.
    setPeer(false);
    DhcpServer server;
    ASSERT_TRUE(server.start());
    EventLog log;
    Network network;
    // Registered before init, so that the first event, the start of the set-up, is not missed.
    ASSERT_EQ(network.registerCallback(EventLog::onEvent, &log), 1);
    NetworkInfo info = wanted(NETWORK_TYPE_DHCP, "192.168.5.180");
    // init returns 0 although this set-up is bound to fail; the outcome is told by events alone.
    ASSERT_EQ(network.init(&info, "eth0", 0), 0);

    // No link when the interface is set up: start, failure, and nothing is tried.
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_SETUP_FAIL, 1, 5000));
    EXPECT_EQ(log.snapshot(), (std::vector<int>{NETWORK_EVENT_SETUP_START, NETWORK_EVENT_SETUP_FAIL}));

    // Cable in: link up, then a lease within seconds, on eth0.
    setPeer(true);
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_LINK_UP, 1, 3000));
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_SETUP_SUCC, 1, 8000)) << eth0Addresses();
    EXPECT_EQ(log.snapshot(), (std::vector<int>{NETWORK_EVENT_SETUP_START, NETWORK_EVENT_SETUP_FAIL,
                                                NETWORK_EVENT_LINK_UP, NETWORK_EVENT_SETUP_SUCC}));
    NetworkInfo live = {};
    ASSERT_EQ(network.getNetworkInfo(&live), 0);
    EXPECT_TRUE(std::regex_match(live.ip, kLeased)) << live.ip;
    // The "/24" behind the address also closes the match: without it, an address that merely
    // begins with the same digits would be found too.
    EXPECT_NE(eth0Addresses().find(std::string("inet ") + live.ip + "/24"), std::string::npos) << eth0Addresses();
    EXPECT_STREQ(live.mask, "255.255.255.0");
    EXPECT_STREQ(live.gateway, "192.168.5.170") << "the leased router, read from the routing table";
    EXPECT_STREQ(live.dns1, "8.8.8.8") << "the DNS fields keep the wanted servers";
    EXPECT_STREQ(live.mac, "02:00:00:AA:BB:01");

    // Cable pulled: exactly one link-down event, however long it stays out.
    setPeer(false);
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_LINK_DOWN, 1, 3000));
    // Leaves time for a repeated link-down event to show up before the counts are taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(log.countOf(NETWORK_EVENT_LINK_DOWN), 1u);
    EXPECT_EQ(log.countOf(NETWORK_EVENT_SETUP_SUCC), 1u);

    // In again: link up and a new set-up.
    setPeer(true);
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_LINK_UP, 2, 3000));
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_SETUP_SUCC, 2, 8000)) << eth0Addresses();
    EXPECT_EQ(log.countOf(NETWORK_EVENT_LINK_DOWN), 1u);
    // The one failure is that of the start without a cable; plugging in again adds none.
    EXPECT_EQ(log.countOf(NETWORK_EVENT_SETUP_FAIL), 1u);
    ASSERT_EQ(network.getNetworkInfo(&live), 0);
    EXPECT_TRUE(std::regex_match(live.ip, kLeased)) << live.ip;
    network.deinit();
}

TEST(NetworkSandbox, DhcpWithoutServerFails)
{
    REQUIRE_SANDBOX();
    // eth0 still holds the sandbox's address from before: that is no lease.
    ASSERT_NE(eth0Addresses().find("192.168.5.180"), std::string::npos);
    EventLog log;
    Network network;
    network.registerCallback(EventLog::onEvent, &log);
    NetworkInfo info = wanted(NETWORK_TYPE_DHCP, "192.168.5.180");
    ASSERT_EQ(network.init(&info, "eth0", 0), 0);
    // No server answers, so the wait must cover the client's whole attempt.
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_SETUP_FAIL, 1, 20000));
    EXPECT_EQ(log.snapshot(), (std::vector<int>{NETWORK_EVENT_SETUP_START, NETWORK_EVENT_SETUP_FAIL}));
    auto before = std::chrono::steady_clock::now();
    network.deinit();
    // Shutting down after a failed lease must not wait out another attempt.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    // Counted after deinit, so a late success during the shutdown would be seen as well.
    EXPECT_EQ(log.countOf(NETWORK_EVENT_SETUP_SUCC), 0u);
}

TEST(NetworkSandbox, DhcpIsALeaseOnlyWhenTheClientSucceededAndEth0HoldsAnAddress)
{
    REQUIRE_SANDBOX();
    const struct {
        const char *label;
        const char *before; // run on eth0 before the set-up
        const char *client;
        bool oldLeaseStays; // eth0 keeps 192.168.5.180 and its default route; else it has no address
    } rows[] = {
        // eth0 as an earlier lease left it, address and default route: still no new lease.
        {"client fails, eth0 keeps its old address and route", "true",
         "ip route replace default via 192.168.5.1 dev eth0\nexit 1", true},
        {"client succeeds but sets no address", "ip -4 addr flush dev eth0", "exit 0", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_EQ(system(row.before), 0);
        ASSERT_TRUE(standInDhcpClient(row.client));
        EventLog log;
        Network network;
        network.registerCallback(EventLog::onEvent, &log);
        NetworkInfo info = wanted(NETWORK_TYPE_DHCP, "192.168.5.180");
        ASSERT_EQ(network.init(&info, "eth0", 0), 0);
        ASSERT_TRUE(log.waitFor(NETWORK_EVENT_SETUP_FAIL, 1, 10000)) << eth0Addresses();
        EXPECT_EQ(log.snapshot(), (std::vector<int>{NETWORK_EVENT_SETUP_START, NETWORK_EVENT_SETUP_FAIL}));
        network.deinit();
        if (row.oldLeaseStays) {
            EXPECT_NE(eth0Addresses().find("inet 192.168.5.180/24"), std::string::npos) << eth0Addresses();
            EXPECT_NE(commandOutput("ip route show default").find("default via 192.168.5.1 dev eth0"), std::string::npos);
        } else {
            EXPECT_EQ(eth0Addresses(), "");
        }
    }
}

TEST(NetworkSandbox, StaticWithAndWithoutAnExistingDefaultRoute)
{
    REQUIRE_SANDBOX();
    // The interface set-up takes eth0 down, which drops its routes: the first static set-up adds the
    // default route anew. The set-up after the cable comes back finds it still there.
    EventLog log;
    Network network;
    network.registerCallback(EventLog::onEvent, &log);
    // The address ends in 181 because eth0 already has 180: reading 181 back shows that the set-up
    // changed it.
    NetworkInfo info = wanted(NETWORK_TYPE_STATIC, "192.168.5.181", "");
    testing::internal::CaptureStdout();
    ASSERT_EQ(network.init(&info, "eth0", 0), 0);
    bool done = log.waitFor(NETWORK_EVENT_SETUP_SUCC, 1, 5000);
    // The capture ends before the check of done, so a failed wait neither leaves stdout redirected
    // nor loses the text for the message.
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done) << out;
    EXPECT_EQ(log.snapshot(), (std::vector<int>{NETWORK_EVENT_SETUP_START, NETWORK_EVENT_SETUP_SUCC}));
    EXPECT_EQ(out.find("SIOCADDRT error"), std::string::npos) << out;
    EXPECT_EQ(harness::readFile(RESOLV_CONF_PATH), "nameserver 8.8.8.8\nnameserver \n")
        << "the second line also for an empty second server";

    setPeer(false);
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_LINK_DOWN, 1, 3000));
    // The route must have outlived the pulled cable, or the next set-up would have no duplicate to
    // run into.
    ASSERT_NE(commandOutput("ip route show default").find("default via 192.168.5.1 dev eth0"), std::string::npos);
    testing::internal::CaptureStdout();
    setPeer(true);
    done = log.waitFor(NETWORK_EVENT_SETUP_SUCC, 2, 5000);
    out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done) << out;
    EXPECT_NE(out.find("SIOCADDRT error"), std::string::npos) << "the kernel's EEXIST is printed\n" << out;
    // A route that already exists is printed as an error but does not count as a failed set-up.
    EXPECT_EQ(log.countOf(NETWORK_EVENT_SETUP_FAIL), 0u);

    NetworkInfo live = {};
    ASSERT_EQ(network.getNetworkInfo(&live), 0);
    EXPECT_STREQ(live.ip, "192.168.5.181");
    EXPECT_STREQ(live.mask, "255.255.255.0");
    EXPECT_STREQ(live.gateway, "192.168.5.1");
    EXPECT_NE(eth0Addresses().find("inet 192.168.5.181/24"), std::string::npos) << eth0Addresses();
    EXPECT_NE(commandOutput("ip route show default").find("default via 192.168.5.1 dev eth0"), std::string::npos);

    // Without any gateway route the gateway reads back empty.
    ASSERT_EQ(system("ip route del default"), 0);
    ASSERT_EQ(network.getNetworkInfo(&live), 0);
    EXPECT_STREQ(live.gateway, "");
}

TEST(NetworkSandbox, RandomMacIsSetAndReportedUpperCase)
{
    REQUIRE_SANDBOX();
    EventLog log;
    Network network;
    network.registerCallback(EventLog::onEvent, &log);
    NetworkInfo info = wanted(NETWORK_TYPE_STATIC, "192.168.5.180");
    snprintf(info.mac, sizeof(info.mac), "00:84:12:23:34:45");
    // The last argument asks for a random MAC, which takes the place of the one in the record. The
    // generator writes a small b; the value read back has a capital one.
    ASSERT_EQ(network.init(&info, "eth0", 1), 0);
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_SETUP_SUCC, 1, 5000));
    NetworkInfo live = {};
    ASSERT_EQ(network.getNetworkInfo(&live), 0);
    ASSERT_TRUE(std::regex_match(live.mac, std::regex("02:5A:C3:B[0-9A-F]:[0-9A-F]{2}:[0-9A-F]{2}"))) << live.mac;
    std::string lower = live.mac;
    for (char &ch : lower) {
        // The ip tool prints addresses in lower case. The cast is needed because tolower is
        // undefined for negative char values.
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    }
    EXPECT_NE(commandOutput("ip -o link show dev eth0").find("link/ether " + lower), std::string::npos)
        << "the interface carries the address reported";
}

TEST(NetworkSandbox, UnknownTypeFailsTwiceAndTheMonitorStillRuns)
{
    REQUIRE_SANDBOX();
    EventLog log;
    Network network;
    network.registerCallback(EventLog::onEvent, &log);
    NetworkInfo info = wanted(2, "192.168.5.180");
    ASSERT_EQ(network.init(&info, "eth0", 0), 0);
    // Waiting for the second failure makes the snapshot complete; after the first one the list
    // might still be one event short.
    ASSERT_TRUE(log.waitFor(NETWORK_EVENT_SETUP_FAIL, 2, 5000));
    EXPECT_EQ(log.snapshot(),
              (std::vector<int>{NETWORK_EVENT_SETUP_START, NETWORK_EVENT_SETUP_FAIL, NETWORK_EVENT_SETUP_FAIL}));
    setPeer(false);
    // The failed set-up must not end the watch on the cable.
    EXPECT_TRUE(log.waitFor(NETWORK_EVENT_LINK_DOWN, 1, 3000));
}

TEST(NetworkSandbox, CallbackSlotsAndNullArguments)
{
    REQUIRE_SANDBOX();
    EventLog logs[4];
    Network network;
    // A null callback is refused and takes up no slot, as the three registrations that follow
    // still succeed.
    EXPECT_EQ(network.registerCallback(nullptr, &logs[0]), 0);
    for (int i = 0; i < 3; i++) {
        // The same function goes in three times with different logs, so equal functions are not
        // treated as duplicates.
        EXPECT_EQ(network.registerCallback(EventLog::onEvent, &logs[i]), 1);
    }
    EXPECT_EQ(network.registerCallback(EventLog::onEvent, &logs[3]), 0);
    EXPECT_EQ(network.getNetworkInfo(nullptr), -1);
    EXPECT_EQ(network.init(nullptr, "eth0", 0), -1);
    NetworkInfo info = wanted(NETWORK_TYPE_STATIC, "192.168.5.180");
    EXPECT_EQ(network.init(&info, nullptr, 0), -1);
    // The refused calls above leave the object usable: a proper init still works.
    ASSERT_EQ(network.init(&info, "eth0", 0), 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(logs[i].waitFor(NETWORK_EVENT_SETUP_SUCC, 1, 5000)) << i;
    }
    // Looked at after the other three logs have the success event, when a fourth slot would have
    // received events too.
    EXPECT_TRUE(logs[3].snapshot().empty()) << "a fourth callback is never called";
}
