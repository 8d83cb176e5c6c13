// The controller's start-up step that updates the keypad firmware, in a fresh sandbox: the keypad
// simulator on /dev/ttyAMA2, the image at its flash path, the LCD line read from the software panel.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/KeyboardVideoConf.h"
#include "common/Paths.h"
#include "sim/keypad/KeypadSimClient.h"
#include "sim/keypad/KeypadSimText.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/ui/LcdPanelProbe.h"

namespace {
const char *const SIM_SOCK = "/tmp/keypad-sim.sock";

// True only if all bytes were written and the file closed without an error. The close comes first
// in the condition, so the file is closed even after a short write, and an error that appears only
// on flushing is still reported.
bool putFile(const char *path, const std::string &data)
{
    FILE *f = fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

bool exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// Gives -1 for a file that is not there, so a result of 0 means that the file exists and is empty.
off_t sizeOf(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? st.st_size : -1;
}

// Joins the real controller to a simulated keypad. A test starts the simulator, puts the image in
// place if it wants one, runs the step, and then asks the simulator and the file system what
// happened.
class UpgradeMcuStep : public ::testing::Test {
protected:
    // The tests write to fixed device and flash paths, so this check has to run before any of them
    // touches a file.
    void SetUp() override { REQUIRE_SANDBOX(); }

    void startSim(const std::vector<std::string> &extra = {})
    {
        // A failed assertion inside a helper leaves only the helper; the test that called it
        // carries on.
        ASSERT_EQ(mSim.start(KEYPAD_SIM_PATH, PATH_TTY_MCU, SIM_SOCK, extra), 0);
    }

    void putImage(const std::string &image)
    {
        ASSERT_TRUE(putFile(PATH_MCU_IMAGE, image));
        ASSERT_TRUE(putFile(PATH_MCU_UPDATE_INFO, "<McuType>1A</McuType>"));
    }

    std::string ask(const std::string &line)
    {
        std::string reply;
        EXPECT_EQ(mSim.command(line, &reply), 0) << line << ": " << reply;
        return reply;
    }

    // Runs the step and returns what it printed. The tests detect a failed update by the text
    // "upgradeMcu fail" in this log.
    std::string run(bool showOnLcd)
    {
        testing::internal::CaptureStdout();
        mKeyboard.doUpgradeMcu(showOnLcd);
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    KeypadSimClient mSim;
    KeyboardVideoConf mKeyboard;
};

// Brings the expected bytes into the hex form in which the simulator answers the flash command.
std::string hexText(const std::string &bytes)
{
    return keypadSimHexWord(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}
} // namespace

TEST_F(UpgradeMcuStep, ShowsTheLineWritesTheImageAndDeletesIt)
{
    startSim({"--boot"});
    std::string image = "keypad firmware 0123456789abcdefghijk"; // 37 bytes: 16, 16 and 5
    putImage(image);
    std::string log = run(true);

    std::unique_ptr<LcdPanelFile> panel = readPanel(PATH_LCD);
    ASSERT_NE(panel, nullptr);
    for (int row = 1; row <= LCD_PANEL_ROWS; row++) {
        // Row 8 alone carries the message. Every other row must be 40 blanks, so leftovers
        // elsewhere on the panel would fail too.
        EXPECT_EQ(gridRow(*panel, row), row == 8 ? "             Upgrading MCU              " : std::string(40, ' '))
            << "row " << row;
    }
    EXPECT_EQ(ask("flash 0 37"), "ok " + hexText(image));
    // After a complete update the keypad has left the boot loader and runs its application.
    EXPECT_EQ(ask("mode"), "ok app");
    EXPECT_FALSE(exists(PATH_MCU_IMAGE)) << "deleted after the update went through";
    EXPECT_TRUE(exists(PATH_MCU_UPDATE_INFO));
    EXPECT_EQ(log.find("upgradeMcu fail"), std::string::npos) << log;
}

TEST_F(UpgradeMcuStep, AFailedUpdateKeepsTheImageForTheNextStart)
{
    startSim({"--boot"});
    // With this fault the update cannot complete, so the image must stay and the keypad must
    // remain in its boot loader.
    ASSERT_EQ(mSim.command("fault silent write-data 2"), 0);
    putImage(std::string(40, 'x'));
    std::string log = run(true);
    EXPECT_NE(log.find("upgradeMcu fail"), std::string::npos) << log;
    EXPECT_TRUE(exists(PATH_MCU_IMAGE));
    EXPECT_EQ(ask("mode"), "ok boot");

    // The next start finds the boot loader still running and writes the whole image again.
    ASSERT_EQ(mSim.command("fault clear"), 0);
    ASSERT_EQ(mSim.command("clear"), 0);
    log = run(false);
    EXPECT_EQ(log.find("upgradeMcu fail"), std::string::npos) << log;
    EXPECT_FALSE(exists(PATH_MCU_IMAGE));
    // The 40 bytes occupy addresses 0x00 to 0x27, which is the erased range, and travel as 16
    // bytes at 0x00, 16 at 0x10 and 8 at 0x20. With ident, get, gettype, erase and go that makes
    // the 8 commands, and the whole sequence starts from address 0 again.
    EXPECT_EQ(ask("iap"), "ok 8 ident get gettype erase:00000000-00000027 write:00000000:16 write:00000010:16 "
                          "write:00000020:8 go:00009000");
}

TEST_F(UpgradeMcuStep, WithoutAnImageNothingIsOpenedOrShown)
{
    startSim({"--boot", "--capture", "/tmp/ttyAMA2.out"});
    std::string log = run(true);
    // Expecting 0 and not -1 means that the panel file is there but nothing was written to it.
    EXPECT_EQ(sizeOf(PATH_LCD), 0) << "the panel was never opened";
    EXPECT_EQ(ask("iap"), "ok 0");
    EXPECT_EQ(sizeOf("/tmp/ttyAMA2.out"), 0);
}

// Without the message the update itself must not change: the image is still written and then
// deleted, and only the panel stays empty.
TEST_F(UpgradeMcuStep, WithoutTheLcdLineThePanelStaysUntouched)
{
    startSim({"--boot"});
    putImage(std::string(8, 'y'));
    run(false);
    EXPECT_FALSE(exists(PATH_MCU_IMAGE));
    EXPECT_EQ(sizeOf(PATH_LCD), 0);
}
