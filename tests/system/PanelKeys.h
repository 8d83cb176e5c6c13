// Fixture of the LCD menu tests on the running unit: a serial Pelco-D camera 1 answers at once, so the
// unit reaches its control page quickly; keys and joystick come from the keypad simulator and the
// screen is read from the software panel's text grid. PanelKeys.cpp is compiled with GB2312 as its
// execution character set, like the tests that use it: its Chinese literals are the panel's bytes.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "tests/system/KeysSystem.h"

namespace keystest {

// Key numbers of the keypad's key map.
constexpr int KEY_SETUP = 11;
constexpr int KEY_BACK = 28;
constexpr int KEY_ENTER = 30;
extern const int KEY_DIGITS[10];

class PanelKeysTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs before the unit starts, with camera 1 stored: more cameras, other settings.
    virtual void beforeStart() {}

    // Row 1..15 of the panel's text grid, and the whole grid for failure messages.
    std::string row(int r);
    std::string grid();
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);
    bool waitRow(int r, const std::string &text, int timeoutMs = 5000);
    // The text at column (1-based) of row r.
    bool waitValue(int r, int column, const std::string &text);
    // The row of the menu cursor (">" at column 7), 0 when none is shown.
    int cursorRow();
    void press(int mcuKey);
    void deflect(int direction);
    void moveCursor(int direction, int expected);
    // Down the settings menu to a row.
    void toRow(int target);
    // Digits, and 'R' for a joystick Right, one key at a time; each digit must change the screen.
    void type(const char *keys);
    void openSettings();
    // Opens the settings menu and switches it to Chinese; back with its cursor on the first row.
    void openSettingsInChinese();
    std::string leaf(const std::string &name);

    KeysUnit unit;
    pid_t camera = -1;
};

} // namespace keystest
