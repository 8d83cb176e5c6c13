// The controller's side of the network set-up: the real ptz_keyboard on the sandbox's eth0, a DHCP
// server in the camera namespace, the cable pulled and plugged by taking the peer cam0 down and up.
#include "tests/system/SystemHarness.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace harness;

namespace {
const std::string kConfig = "/mnt/mtd/param/config/config.xml";
const std::string kMac = "/mnt/mtd/param/config/mac.xml";

std::string repo()
{
    const char *dir = getenv("PTZ_REPO");
    return dir != nullptr ? dir : ".";
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

void setPeer(bool up)
{
    std::string cmd = repo() + "/platform/sandbox-cam ip link set cam0 " + (up ? "up" : "down");
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// How many threads of pid carry the name.
int threadsNamed(pid_t pid, const std::string &name)
{
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *tasks = opendir(dir.c_str());
    if (tasks == nullptr) {
        return 0;
    }
    int count = 0;
    while (struct dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] != '.' && readFile(dir + "/" + entry->d_name + "/comm") == name + "\n") {
            count++;
        }
    }
    closedir(tasks);
    return count;
}

bool hasThread(pid_t pid, const std::string &name)
{
    return threadsNamed(pid, name) > 0;
}

const std::regex kLeased("192\\.168\\.5\\.10[0-9]");
} // namespace

TEST(NetworkEvents, DhcpLeaseIsSavedOnEverySetUpAndTheServicesStartOnce)
{
    ASSERT_TRUE(replaceInFile(kConfig, "<type>STATIC</type>", "<type>DHCP</type>"));
    pid_t server = startProcess({repo() + "/platform/sandbox-cam", "--dhcpd"}, "/tmp/udhcpd.out");
    ASSERT_GT(server, 0);
    ASSERT_TRUE(waitForText("/tmp/udhcpd.out", "started", 5000));
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());

    // The live addresses of the lease are saved; the factory placeholder MAC became a random one. A
    // generous bound: a discover lost on a loaded machine costs the client its retry pause.
    ASSERT_TRUE(waitUntil([] { return std::regex_match(xmlLeaf(readFile(kConfig), "ip"), kLeased); }, 30000))
        << readFile(kConfig) << readFile(APP_LOG);
    std::string config = readFile(kConfig);
    EXPECT_EQ(xmlLeaf(config, "type"), "DHCP");
    EXPECT_EQ(xmlLeaf(config, "mask"), "255.255.255.0");
    EXPECT_EQ(xmlLeaf(config, "gateway"), "192.168.5.170");
    EXPECT_TRUE(std::regex_match(xmlLeaf(readFile(kMac), "mac"), std::regex("02:5A:C3:B[0-9A-F]:[0-9A-F]{2}:[0-9A-F]{2}")))
        << readFile(kMac);
    ASSERT_TRUE(waitUntil([] { return countOf(readFile(STANDIN_LOG), "lineside_agent") == 1; }, 5000))
        << readFile(STANDIN_LOG);

    // Cable out and in again: a new set-up, saved again; the services are not started a second time.
    // The link monitor starts once the first set-up has ended (its events handled, the camera
    // reconnected); a cable pulled before then is not seen.
    ASSERT_TRUE(waitUntil([&] { return hasThread(unit.pid, "LISTEN_IFR"); }, 10000));
    ino_t saved = inodeOf(kMac);
    size_t logStart = readFile(APP_LOG).size();
    setPeer(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    setPeer(true);
    EXPECT_TRUE(waitUntil([&] { return inodeOf(kMac) != saved; }, 30000)) << readFile(APP_LOG).substr(logStart);
    EXPECT_TRUE(std::regex_match(xmlLeaf(readFile(kConfig), "ip"), kLeased));
    EXPECT_EQ(countOf(readFile(STANDIN_LOG), "lineside_agent"), 1u) << readFile(STANDIN_LOG);
    // The discovery responder was started with the services, once.
    EXPECT_EQ(threadsNamed(unit.pid, "MULTICAST_RECV"), 1);

    kill(unit.pid, SIGINT);
    int status = 0;
    EXPECT_TRUE(waitExit(unit.pid, 15000, &status));
    unit.pid = -1;
    stopProcess(server);
}

TEST(NetworkEvents, ReleaseDuringAFailingDhcpRunEndsInOrder)
{
    // No server: the set-up is busy with the DHCP client when SIGINT comes. The network threads are
    // stopped before the component lock is taken for writing, so the release waits for one client
    // run at most and nothing is saved.
    ASSERT_TRUE(replaceInFile(kConfig, "<type>STATIC</type>", "<type>DHCP</type>"));
    const std::string config = readFile(kConfig);
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    kill(unit.pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(waitExit(unit.pid, 15000, &status)) << readFile(APP_LOG);
    unit.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(kConfig), config) << "a failed set-up saves nothing";
    EXPECT_EQ(countOf(readFile(STANDIN_LOG), "lineside_agent"), 0u);
}
