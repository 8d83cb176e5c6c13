// The real ptz_keyboard in its sandbox with the keypad simulator on /dev/ttyAMA2: what the unit
// sends to the keypad at start-up and before a reboot, each frame checked by the simulator.
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "sim/keypad/KeypadSimClient.h"
#include "tests/system/SystemHarness.h"

using namespace harness;

namespace {
std::vector<std::string> hexFrames(KeypadSimClient &sim)
{
    std::vector<KeypadSimFrame> frames;
    EXPECT_EQ(sim.frames(&frames), 0);
    std::vector<std::string> out;
    for (const KeypadSimFrame &f : frames) {
        out.push_back(keypadSimHex(f.bytes, sizeof(f.bytes)));
    }
    return out;
}
} // namespace

TEST(KeypadUnit, StartUpFramesThenLightsOffBeforeReboot)
{
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    KeypadSimClient sim;
    ASSERT_EQ(sim.attach(KEYPAD_SIM_SOCK), 0);
    ASSERT_EQ(sim.waitFrames(4), 0);
    std::vector<std::string> frames = hexFrames(sim);
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0], "ff 80 00 00 00 80");
    EXPECT_EQ(frames[1], "ff 87 00 00 00 87");
    EXPECT_EQ(frames[2], "ff 85 ff 00 00 84");
    // The key tone as the sound setting says.
    EXPECT_TRUE(frames[3] == "ff 84 00 00 00 84" || frames[3] == "ff 84 01 00 00 85") << frames[3];

    size_t before = frames.size();
    kill(unit.pid, SIGUSR1);
    ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 5000));
    ASSERT_EQ(sim.waitFrames(static_cast<int>(before) + 1), 0);
    frames = hexFrames(sim);
    EXPECT_EQ(frames[before], "ff 85 ff 00 00 84") << "all lights off before the reboot";

    std::vector<std::string> errors;
    ASSERT_EQ(sim.errors(&errors), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}
