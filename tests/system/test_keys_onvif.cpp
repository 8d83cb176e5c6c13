// The main road end to end on an ONVIF camera: the real ptz_keyboard in its sandbox, the keypad
// simulator's joystick, and the ONVIF camera simulator in the camera namespace (the peer of eth0) on
// port 80 with WS-Security. Connecting sets the unit's clock through the date stand-in; the joystick
// gives continuous moves at the key handlers' fractions of the camera's velocity range. Stricter
// cameras: one that issues its own preset tokens, one whose Stop stops what it does not name false.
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
    explicit OnvifKeys(std::vector<std::string> options = {}) : simOptions(std::move(options)) {}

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
        std::vector<std::string> argv = {std::string(getenv("PTZ_REPO")) + "/platform/sandbox-cam",
                                         buildDir() + "/sim/onvif/onvif_sim", "--bind", kCameraIp, "--port", "80",
                                         "--auth", "wsse", "--record", kRecord};
        argv.insert(argv.end(), simOptions.begin(), simOptions.end());
        camera = startProcess(argv, "/tmp/onvif_sim.out");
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

    std::vector<std::string> simOptions;
    KeysUnit unit;
    pid_t camera = -1;
    size_t from = 0;
};

// A camera that issues its own preset tokens ("PresetToken_1" to "_3" at start) and refuses others.
class OnvifKeysIssuedPresets : public OnvifKeys {
protected:
    OnvifKeysIssuedPresets() : OnvifKeys({"--presets", "issued"}) {}
};

// A camera whose Stop stops every movement the request does not name false.
class OnvifKeysStrictStop : public OnvifKeys {
protected:
    OnvifKeysStrictStop() : OnvifKeys({"--stop", "strict"}) {}
};

// Key numbers of the keypad's key map.
const int kKeyDigit2 = 14;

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

TEST_F(OnvifKeysIssuedPresets, APresetStoredFromTheKeysIsCalledByItsToken)
{
    // Held past 2 s: store preset 2. The camera refuses token "2" and makes the preset itself.
    ASSERT_TRUE(unit.send(key(kKeyDigit2, 1)));
    std::vector<std::string> got = waitRecords(kRecord, from, "RX SetPreset ", 2, 8000);
    ASSERT_TRUE(unit.send(key(kKeyDigit2, 0)));
    ASSERT_EQ(got.size(), 2u) << readFile(kRecord);
    EXPECT_EQ(got[0], "400 0 0 0 2");
    EXPECT_EQ(got[1], "200 0 0 0 PresetToken_4");
    // A short press calls it by the camera's token.
    ASSERT_TRUE(unit.send(key(kKeyDigit2, 1)));
    ASSERT_TRUE(unit.send(key(kKeyDigit2, 0)));
    got = waitRecords(kRecord, from, "RX GotoPreset ", 1);
    ASSERT_EQ(got.size(), 1u) << readFile(kRecord);
    EXPECT_EQ(got[0], "200 0 0 0 PresetToken_4");
    std::vector<std::string> all = waitRecords(kRecord, from, "RX ", 4);
    EXPECT_EQ(all.front(), "GetPresets 200 0 0 0") << "the list is read once, before the first preset command";
    EXPECT_EQ(all.size(), 4u) << readFile(kRecord);
    EXPECT_TRUE(unit.keypadErrors().empty());
}

TEST_F(OnvifKeysStrictStop, ReleasingTheZoomLeavesTheHeldJoysticksPanMoving)
{
    ASSERT_TRUE(unit.send(joy(JOY_RIGHT, 0x80)));
    ASSERT_EQ(waitRecords(kRecord, from, "RX ", 1).size(), 1u);
    ASSERT_TRUE(unit.send("jzoom 1 7"));
    ASSERT_EQ(waitRecords(kRecord, from, "RX ", 2).size(), 2u);
    ASSERT_TRUE(unit.send("jzoom 0 0"));
    ASSERT_EQ(waitRecords(kRecord, from, "RX ", 5).size(), 5u);
    ASSERT_TRUE(unit.send(joy(JOY_CENTER, 0)));
    std::vector<std::string> got = waitRecords(kRecord, from, "RX ", 8);
    // The velocities after each exchange: the pan runs on through the zoom's stop.
    const std::vector<std::string> expected = {
        "ContinuousMove 200 1 0 0",
        "ContinuousMove 200 1 0 0.765625", // the twist at 7 as the key handlers scale it
        "ContinuousMove 200 1 0 0",
        "PTZ.Stop 200 1 0 0",
        "PTZ.Stop 200 1 0 0",
        "ContinuousMove 200 0 0 0",
        "PTZ.Stop 200 0 0 0",
        "PTZ.Stop 200 0 0 0",
    };
    EXPECT_EQ(got, expected) << readFile(kRecord);
    EXPECT_TRUE(unit.keypadErrors().empty());
}
