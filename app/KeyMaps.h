// The controller's small key maps: number keys to digits and to the presets of the matrix keys, the
// matrix keys to their cameras, the menu keys to the display's inputs, and the settings' language
// codes to the display's (which numbers its two languages the other way round).
#pragma once

// KEYCODE_DIGIT_0..KEYCODE_DIGIT_9 to 0..9; 0 for any other code.
int digitOfKeyCode(int keyCode);
// The preset of a matrix key: codes 2..4, 5..7 and 8..10 give 1, 2, 3 each; 0 otherwise.
int matrixPresetOfKeyCode(int keyCode);
// The camera channel of a matrix key: codes 2..4 give 1, 5..7 give 2, 8..10 give 3; 0 otherwise.
int matrixChannelOfKeyCode(int keyCode);
// LANGUAGE_CHINESE to 1, anything else to 0 (English).
int languageToDisplay(int language);
// Display language 1 to LANGUAGE_CHINESE, anything else to LANGUAGE_ENGLISH.
int languageFromDisplay(int displayLanguage);
// The DisplayInputType of a menu key, or 0 for a code the menus do not take.
int displayInputOfKeyCode(int keyCode);
// The DisplayInputState of a key state: 1 pressed, 0 released, any other value active.
int displayStateOfKeyState(int keyState);
