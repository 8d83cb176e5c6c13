// Every text the LCD shows, in English and in Chinese. The Chinese texts are GB2312 byte strings (the
// panel's font and the driver take GB2312): DisplayTexts.cpp is written in UTF-8 and compiled with
// GB2312 as its execution character set, so no other file needs to hold encoded bytes.
#pragma once

#include <cstdint>

// cn NULL: the English text is shown in both languages.
struct DisplayText {
    const char *en;
    const char *cn;
};

// The fixed status text of a camera command (codes 1..8, 10..57, 63, 64, 66..76); NULL for any other
// code.
const DisplayText *statusTextOf(int code);
// The format of a status text with a value (codes 58..62, 81, 82, "%d"-style, one int); NULL for any
// other code.
const DisplayText *valueFormatOf(int code);

// Row 12 notices, searching and search pages, results of a camera command.
extern const DisplayText TEXT_PLEASE_RECONNECT;
extern const DisplayText TEXT_DEV_DELETED;
extern const DisplayText TEXT_SEARCHING;
extern const DisplayText TEXT_PLEASE_WAIT;
extern const DisplayText TEXT_SEARCH_FAILED;
extern const DisplayText TEXT_CMD_NOT_SUPPORTED;
extern const DisplayText TEXT_RESULT_TIMEOUT;
extern const DisplayText TEXT_RESULT_NOT_SUPPORT;
extern const DisplayText TEXT_RESULT_FAILURE;
extern const DisplayText TEXT_RECORDING_PATTERN;
extern const DisplayText TEXT_CALL_PATTERN;
// Matrix modes (codes 106..108) and disabled functions (codes 109..113), one text in both languages.
extern const char *const MATRIX_MODE_TEXTS[3];
extern const char *const DISABLED_TEXTS[5];
// Custom button states 0..2 ("%d" = the button).
extern const char *const CUSTOM_BUTTON_FORMATS[3];

// Network state (at the Native IP position) and connection state (row 12).
extern const DisplayText TEXT_NET_CONFIGURING;
extern const DisplayText TEXT_NET_SETUP_FAILED;
extern const DisplayText TEXT_NET_UNAVAILABLE;
extern const DisplayText TEXT_CONNECT_AUTH_FAIL;
extern const DisplayText TEXT_CONNECT_TIMEOUT;
extern const DisplayText TEXT_CONNECT_UNAUTHORIZED;
extern const DisplayText TEXT_CONNECT_CONNECTING;
extern const DisplayText TEXT_CONNECT_FAILED;

// Prompts of row 15.
extern const DisplayText TEXT_RESTARTING;
extern const DisplayText TEXT_COMPLETED_SETUP;
extern const DisplayText TEXT_INPUT_ILLEGAL;
extern const DisplayText TEXT_MASK_ILLEGAL;
extern const DisplayText TEXT_SUCCESSFULLY;
extern const DisplayText TEXT_FAILED;
extern const DisplayText TEXT_DEVICE_NOT_SAVED;
extern const DisplayText TEXT_CAMERA_ID_EXISTS;
extern const DisplayText TEXT_NO_THIS_CAMERA_ID;
extern const DisplayText TEXT_NO_DEVICE_FOUND;
extern const DisplayText TEXT_NO_VALID_DEVICE_1;
extern const DisplayText TEXT_NO_VALID_DEVICE_2;

// The number-entry lines: the prompt and the column where the typed digits begin, per language.
struct EntryPrompt {
    const char *en;
    int enColumn;
    const char *cn;
    int cnColumn;
};
extern const EntryPrompt ENTRY_CAM_ID;
extern const EntryPrompt ENTRY_SET_PRESET;
extern const EntryPrompt ENTRY_GOTO_PRESET;
extern const EntryPrompt ENTRY_DELETE_PRESET;
extern const EntryPrompt ENTRY_SET_TOUR_NETWORK;
extern const EntryPrompt ENTRY_SET_TOUR_ANALOG;
extern const EntryPrompt ENTRY_CALL_TOUR_NETWORK;
extern const EntryPrompt ENTRY_CALL_TOUR_ANALOG;
extern const EntryPrompt ENTRY_SET_PATTERN;
extern const EntryPrompt ENTRY_CALL_PATTERN;
extern const EntryPrompt ENTRY_TOUR_ADD_PRESET;
extern const EntryPrompt ENTRY_TOUR_STAY_TIME_ANALOG;
extern const EntryPrompt ENTRY_TOUR_SPEED_NETWORK;
extern const EntryPrompt ENTRY_TOUR_SPEED_ANALOG;
// "%d-%d" = the lower and upper limit; the digits begin behind the text without its "-".
extern const DisplayText ENTRY_TOUR_STAY_TIME_NETWORK_FORMAT;

// The control page: labels of rows 3..11 (index row - 3), the protocol names, the interface names.
extern const DisplayText CONTROL_LABELS[9];
extern const DisplayText TEXT_INTERFACE_NETWORK;
extern const DisplayText TEXT_INTERFACE_ANALOG;
extern const DisplayText TEXT_INTERFACE_UNKNOWN;
extern const DisplayText TEXT_LONG_PRESS_ANALOG;
extern const DisplayText TEXT_LONG_PRESS_NETWORK;
// The network protocol (DeviceProtocol) as the control page names it; "Unknow ..." for others.
const char *networkProtocolName(int protocol);
const char *analogProtocolName(int protocol);
