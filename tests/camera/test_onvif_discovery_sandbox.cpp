// Whole WS-Discovery searches on the sandbox's eth0 against wsdd_sim devices in the camera namespace.
#include "camera/UpgradeSearch.h"
#include "camera/onvif/OnvifDiscovery.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "common/Utils.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/common/ProcessProbe.h"
#include "tests/visca/SimProcess.h"

namespace {

// Runs the simulator through the sandbox-cam script: the script is the program, and WSDD_SIM_PATH
// with its interface option goes in front of the device's own arguments. PTZ_REPO must be set,
// because a std::string cannot be built from a null pointer.
bool startDevice(SimProcess *sim, std::vector<std::string> args)
{
    args.insert(args.begin(), {WSDD_SIM_PATH, "--if", "cam0"});
    return sim->start(std::string(getenv("PTZ_REPO")) + "/platform/sandbox-cam", args);
}

// The param pointer leads back to the running request, so that collect can read the time-out in
// force at that moment. It must be set before a search starts, as collect follows it without a
// check.
struct Reports {
    std::vector<OnvifProbeResult> results;
    std::vector<int> timeouts; // the request's time-out as each callback saw it
    OnvifSearchParam *param = nullptr;
};

void collect(const OnvifProbeResult *result, void *user)
{
    Reports *r = static_cast<Reports *>(user);
    r->results.push_back(*result);
    r->timeouts.push_back(r->param->timeout);
}

// Keeps the order of arrival and the duplicates, which the counts in the broadcast test rely on.
std::vector<std::string> xaddrsOf(const Reports &r)
{
    std::vector<std::string> out;
    for (const OnvifProbeResult &p : r.results) {
        out.push_back(p.xaddr);
    }
    return out;
}

const std::string kNvt = "http://www.onvif.org/ver10/network/wsdl#NetworkVideoTransmitter";
const std::string kDevice = "http://www.onvif.org/ver10/device/wsdl#Device";

} // namespace

TEST(OnvifDiscoverySandbox, BroadcastSearchWithTwoProbes)
{
    REQUIRE_SANDBOX();
    SimProcess both;
    SimProcess nvtOnly;
    SimProcess notOnvif;
    ASSERT_TRUE(startDevice(&both, {"--xaddrs", "http://192.168.5.171:8000/onvif/device_service",
                                    "--scopes", "onvif://www.onvif.org/name/Both onvif://www.onvif.org/hardware/HW-B"}));
    ASSERT_TRUE(startDevice(&nvtOnly, {"--types", "nvt", "--xaddrs", "http://192.168.5.172/onvif/device_service"}));
    // Answers with text that is no SOAP message; the search must pass over it and still deliver
    // the reports of the other two.
    ASSERT_TRUE(startDevice(&notOnvif, {"--raw", "<html>not a probe match</html>"}));

    Reports reports;
    OnvifSearchParam param = {5, ONVIF_SEARCH_RESULT_NONE, ONVIF_SEARCH_RUNNING, collect, &reports};
    reports.param = &param;
    long long start = monoMs();
    ASSERT_EQ(onvifSearchBroadcast(&param), 0);
    // A return value of 0 means only that the search has started. It goes on using param and
    // reports, both on this stack, so the results are read after the state says DONE. The 15 s
    // limit keeps a hung search from blocking the run.
    while (onvifSearchState(&param) != ONVIF_SEARCH_DONE && monoMs() - start < 15000) {
        msleep(5);
    }
    long long took = monoMs() - start;
    ASSERT_EQ(onvifSearchState(&param), ONVIF_SEARCH_DONE);
    EXPECT_EQ(param.result, ONVIF_SEARCH_RESULT_SUCC);
    EXPECT_EQ(param.timeout, 5) << "put back after the probes";
    // Two probes of 2 to 3 s listening each.
    EXPECT_GE(took, 4000);
    // Two probes of at most 3 s make 6 s, which leaves 3 s of slack for a slow machine.
    EXPECT_LT(took, 9000);

    // The device of both types is reported once per probe, the transmitter once, the other never.
    std::vector<std::string> got = xaddrsOf(reports);
    // Devices may answer in any order, so the addresses are counted instead of compared by
    // position. 2 + 1 reports with a total of 3 leave no room for one from the third device.
    std::multiset<std::string> seen(got.begin(), got.end());
    EXPECT_EQ(seen.count("http://192.168.5.171:8000/onvif/device_service"), 2u);
    EXPECT_EQ(seen.count("http://192.168.5.172/onvif/device_service"), 1u);
    EXPECT_EQ(got.size(), 3u);
    for (const OnvifProbeResult &r : reports.results) {
        // Port 8000 picks out the device of both types; the transmitter's address has no port and
        // is reported with 80.
        if (r.port == 8000) {
            EXPECT_STREQ(r.ip, "192.168.5.171");
            EXPECT_STREQ(r.name, "Both");
            EXPECT_STREQ(r.hardware, "HW-B");
        }
    }
    for (int t : reports.timeouts) {
        EXPECT_EQ(t, 2) << "capped while the probes run";
    }

    // Each device saw the two probes, checked strictly, in order: transmitter first.
    for (SimProcess *sim : {&both, &nvtOnly, &notOnvif}) {
        // A PROBE line carries the type followed by the message id, which starts with uuid: and is
        // the last word. That is why the ids are cut out from the last space onwards.
        std::vector<std::string> probes = sim->texts("PROBE");
        ASSERT_EQ(probes.size(), 2u);
        EXPECT_NE(probes[0].find(" " + kNvt + " uuid:"), std::string::npos) << probes[0];
        EXPECT_NE(probes[1].find(" " + kDevice + " uuid:"), std::string::npos) << probes[1];
        EXPECT_NE(probes[0].substr(probes[0].rfind(' ')), probes[1].substr(probes[1].rfind(' ')))
            << "a fresh message id per probe";
        EXPECT_TRUE(sim->texts("BAD").empty());
        // Written with the prefixes devices are used to, not only bound to the right namespaces.
        EXPECT_EQ(sim->texts("TYPES"), (std::vector<std::string>{"dn:NetworkVideoTransmitter", "tds:Device"}));
    }
}

TEST(OnvifDiscoverySandbox, UnicastProbeAndTheOnvifList)
{
    REQUIRE_SANDBOX();
    SimProcess device;
    ASSERT_TRUE(startDevice(&device, {"--xaddrs", "http://192.168.5.170/onvif/device_service", "--scopes",
                                      "onvif://www.onvif.org/name/Uni onvif://www.onvif.org/hardware/HW-U"}));
    Reports reports;
    OnvifSearchParam param = {1, ONVIF_SEARCH_RESULT_NONE, ONVIF_SEARCH_RUNNING, collect, &reports};
    reports.param = &param;
    // The state is checked straight after the return, without polling: the unicast search finishes
    // within the call.
    EXPECT_EQ(onvifSearchUnicast(&param, "192.168.5.170"), 0);
    EXPECT_EQ(param.state, ONVIF_SEARCH_DONE);
    EXPECT_EQ(param.result, ONVIF_SEARCH_RESULT_SUCC);
    EXPECT_EQ(param.timeout, 1);
    // One device that matches both types answers each of the two probes, hence two results.
    ASSERT_EQ(reports.results.size(), 2u);
    EXPECT_STREQ(reports.results[0].name, "Uni");
    EXPECT_EQ(device.texts("PROBE").size(), 2u);

    // The ONVIF list kind: the two reports of the one device make one record.
    OnvifProbeResult *array = nullptr;
    // Starts at -1 so that a count the function never wrote cannot pass for an answer.
    int count = -1;
    ASSERT_EQ(changeSearchListToArray(&array, &count, 500), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(array[0].ip, "192.168.5.170");
    EXPECT_EQ(array[0].port, 80);
    EXPECT_STREQ(array[0].name, "Uni");
    // The array belongs to the caller and is released with free, not delete.
    free(array);
}

TEST(OnvifDiscoverySandbox, NeitherProbeSentIsAFailure)
{
    REQUIRE_SANDBOX();
    ASSERT_EQ(system("ip route del 224.0.0.0/4 dev eth0"), 0);
    Reports reports;
    OnvifSearchParam param = {5, ONVIF_SEARCH_RESULT_NONE, ONVIF_SEARCH_RUNNING, collect, &reports};
    reports.param = &param;
    testing::internal::CaptureStdout();
    // The start still succeeds; the failed sends show up later, in param.result.
    ASSERT_EQ(onvifSearchBroadcast(&param), 0);
    long long start = monoMs();
    while (onvifSearchState(&param) != ONVIF_SEARCH_DONE && monoMs() - start < 10000) {
        msleep(5);
    }
    // A log line printed just after the state turns to DONE would be lost if the capture ended at
    // once.
    msleep(50);
    // Ends the capture before the ASSERT below, which could otherwise leave the test with stdout
    // still redirected.
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(onvifSearchState(&param), ONVIF_SEARCH_DONE);
    EXPECT_EQ(param.result, ONVIF_SEARCH_RESULT_FAIL);
    // The time-out lowered for the probes has to be put back on the failure path too.
    EXPECT_EQ(param.timeout, 5);
    EXPECT_TRUE(reports.results.empty());
    EXPECT_NE(log.find("soap_send___wsdd__Probe error"), std::string::npos) << log;
    EXPECT_NE(log.find("onvifProbe error"), std::string::npos) << log;
}
