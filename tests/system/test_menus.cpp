// The settings menu of the running unit in its sandbox, driven by keys and joystick from the keypad
// simulator and read from the software panel's text grid: it opens, its cursor wraps, each on/off row
// changes config.xml, the language goes to Chinese and back, and a static address typed on the keys
// is stored before the restart the menu asks for (the reboot stand-in records it).
// This file is compiled with GB2312 as its execution character set: its Chinese literals are the
// panel's bytes.
#include "tests/system/PanelKeys.h"

#include <gtest/gtest.h>
#include <string>

using namespace harness;
using namespace keystest;

namespace {

using MenuKeys = PanelKeysTest;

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
        press(KEY_ENTER);
        ASSERT_TRUE(waitFor([&] { return leaf(s.leaf) == s.after; })) << readFile(CONFIG_XML);
        ASSERT_TRUE(waitRow(15, "Completed setup")) << grid();
        // The prompt holds the menu's thread for a second; the next key waits for it to go.
        ASSERT_TRUE(waitFor([&] { return row(15) == std::string(40, ' '); })) << grid();
    }
}

TEST_F(MenuKeys, LanguageGoesToChineseAndBack)
{
    openSettingsInChinese();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitRow(7, "本机语言"));
    EXPECT_TRUE(waitFor([&] { return leaf("language") == "CHINESE"; })) << readFile(CONFIG_XML);

    toRow(7);
    deflect(JOY_RIGHT);
    ASSERT_TRUE(waitValue(7, 30, "EN  ")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(2, "Keyboard Settings")) << grid();
    EXPECT_TRUE(waitFor([&] { return leaf("language") == "ENGLISH"; })) << readFile(CONFIG_XML);

    // Back leaves the menu for the control page of the current camera.
    press(KEY_BACK);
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
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(7, "IP       :   -.   .   .")) << grid();
    type("192168005R20");
    ASSERT_TRUE(waitValue(7, 20, "192.168.005. 20")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(9, "Mask     :   -.")) << grid();
    type("255255255000");
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(11, "Gateway  :   -.")) << grid();
    type("192168005R1");
    ASSERT_TRUE(waitValue(11, 20, "192.168.005.  1")) << grid();
    EXPECT_EQ(countOf(readFile(STANDIN_LOG), "reboot\n"), 0u);
    press(KEY_ENTER);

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
