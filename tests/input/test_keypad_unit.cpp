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

// A keypad image waiting at start-up: the unit checks the versions with the running application,
// writes the image through the boot loader, deletes it, and then starts the keypad link as always.
TEST(KeypadUnit, StartUpWritesAWaitingFirmwareImageFirst)
{
    std::string image;
    for (int i = 0; i < 40; i++) {
        image += static_cast<char>(0x30 + i);
    }
    ASSERT_TRUE(writeFile("/mnt/mtd/oem/mcu/keyboard.bin", image));
    ASSERT_TRUE(writeFile("/mnt/mtd/oem/mcu/updateInfo.xml",
                          "<UpdateInfo><ProtoVersion>1</ProtoVersion><McuType>1A</McuType>"
                          "<MajorVersion>4</MajorVersion><MinorVersion>2</MinorVersion></UpdateInfo>"));
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start(false));
    // The version check waits out three quiet answers of 2 s each before the boot loader is reached.
    ASSERT_TRUE(waitForText(APP_LOG, "controller running", 30000)) << readFile(APP_LOG);
    EXPECT_FALSE(fileExists("/mnt/mtd/oem/mcu/keyboard.bin"));
    EXPECT_TRUE(fileExists("/mnt/mtd/oem/mcu/updateInfo.xml"));
    EXPECT_EQ(readFile(APP_LOG).find("upgradeMcu fail"), std::string::npos);

    KeypadSimClient sim;
    ASSERT_EQ(sim.attach(KEYPAD_SIM_SOCK), 0);
    std::string reply;
    ASSERT_EQ(sim.command("flash 0 40", &reply), 0);
    EXPECT_EQ(reply, "ok 303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f5051525354555657");
    ASSERT_EQ(sim.command("iap", &reply), 0);
    EXPECT_EQ(reply, "ok 8 ident get gettype erase:00000000-00000027 write:00000000:16 write:00000010:16 "
                     "write:00000020:8 go:00009000");
    ASSERT_EQ(sim.waitFrames(6), 0);
    std::vector<std::string> frames = hexFrames(sim);
    ASSERT_GE(frames.size(), 6u);
    EXPECT_EQ(frames[0], "ff 8d 01 00 00 8e");
    EXPECT_EQ(frames[1], "ff 8c 04 02 1a ac");
    EXPECT_EQ(frames[2], "ff 82 00 00 00 82");
    // The keypad link's own start, to the new application.
    EXPECT_EQ(frames[3], "ff 80 00 00 00 80");
    EXPECT_EQ(frames[4], "ff 87 00 00 00 87");
    std::vector<std::string> errors;
    ASSERT_EQ(sim.errors(&errors), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}
