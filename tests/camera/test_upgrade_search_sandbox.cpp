// Whole upgrade-device searches on the sandbox's eth0: the devices are upgrade_sim processes in the
// camera namespace, reached over the veth by multicast, answering to port 8005.
#include "camera/UpgradeSearch.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/camera/SandboxOnly.h"
#include "tests/common/ProcessProbe.h"
#include "tests/visca/SimProcess.h"

namespace {

// Starts simulated devices, runs a real search through changeSearchListToArray and compares the
// returned records, the return code and the time taken. startDevices must have succeeded before
// search() is called, because a device that is not yet listening misses the request. search()
// copies the array into a vector and frees it, so the tests handle no raw memory. The failure
// cases take the port or the route away and expect -1 with no records.
std::string sandboxCam()
{
    return std::string(getenv("PTZ_REPO")) + "/platform/sandbox-cam";
}

// Puts the program and its interface in front of the caller's arguments, so tests pass only what
// differs.
bool startDevices(SimProcess *sim, std::vector<std::string> args)
{
    args.insert(args.begin(), {UPGRADE_SIM_PATH, "--if", "cam0"});
    return sim->start(sandboxCam(), args);
}

struct Found {
    int rc;
    int count;
    std::vector<SearchDeviceInfo> devices;
    long long ms;
};

Found search(int maximum)
{
    Found f;
    // A start value that is neither null nor a real array, with a count of -1: a search that
    // leaves its outputs untouched fails the check in the else branch.
    SearchDeviceInfo *array = reinterpret_cast<SearchDeviceInfo *>(1);
    f.count = -1;
    long long start = monoMs();
    f.rc = changeSearchListToArray(&array, &f.count, maximum);
    f.ms = monoMs() - start;
    if (array != nullptr && f.count > 0) {
        f.devices.assign(array, array + f.count);
        // The array comes from the search and belongs to the caller, who releases it with free()
        // once the records are copied.
        free(array);
    } else {
        EXPECT_EQ(array, nullptr) << "no device, no array";
    }
    return f;
}

std::string summary(const SearchDeviceInfo &d)
{
    return std::string(d.ip) + "|" + d.version + "|" + d.model;
}

} // namespace

TEST(UpgradeSearchSandbox, RepliesAreParsedSortedAndDeduplicated)
{
    REQUIRE_SANDBOX();
    SimProcess devices;
    // The doubled backslashes pass \r\n and \0 as visible text on the command line, since an
    // argument cannot hold a zero byte. The simulator turns them into the real bytes.
    ASSERT_TRUE(startDevices(&devices, {
        "--reply", "IP=10.0.0.20\\r\\nVERSION:V1.0\\r\\nDEVICE_MODEL:CAM-20\\r\\n",
        "--reply", "IP=10.0.0.3\\r\\nVERSION:V3.0\\r\\nDEVICE_MODEL:CAM-3\\r\\n",
        "--reply", "IP=10.0.0.20\\r\\nVERSION:SECOND\\r\\nDEVICE_MODEL:CAM-20B\\r\\n",
        "--reply", "IP=10.0.0.7\\r\\n",
        "--reply", "VERSION:V8\\r\\nIP=10.0.0.8\\r\\nDEVICE_MODEL:TAIL-8",
        "--reply", "IP=10.0.0.9",
        "--reply", "hello",
        "--reply", "IP=10.0.0.10\\r\\n\\0VERSION:HIDDEN\\r\\n",
        // Longer than the receive buffer: the version runs to the end of what was read, cut to its field.
        "--reply", "IP=10.0.0.11\\r\\nDEVICE_MODEL:" + std::string(1500, 'm'),
        "--reply", "IP=camera-12\\r\\nVERSION:V12\\r\\n",
    }));
    Found f = search(500);
    EXPECT_EQ(f.rc, 0);
    std::vector<std::string> got;
    for (const SearchDeviceInfo &d : f.devices) {
        got.push_back(summary(d));
    }
    EXPECT_EQ(got, (std::vector<std::string>{
        "10.0.0.3|V3.0|CAM-3",
        "10.0.0.7||",
        "10.0.0.8|V8|TAIL-8",
        "10.0.0.10||",
        "10.0.0.11||" + std::string(31, 'm'),
        "10.0.0.20|V1.0|CAM-20",
        "camera-12|V12|",
    }));
    // One request, exactly the 16 bytes; the collection lasts between 5 and 6 seconds (bound kept loose).
    EXPECT_EQ(devices.texts("REQUEST").size(), 1u);
    EXPECT_TRUE(devices.texts("IGNORED").empty());
    EXPECT_GE(f.ms, 5000);
    EXPECT_LT(f.ms, 8000);
}

TEST(UpgradeSearchSandbox, TwoDevicesAnswerAndSixHundredRepliesGiveTheLowestFiveHundred)
{
    REQUIRE_SANDBOX();
    SimProcess crowd;
    SimProcess single;
    // 600 devices answering within 0.6 s (faster than one receive per wake-up could keep up with), in shuffled order; a second device in front of them.
    ASSERT_TRUE(startDevices(&crowd, {"--devices", "600", "--first", "10.1.0.1", "--spread-ms", "600"}));
    ASSERT_TRUE(startDevices(&single, {"--reply", "IP=10.0.255.1\\r\\nVERSION:V0\\r\\nDEVICE_MODEL:FIRST\\r\\n"}));
    Found f = search(500);
    EXPECT_EQ(f.rc, 0);
    // 601 devices answer and 500 are returned. The limit has to apply after sorting; cutting at
    // the first 500 arrivals would leave gaps, as the replies come in shuffled order.
    ASSERT_EQ(f.count, 500);
    ASSERT_EQ(f.devices.size(), 500u);
    EXPECT_EQ(summary(f.devices[0]), "10.0.255.1|V0|FIRST");
    for (int i = 1; i < 500; i++) {
        // 10.1.0.1 + (i - 1): the 499 lowest of the crowd, in order, none missing.
        uint32_t want = 0x0A010001u + static_cast<uint32_t>(i - 1);
        struct in_addr a;
        // s_addr is in network order while the sum is done in host order. For i = 256 the sum is
        // 0x0A010100, which reads 10.1.1.0.
        a.s_addr = htonl(want);
        char ip[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, ip, sizeof(ip));
        ASSERT_STREQ(f.devices[i].ip, ip) << "record " << i;
        // The crowd numbers its versions from 0 in address order, so this shows that address and
        // version come from the same reply.
        ASSERT_STREQ(f.devices[i].version, ("V2.0." + std::to_string(i - 1)).c_str());
    }
    // Confirms that all 600 replies were sent, so the result was really chosen from the full
    // crowd.
    EXPECT_EQ(crowd.texts("REPLIED"), (std::vector<std::string>{"600"}));
}

TEST(UpgradeSearchSandbox, NoDeviceGivesNoArray)
{
    REQUIRE_SANDBOX();
    Found f = search(500);
    // Finding nobody is a success with no records, distinct from the -1 of a search that could not
    // run.
    EXPECT_EQ(f.rc, 0);
    EXPECT_EQ(f.count, 0);
    EXPECT_TRUE(f.devices.empty());
}

TEST(UpgradeSearchSandbox, TheSearchPortInUseIsAFailure)
{
    REQUIRE_SANDBOX();
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(holder, 0);
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_port = htons(UPGRADE_SEARCH_PORT);
    // Holds the port on every local address, so the search cannot bind its own socket to it.
    ASSERT_EQ(bind(holder, reinterpret_cast<struct sockaddr *>(&local), sizeof(local)), 0);
    testing::internal::CaptureStdout();
    Found f = search(500);
    std::string log = testing::internal::GetCapturedStdout();
    // Closed before the checks, so the port is free again whatever they find.
    close(holder);
    EXPECT_EQ(f.rc, -1);
    EXPECT_EQ(f.count, 0);
    EXPECT_NE(log.find("searchStart fail"), std::string::npos) << log;
    // The failure must come before the collection period, which alone lasts at least 5 seconds.
    EXPECT_LT(f.ms, 1000);
}

TEST(UpgradeSearchSandbox, NoRouteForTheGroupIsAFailure)
{
    REQUIRE_SANDBOX();
    ASSERT_EQ(system("ip route del 224.0.0.0/4 dev eth0"), 0);
    Found f = search(500);
    EXPECT_EQ(f.rc, -1);
    EXPECT_EQ(f.count, 0);
}
