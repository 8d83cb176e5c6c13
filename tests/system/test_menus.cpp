// The settings menu of the running unit in its sandbox, driven by keys and joystick from the keypad
// simulator and read from the software panel's text grid: it opens, its cursor wraps, each on/off row
// changes config.xml, the language goes to Chinese and back, and a static address typed on the keys
// is stored before the restart the menu asks for (the reboot stand-in records it).
// This file is compiled with GB2312 as its execution character set: its Chinese literals are the
// panel's bytes.
#include "tests/system/KeysSystem.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/lcd/LcdPanelFile.h"

using namespace harness;
using namespace keystest;

namespace {

const std::string kPelcoRecord = "/tmp/pelco.rec";
const char *kLcd = "/dev/MyLcd";

// Key numbers of the keypad's key map.
const int kKeySetup = 11;
const int kKeyBack = 28;
const int kKeyEnter = 30;
const int kKeyDigits[10] = {29, 13, 14, 15, 18, 19, 20, 23, 24, 25};

class MenuKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A serial Pelco-D camera answers at once: the unit is on its control page quickly.
        camera = startPelcoCamera(kPelcoRecord);
        ASSERT_GT(camera, 0);
        ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
        ASSERT_TRUE(waitRow(4, "Camera", 5000)) << grid();
    }
    void TearDown() override
    {
        unit.stop();
        stopProcess(camera);
    }

    // Row 1..15 of the panel's text grid.
    std::string row(int r)
    {
        std::unique_ptr<LcdPanelFile> panel(new LcdPanelFile());
        if (readLcdPanelFile(kLcd, panel.get()) != 0) {
            return std::string();
        }
        return std::string(panel->grid[r - 1], LCD_PANEL_COLUMNS);
    }
    std::string grid()
    {
        std::string all;
        for (int r = 1; r <= 15; r++) {
            all += "|" + row(r) + "|\n";
        }
        return all;
    }
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (done()) {
                return true;
            }
            usleep(20 * 1000);
        }
        return done();
    }
    bool waitRow(int r, const std::string &text, int timeoutMs = 5000)
    {
        return waitFor([&] { return row(r).find(text) != std::string::npos; }, timeoutMs);
    }
    bool waitValue(int r, int column, const std::string &text)
    {
        return waitFor([&] { return row(r).compare(column - 1, text.size(), text) == 0; });
    }
    // The row of the settings cursor, 0 when none is shown.
    int cursorRow()
    {
        for (int r = 3; r <= 14; r++) {
            if (row(r)[6] == '>') {
                return r;
            }
        }
        return 0;
    }
    void press(int mcuKey)
    {
        ASSERT_TRUE(unit.send(key(mcuKey, 1)));
        ASSERT_TRUE(unit.send(key(mcuKey, 0)));
    }
    void deflect(int direction)
    {
        ASSERT_TRUE(unit.send(joy(direction, 0x08)));
        ASSERT_TRUE(unit.send(joy(JOY_CENTER, 0)));
    }
    void moveCursor(int direction, int expected)
    {
        deflect(direction);
        ASSERT_TRUE(waitFor([&] { return cursorRow() == expected; })) << grid();
    }
    void toRow(int target)
    {
        while (cursorRow() != target) {
            int next = cursorRow() == 14 ? 3 : cursorRow() + 1;
            moveCursor(JOY_DOWN, next);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    void type(const char *keys)
    {
        for (const char *k = keys; *k; k++) {
            if (*k == 'R') {
                deflect(JOY_RIGHT);
            } else {
                press(kKeyDigits[*k - '0']);
            }
            // One key at a time: the unit drops keys that wait longer than 600 ms.
            usleep(100 * 1000);
        }
    }
    void openSettings()
    {
        press(kKeySetup);
        ASSERT_TRUE(waitRow(2, "Keyboard Settings")) << grid();
        ASSERT_TRUE(waitFor([&] { return cursorRow() == 3; })) << grid();
        // The controller's input thread rests a second after it opened the menu; keys sent meanwhile
        // grow too old and are dropped.
        usleep(1300 * 1000);
    }
    std::string leaf(const std::string &name) { return xmlLeaf(readFile(CONFIG_XML), name); }

    KeysUnit unit;
    pid_t camera = -1;
};

TEST_F(MenuKeys, OpensWrapsAndEachOnOffRowChangesTheSettingsFile)
{
    openSettings();
    moveCursor(JOY_UP, 14);
    moveCursor(JOY_DOWN, 3);
    struct Switch {
        int row;
        const char *leaf;
        const char *before;
        const char *after;
        const char *shown;
    } switches[] = {
        {8, "sound", "ON", "OFF", "Off"},
        {11, "viscaResponse", "DISABLE", "ENABLE", "Enable "},
        {12, "invertTilt", "DISABLE", "ENABLE", "Enable "},
        {13, "invertPan", "DISABLE", "ENABLE", "Enable "},
        {14, "joystickbuttom", "ENABLE", "DISABLE", "Disable"},
    };
    for (const Switch &s : switches) {
        SCOPED_TRACE(s.leaf);
        EXPECT_EQ(leaf(s.leaf), s.before);
        toRow(s.row);
        deflect(JOY_LEFT);
        ASSERT_TRUE(waitValue(s.row, 31, s.shown)) << grid();
        press(kKeyEnter);
        ASSERT_TRUE(waitFor([&] { return leaf(s.leaf) == s.after; })) << readFile(CONFIG_XML);
        ASSERT_TRUE(waitRow(15, "Completed setup")) << grid();
        // The prompt holds the menu's thread for a second; the next key waits for it to go.
        ASSERT_TRUE(waitFor([&] { return row(15) == std::string(40, ' '); })) << grid();
    }
}

TEST_F(MenuKeys, LanguageGoesToChineseAndBack)
{
    openSettings();
    toRow(7);
    deflect(JOY_LEFT);
    ASSERT_TRUE(waitValue(7, 31, "中文")) << grid();
    press(kKeyEnter);
    ASSERT_TRUE(waitRow(2, "键盘设置")) << grid();
    EXPECT_TRUE(waitRow(7, "本机语言"));
    EXPECT_TRUE(waitFor([&] { return leaf("language") == "CHINESE"; })) << readFile(CONFIG_XML);
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 3; })) << grid();

    toRow(7);
    deflect(JOY_RIGHT);
    ASSERT_TRUE(waitValue(7, 30, "EN  ")) << grid();
    press(kKeyEnter);
    ASSERT_TRUE(waitRow(2, "Keyboard Settings")) << grid();
    EXPECT_TRUE(waitFor([&] { return leaf("language") == "ENGLISH"; })) << readFile(CONFIG_XML);

    // Back leaves the menu for the control page of the current camera.
    press(kKeyBack);
    EXPECT_TRUE(waitRow(4, "Camera")) << grid();
}

TEST_F(MenuKeys, StaticAddressIsStoredBeforeTheRecordedRestart)
{
    openSettings();
    toRow(6);
    // The factory settings are static already: Left shows DHCP, Right brings Static back.
    deflect(JOY_LEFT);
    ASSERT_TRUE(waitValue(6, 31, "DHCP  ")) << grid();
    deflect(JOY_RIGHT);
    ASSERT_TRUE(waitValue(6, 31, "Static")) << grid();
    press(kKeyEnter);
    ASSERT_TRUE(waitRow(7, "IP       :   -.   .   .")) << grid();
    type("192168005R20");
    ASSERT_TRUE(waitValue(7, 20, "192.168.005. 20")) << grid();
    press(kKeyEnter);
    ASSERT_TRUE(waitRow(9, "Mask     :   -.")) << grid();
    type("255255255000");
    press(kKeyEnter);
    ASSERT_TRUE(waitRow(11, "Gateway  :   -.")) << grid();
    type("192168005R1");
    ASSERT_TRUE(waitValue(11, 20, "192.168.005.  1")) << grid();
    EXPECT_EQ(countOf(readFile(STANDIN_LOG), "reboot\n"), 0u);
    press(kKeyEnter);

    // Stored first, then a second of "Restarting", then the restart.
    ASSERT_TRUE(waitFor([&] { return leaf("ip") == "192.168.5.20"; })) << readFile(CONFIG_XML);
    EXPECT_EQ(countOf(readFile(STANDIN_LOG), "reboot\n"), 0u) << "the address is stored before the restart";
    EXPECT_EQ(leaf("type"), "STATIC");
    EXPECT_EQ(leaf("mask"), "255.255.255.0");
    EXPECT_EQ(leaf("gateway"), "192.168.5.1");
    EXPECT_TRUE(waitRow(15, "Completed setup.Restarting")) << grid();
    ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 5000)) << readFile(STANDIN_LOG);
    EXPECT_EQ(countOf(readFile(STANDIN_LOG), "reboot\n"), 1u);
}

} // namespace
