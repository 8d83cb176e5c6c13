// The main road end to end: the real ptz_keyboard in its sandbox, keys and joystick from the keypad
// simulator on /dev/ttyAMA2, a Pelco-D camera (the receiver simulator, checking every frame) on
// /dev/ttyAMA1. What the camera receives is compared byte for byte.
#include "tests/system/KeysSystem.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace harness;
using namespace keystest;

namespace {

const std::string kPelcoRecord = "/tmp/pelco.rec";
const int kAddress = 5;
// Every frame arrives whole, checked, at the camera's line speed.
const std::string kFrame = "FRAME 2400 ";

// Key numbers of the keypad's key map.
const int kKeyDigit1 = 13;
const int kKeyDigit2 = 14;

// "ff 05 00 08 00 3d 4a": a Pelco-D frame to address kAddress, spelled out here.
std::string pelcoD(int c1, int c2, int d1, int d2)
{
    int b[7] = {0xFF, kAddress, c1, c2, d1, d2, (kAddress + c1 + c2 + d1 + d2) & 0xFF};
    char text[32];
    snprintf(text, sizeof(text), "%02x %02x %02x %02x %02x %02x %02x", b[0], b[1], b[2], b[3], b[4], b[5], b[6]);
    return text;
}

class PelcoKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = startPelcoCamera(kPelcoRecord);
        ASSERT_GT(camera, 0);
        startUnit();
    }

    void TearDown() override
    {
        std::vector<std::string> errors = unit.keypadErrors();
        EXPECT_TRUE(errors.empty()) << errors.front();
        std::vector<std::string> all = recordLines(kPelcoRecord, 0);
        for (const std::string &line : all) {
            EXPECT_EQ(line.compare(0, kFrame.size(), kFrame), 0) << line;
        }
        unit.stop();
        stopProcess(camera);
    }

    void startUnit()
    {
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        from = readFile(kPelcoRecord).size();
    }

    void send(const std::string &line) { ASSERT_TRUE(unit.send(line)) << line; }
    std::vector<std::string> frames(size_t n, int timeoutMs = 5000)
    {
        return waitRecords(kPelcoRecord, from, kFrame, n, timeoutMs);
    }

    KeysUnit unit;
    pid_t camera = -1;
    size_t from = 0;
};

} // namespace

TEST_F(PelcoKeys, JoystickUpRightDiagonalThenCentre)
{
    send(joy(JOY_UP, 0x08));
    ASSERT_EQ(frames(1).size(), 1u);
    send(joy(JOY_RIGHT, 0x80));
    ASSERT_EQ(frames(2).size(), 2u);
    send(joy(JOY_UP_RIGHT, 0x44));
    ASSERT_EQ(frames(3).size(), 3u);
    send(joy(JOY_CENTER, 0));
    std::vector<std::string> expected = {
        pelcoD(0x00, 0x08, 0x00, 61), // tilt at full deflection: (8 * 20) div 3 + 8
        pelcoD(0x00, 0x02, 62, 0x00), // pan: 8 * 24 / 3.5 + 8, truncated
        pelcoD(0x00, 0x0A, 31, 30),   // up-right at half deflection
        pelcoD(0x00, 0x00, 0x00, 0x00),
    };
    EXPECT_EQ(frames(4), expected);
}

TEST_F(PelcoKeys, PresetKeyShortPressCallsLongPressSets)
{
    send(key(kKeyDigit1, 1));
    send(key(kKeyDigit1, 0));
    std::vector<std::string> r = frames(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], pelcoD(0x00, 0x07, 0x00, 0x01)) << "short press: call preset 1";

    // Held: the preset is stored once the long press is recognised, before the key comes up.
    send(key(kKeyDigit2, 1));
    r = frames(2, 6000);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], pelcoD(0x00, 0x03, 0x00, 0x02)) << "long press: set preset 2";
    send(key(kKeyDigit2, 0));
    // The late release ends nothing: the next frames are those of the joystick.
    send(joy(JOY_UP, 0x01));
    send(joy(JOY_CENTER, 0));
    r = frames(4);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[2], pelcoD(0x00, 0x08, 0x00, 7)) << "tilt (1 * 20) div 3 + 1";
    EXPECT_EQ(r[3], pelcoD(0x00, 0x00, 0x00, 0x00));
}

TEST_F(PelcoKeys, PanSpeedStepSurvivesARestart)
{
    // Knob 1 pushed: from zoom speed to pan speed; turned down once: 24 becomes 23.
    send(knobPress(KNOB_SPEED, 1));
    send(knobPress(KNOB_SPEED, 0));
    send(knob(KNOB_SPEED, 0));
    const std::string query = "SELECT PAN_SPEED FROM VIDEO_CONFERENCE_DEVICES WHERE CHANNEL = 1;";
    std::string stored;
    for (int waited = 0; waited < 5000 && stored != "23\n"; waited += 50) {
        stored = runSql(DEVICES_DB, query);
        usleep(50 * 1000);
    }
    ASSERT_EQ(stored, "23\n");
    EXPECT_EQ(runSql(DEVICES_DB, "SELECT ADDRESS, TILT_SPEED, ZOOM_SPEED FROM VIDEO_CONFERENCE_DEVICES;"), "5|20|7\n")
        << "only the pan speed changed";

    unit.stop();
    startUnit();
    send(joy(JOY_RIGHT, 0x80));
    send(joy(JOY_CENTER, 0));
    std::vector<std::string> expected = {
        pelcoD(0x00, 0x02, 60, 0x00), // 8 * 23 / 3.5 + 8 = 60.57
        pelcoD(0x00, 0x00, 0x00, 0x00),
    };
    EXPECT_EQ(frames(2), expected);
}
