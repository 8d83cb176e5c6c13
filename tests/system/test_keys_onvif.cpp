// The main road end to end on an ONVIF camera: the real ptz_keyboard in its sandbox, the keypad
// simulator's joystick, and the ONVIF camera simulator in the camera namespace (the peer of eth0) on
// port 80 with WS-Security. Connecting sets the unit's clock through the date stand-in; the joystick
// gives continuous moves at the key handlers' fractions of the camera's velocity range.
#include "tests/system/KeysSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace harness;
using namespace keystest;

namespace {

const std::string kRecord = "/tmp/onvif.rec";
const std::string kCameraIp = "192.168.5.170";

class OnvifKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, CTRL_USERNAME, "
                                     "CTRL_PASSWORD, ADDRESS, BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, "
                                     "CHANNEL, DOMAIN_TYPE) VALUES ('" +
                                         kCameraIp + "', 80, '554', 'admin', 'cam-secret', 1, 9600, 'onvif', "
                                                     "'visca', 1, 'ip');"),
                  "");
        ASSERT_TRUE(replaceInFile(CONFIG_XML, "<activeInterface>ANALOG</activeInterface>",
                                  "<activeInterface>NETWORK</activeInterface>") ||
                    readFile(CONFIG_XML).find("<activeInterface>NETWORK</activeInterface>") != std::string::npos);
        camera = startProcess({std::string(getenv("PTZ_REPO")) + "/platform/sandbox-cam",
                               buildDir() + "/sim/onvif/onvif_sim", "--bind", kCameraIp, "--port", "80", "--auth",
                               "wsse", "--record", kRecord},
                              "/tmp/onvif_sim.out");
        ASSERT_GT(camera, 0);
        ASSERT_TRUE(waitForText(kRecord, "READY", 5000)) << readFile("/tmp/onvif_sim.out");
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        // Each connection's set-up ends with the pattern query.
        ASSERT_EQ(waitRecords(kRecord, 0, "RX GetPatterns 200", 2).size(), 2u) << readFile(kRecord);
        from = readFile(kRecord).size();
    }

    void TearDown() override
    {
        unit.stop();
        stopProcess(camera);
    }

    KeysUnit unit;
    pid_t camera = -1;
    size_t from = 0;
};

} // namespace

TEST_F(OnvifKeys, ConnectingSetsTheClockAndTheJoystickMovesAndStops)
{
    EXPECT_NE(readFile("/tmp/standin-calls.log").find("date -s 2025-03-14 09:26:53\n"), std::string::npos)
        << readFile("/tmp/standin-calls.log");
    ASSERT_TRUE(unit.send(joy(JOY_UP, 0x08)));
    ASSERT_EQ(waitRecords(kRecord, from, "RX ", 1).size(), 1u);
    ASSERT_TRUE(unit.send(joy(JOY_UP_RIGHT, 0x44)));
    ASSERT_EQ(waitRecords(kRecord, from, "RX ", 2).size(), 2u);
    ASSERT_TRUE(unit.send(joy(JOY_CENTER, 0)));
    std::vector<std::string> got = waitRecords(kRecord, from, "RX ", 5);
    // Tilt 8 of 20 and pan 4 of 24 as fractions of the camera's -1..1 range; the centre sends a zero
    // velocity, then Stop twice.
    const std::vector<std::string> expected = {
        "ContinuousMove 200 0 1 0",
        "ContinuousMove 200 0.5 0.5 0",
        "ContinuousMove 200 0 0 0",
        "PTZ.Stop 200 0 0 0",
        "PTZ.Stop 200 0 0 0",
    };
    EXPECT_EQ(got, expected) << readFile(kRecord);
    EXPECT_TRUE(unit.keypadErrors().empty());
}
