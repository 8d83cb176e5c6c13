// VISCA cameras the way the controller reaches them, inside platform/sandbox: the network cameras are
// simulators in the peer namespace behind eth0, the serial camera holds /dev/ttyAMA1. createConnect
// builds the camera object from a connection request, and a drive followed by a stop must reach the
// camera as exactly these messages.
#include "camera/Connect.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "camera/visca/ViscaWebSocket.h"
#include "common/Paths.h"
#include "store/DeviceInfo.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/common/ProcessProbe.h"
#include "tests/visca/SimProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char *kCameraIp = "192.168.5.170"; // the peer namespace's address (platform/sandbox)

struct SandboxCase {
    const char *label;
    int protocol;
    const char *transport;
    int port;
    std::vector<std::string> simArgs;
    std::vector<std::string> expected; // what the camera receives, in order
};

void PrintTo(const SandboxCase &c, std::ostream *os)
{
    *os << c.label;
}

const char *kDrive = "81 01 06 01 0C 0A 01 01 FF";
const char *kStop = "81 01 06 01 00 00 03 03 FF";

const std::vector<SandboxCase> kCases = {
    {"serial", PROTOCOL_VISCA, "pty", 0, {"--link", PATH_TTY_CAMERA}, {kDrive, kStop}},
    {"udp", PROTOCOL_VISCA_UDP, "udp", 1259, {}, {kDrive, kStop}},
    {"tcp", PROTOCOL_VISCA_TCP, "tcp", 5678, {}, {kDrive, kStop}},
    // Replies to the controller's port 52381, as VISCA-over-IP cameras send them.
    {"visca_over_ip", PROTOCOL_SONY_VISCA_UDP, "visca-ip", 52381, {"--strict", "--reply-port", "52381"},
     {"02 00 00 01 00 00 00 00 01", std::string("01 00 00 09 00 00 00 01 ") + kDrive,
      std::string("01 00 00 09 00 00 00 02 ") + kStop}},
    {"websocket", PROTOCOL_VISCA_WEBSOCKET, "ws", 8080, {}, {kDrive, kStop}},
};

class ViscaInSandbox : public testing::TestWithParam<SandboxCase> {};

TEST_P(ViscaInSandbox, DriveAndStopReachTheCamera)
{
    REQUIRE_SANDBOX();
    const SandboxCase &c = GetParam();
    std::vector<std::string> args = {"--transport", c.transport};
    if (c.port != 0) {
        args.insert(args.end(), {"--port", std::to_string(c.port)});
    }
    args.insert(args.end(), c.simArgs.begin(), c.simArgs.end());
    SimProcess camera;
    if (c.protocol == PROTOCOL_VISCA) {
        ASSERT_TRUE(camera.start(VISCA_SIM_PATH, args));
    } else {
        // The simulator runs in the peer namespace: platform/sandbox-cam execs it there.
        args.insert(args.begin(), VISCA_SIM_PATH);
        ASSERT_TRUE(camera.start(std::string(getenv("PTZ_REPO")) + "/platform/sandbox-cam", args));
    }

    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = c.protocol;
    info.port = c.port;
    info.address = 1;
    info.baudrate = 9600;
    snprintf(info.host, sizeof(info.host), "%s", kCameraIp);
    ProtocolFactory *slot = nullptr;
    ASSERT_EQ(0, createConnect(&slot, &info, 1));
    if (c.protocol == PROTOCOL_VISCA_WEBSOCKET) {
        long long end = monoMs() + 5000;
        while (!_VISCA_ws_is_connected() && monoMs() < end) {
            usleep(10 * 1000);
        }
    }

    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.panSpeed = 12.0f;
    param.tiltSpeed = 10.0f;
    EXPECT_EQ(CTRL_RESULT_SUCC, slot->ptzCtrl(CTRL_PTZ_UP_LEFT, &param));
    EXPECT_EQ(CTRL_RESULT_SUCC, slot->ptzCtrl(CTRL_PTZ_STOP, &param));
    EXPECT_EQ(c.expected, camera.texts("RX"));
    EXPECT_TRUE(camera.texts("REJECT").empty());
    EXPECT_EQ(0, destroyConnect(&slot));
    if (c.protocol == PROTOCOL_VISCA) {
        unlink(PATH_TTY_CAMERA);
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, ViscaInSandbox, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SandboxCase> &info) { return std::string(info.param.label); });

} // namespace
