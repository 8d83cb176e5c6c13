// The controller's small key maps; see KeyMaps.h.
#include "app/KeyMaps.h"

#include "app/CodePairs.h"
#include "input/KeyCode.h"
#include "store/SettingsRecords.h"
#include "ui/DisplayCodes.h"

namespace {

// Translates codes between the keypad, the settings and the display with constant tables. Each
// function is a single lookup in its own table, with a fallback for a code that has no row, so a
// new key needs a new row and no new logic. The fallback is often 0, which some tables also hold
// as a real value.
const CodePair DIGITS[] = {
    {KEYCODE_DIGIT_0, 0}, {KEYCODE_DIGIT_1, 1}, {KEYCODE_DIGIT_2, 2}, {KEYCODE_DIGIT_3, 3}, {KEYCODE_DIGIT_4, 4},
    {KEYCODE_DIGIT_5, 5}, {KEYCODE_DIGIT_6, 6}, {KEYCODE_DIGIT_7, 7}, {KEYCODE_DIGIT_8, 8}, {KEYCODE_DIGIT_9, 9},
};

// Number keys 1 to 9 pick three cameras by three presets; the 0 key has no matrix role.
const CodePair MATRIX_PRESETS[] = {
    {KEYCODE_DIGIT_0, 0}, {KEYCODE_DIGIT_1, 1}, {KEYCODE_DIGIT_2, 2}, {KEYCODE_DIGIT_3, 3}, {KEYCODE_DIGIT_4, 1},
    {KEYCODE_DIGIT_5, 2}, {KEYCODE_DIGIT_6, 3}, {KEYCODE_DIGIT_7, 1}, {KEYCODE_DIGIT_8, 2}, {KEYCODE_DIGIT_9, 3},
};

// Must stay in step with MATRIX_PRESETS, since a matrix key is read through both: KEYCODE_DIGIT_5
// is channel 2 and preset 2, KEYCODE_DIGIT_7 channel 3 and preset 1.
const CodePair MATRIX_CHANNELS[] = {
    {KEYCODE_DIGIT_1, 1}, {KEYCODE_DIGIT_2, 1}, {KEYCODE_DIGIT_3, 1}, {KEYCODE_DIGIT_4, 2}, {KEYCODE_DIGIT_5, 2},
    {KEYCODE_DIGIT_6, 2}, {KEYCODE_DIGIT_7, 3}, {KEYCODE_DIGIT_8, 3}, {KEYCODE_DIGIT_9, 3},
};

// The inverse of the table below; a language added to one needs its row in the other, or it comes
// back as English.
const CodePair LANGUAGES_TO_DISPLAY[] = {{LANGUAGE_CHINESE, 1}, {LANGUAGE_ENGLISH, 0}};
const CodePair LANGUAGES_FROM_DISPLAY[] = {{1, LANGUAGE_CHINESE}, {0, LANGUAGE_ENGLISH}};

// The keys the menus take; every other code is not handed to them.
const CodePair MENU_KEYS[] = {
    {KEYCODE_DIGIT_0, DISP_INPUT_DIGIT_0},  {KEYCODE_DIGIT_1, DISP_INPUT_DIGIT_1},
    {KEYCODE_DIGIT_2, DISP_INPUT_DIGIT_2},  {KEYCODE_DIGIT_3, DISP_INPUT_DIGIT_3},
    {KEYCODE_DIGIT_4, DISP_INPUT_DIGIT_4},  {KEYCODE_DIGIT_5, DISP_INPUT_DIGIT_5},
    {KEYCODE_DIGIT_6, DISP_INPUT_DIGIT_6},  {KEYCODE_DIGIT_7, DISP_INPUT_DIGIT_7},
    {KEYCODE_DIGIT_8, DISP_INPUT_DIGIT_8},  {KEYCODE_DIGIT_9, DISP_INPUT_DIGIT_9},
    {KEYCODE_JOY_UP, DISP_INPUT_UP},        {KEYCODE_JOY_DOWN, DISP_INPUT_DOWN},
    {KEYCODE_JOY_LEFT, DISP_INPUT_LEFT},    {KEYCODE_JOY_RIGHT, DISP_INPUT_RIGHT},
    {KEYCODE_JOY_CENTER, DISP_INPUT_CENTER}, {KEYCODE_ENTER, DISP_INPUT_ENTER},
    {KEYCODE_JOY_BUTTON, DISP_INPUT_JOYSTICK_BUTTON}, {KEYCODE_BACK, DISP_INPUT_BACK},
    {KEYCODE_34, DISP_INPUT_KEY34},
};

const CodePair MENU_STATES[] = {{1, DISP_INPUT_PRESSED}, {0, DISP_INPUT_RELEASED}};

} // namespace

// A result of 0 means the 0 key or no digit key at all, so a caller that cares must test the code
// first.
int digitOfKeyCode(int keyCode) { return lookupCodePair(DIGITS, keyCode, 0); }
int matrixPresetOfKeyCode(int keyCode) { return lookupCodePair(MATRIX_PRESETS, keyCode, 0); }
int matrixChannelOfKeyCode(int keyCode) { return lookupCodePair(MATRIX_CHANNELS, keyCode, 0); }
int languageToDisplay(int language) { return lookupCodePair(LANGUAGES_TO_DISPLAY, language, 0); }
int languageFromDisplay(int displayLanguage)
{
    // The fallback is a settings code here, not a display number, hence the constant instead of 0.
    return lookupCodePair(LANGUAGES_FROM_DISPLAY, displayLanguage, LANGUAGE_ENGLISH);
}
int displayInputOfKeyCode(int keyCode) { return lookupCodePair(MENU_KEYS, keyCode, 0); }
// The fallback is not 0: a key state that is neither pressed nor released still reaches the menus
// as active.
int displayStateOfKeyState(int keyState) { return lookupCodePair(MENU_STATES, keyState, DISP_INPUT_ACTIVE); }
