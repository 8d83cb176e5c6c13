// The main road end to end on a VISCA camera: the real ptz_keyboard in its sandbox, keys, joystick
// and knobs from the keypad simulator on /dev/ttyAMA2, the stateful VISCA camera simulator on the
// serial line /dev/ttyAMA1. Every message the camera receives is compared byte for byte.
#include "tests/system/KeysSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace harness;
using namespace keystest;

namespace {

const std::string kViscaRecord = "/tmp/visca.rec";
const std::string kReceived = "RX ";

// Key numbers of the keypad's key map.
const int kKeyWbMode = 2;
const int kKeyWbTrigger = 21;
const int kKeyCamMenu = 31;

// The messages to camera 1 (header 81), spelled out from the VISCA command set.
const std::string kStop = "81 01 06 01 00 00 03 03 FF";
const std::string kMenuOn = "81 01 06 06 02 FF";
const std::string kMenuOff = "81 01 06 06 03 FF";
const std::string kMenuUp = "81 01 06 01 0E 0E 03 01 FF";
const std::string kZoomStop = "81 01 04 07 00 FF";
const std::string kBlockInquiry = "81 09 7E 7E 01 FF";

class ViscaKeys : public ::testing::Test {
protected:
    // networkType: the record's network protocol; a VISCA one makes the unit ask the camera block
    // after connecting (whatever the interface), an ONVIF one does not. cameraArgs: states of the
    // simulated camera.
    void startWith(const std::string &networkType, const std::vector<std::string> &cameraArgs = {})
    {
        ASSERT_EQ(runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                                     "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) "
                                     "VALUES ('192.168.5.171', 1259, '554', 1, 9600, '" +
                                         networkType + "', 'visca', 1, 'ip');"),
                  "");
        ASSERT_TRUE(replaceInFile(CONFIG_XML, "<activeInterface>NETWORK</activeInterface>",
                                  "<activeInterface>ANALOG</activeInterface>"));
        std::vector<std::string> argv = {buildDir() + "/sim/visca/visca_sim", "--transport", "pty", "--link",
                                         "/dev/ttyAMA1", "--record", kViscaRecord};
        argv.insert(argv.end(), cameraArgs.begin(), cameraArgs.end());
        camera = startProcess(argv, "/tmp/visca_sim.out");
        ASSERT_GT(camera, 0);
        ASSERT_TRUE(waitForPath("/dev/ttyAMA1", 3000));
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        if (networkType != "onvif") {
            // Each of the two connections ends with the camera-block inquiry.
            ASSERT_EQ(waitRecords(kViscaRecord, 0, kReceived + kBlockInquiry, 2).size(), 2u);
        }
        from = readFile(kViscaRecord).size();
    }

    void TearDown() override
    {
        std::vector<std::string> errors = unit.keypadErrors();
        EXPECT_TRUE(errors.empty()) << errors.front();
        for (const std::string &line : recordLines(kViscaRecord, 0)) {
            EXPECT_NE(line.rfind("REJECT", 0), 0u) << line;
        }
        unit.stop();
        stopProcess(camera);
    }

    void send(const std::string &line) { ASSERT_TRUE(unit.send(line)) << line; }
    std::vector<std::string> received(size_t n) { return waitRecords(kViscaRecord, from, kReceived, n); }

    KeysUnit unit;
    pid_t camera = -1;
    size_t from = 0;
};

} // namespace

TEST_F(ViscaKeys, JoystickMovesThenStops)
{
    startWith("onvif");
    send(joy(JOY_UP, 0x08));
    ASSERT_EQ(received(1).size(), 1u);
    send(joy(JOY_RIGHT, 0x80));
    ASSERT_EQ(received(2).size(), 2u);
    send(joy(JOY_UP_RIGHT, 0x44));
    ASSERT_EQ(received(3).size(), 3u);
    send(joy(JOY_CENTER, 0));
    std::vector<std::string> expected = {
        "81 01 06 01 00 14 03 01 FF", // tilt 8 * ((160 div 140) + 2) = 24, capped at 20
        "81 01 06 01 18 00 02 03 FF", // pan ((192 div 5) + 8 + 2) div 2 = 24
        "81 01 06 01 0C 08 02 01 FF", // half deflection: pan 12, tilt 8
        kStop,
    };
    EXPECT_EQ(received(4), expected);
}

TEST_F(ViscaKeys, CameraMenuMovesOncePerDeflection)
{
    startWith("onvif");
    send(key(kKeyCamMenu, 1));
    send(key(kKeyCamMenu, 0));
    ASSERT_EQ(received(1).size(), 1u);
    send(joy(JOY_UP, 0x08));
    ASSERT_EQ(received(2).size(), 2u);
    send(joy(JOY_UP, 0x04)); // the same direction held: no second step
    send(joy(JOY_CENTER, 0));
    ASSERT_EQ(received(3).size(), 3u);
    send(joy(JOY_UP, 0x08));
    ASSERT_EQ(received(4).size(), 4u);
    send(key(kKeyCamMenu, 1));
    send(key(kKeyCamMenu, 0));
    std::vector<std::string> expected = {kMenuOn, kMenuUp, kStop, kMenuUp, kMenuOff};
    EXPECT_EQ(received(5), expected);
}

TEST_F(ViscaKeys, JoystickZoomAndFocusKnob)
{
    startWith("onvif");
    send("jzoom 1 7");
    ASSERT_EQ(received(1).size(), 1u);
    send("jzoom 0 0");
    ASSERT_EQ(received(3).size(), 3u);
    send(knob(KNOB_FOCUS, 1));
    std::vector<std::string> expected = {
        "81 01 04 07 27 FF", // tele at (7 * 7) div 8 + 1
        kZoomStop,
        kZoomStop,           // the stop goes twice
        "81 01 04 38 03 FF", // manual focus
        "81 01 04 08 02 FF", // far
        "81 01 04 08 00 FF", // and the stop that makes a knob step a short move
    };
    EXPECT_EQ(received(6), expected);
}

TEST_F(ViscaKeys, WhiteBalanceCycleContinuesFromTheCameraMode)
{
    // The camera reports indoor white balance at the connection: the cycle goes on from there.
    startWith("visca udp", {"--set", "wb=01"});
    send(key(kKeyWbTrigger, 1)); // not at one push yet: nothing
    send(key(kKeyWbTrigger, 0));
    send(key(kKeyWbMode, 1));
    send(key(kKeyWbMode, 0));
    ASSERT_EQ(received(1).size(), 1u);
    send(key(kKeyWbMode, 1));
    send(key(kKeyWbMode, 0));
    ASSERT_EQ(received(2).size(), 2u);
    send(key(kKeyWbTrigger, 1));
    send(key(kKeyWbTrigger, 0));
    std::vector<std::string> expected = {
        "81 01 04 35 02 FF", // outdoor
        "81 01 04 35 03 FF", // one push
        "81 01 04 10 05 FF", // and its trigger
    };
    EXPECT_EQ(received(3), expected);
}
