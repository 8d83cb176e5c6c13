// The words the controller and the LCD user interface speak: what to show (RefreshCode), how long a
// prompt counts (PromptType), which page is on the screen (MenuPage, kept in SysStatus so the
// controller can route keys) and a key handed to the menus (DisplayInputNode). Other components and
// settings rely on these numbers: never renumber them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/time.h>

#include "common/ListQueue.h"

// What the controller asks the display to show; the first argument of refreshUi and setPromptMsg.
// Codes 1..114; the display paints nothing for a code outside them.
enum RefreshCode : int32_t {
    REFRESH_UP = 1,
    REFRESH_DOWN = 2,
    REFRESH_LEFT = 3,
    REFRESH_RIGHT = 4,
    REFRESH_LEFT_UP = 5,
    REFRESH_LEFT_DOWN = 6,
    REFRESH_RIGHT_UP = 7,
    REFRESH_RIGHT_DOWN = 8,
    REFRESH_PT_STOP = 9,
    REFRESH_HOME = 10,
    REFRESH_TELE = 11,
    REFRESH_WIDE = 12,
    REFRESH_NEAR = 13,
    REFRESH_FAR = 14,
    REFRESH_AUTO_FOCUS = 15,
    REFRESH_MANUAL_FOCUS = 16,
    REFRESH_ONE_PUSH_AUTO_FOCUS = 17,
    REFRESH_AUTO_FOCUS_LOCK = 18,
    REFRESH_AUTO_FOCUS_UNLOCK = 19,
    REFRESH_R_GAIN_UP = 20,
    REFRESH_R_GAIN_DOWN = 21,
    REFRESH_B_GAIN_UP = 22,
    REFRESH_B_GAIN_DOWN = 23,
    REFRESH_INDOOR_WHITE_BALANCE = 24,
    REFRESH_OUTDOOR_WHITE_BALANCE = 25,
    REFRESH_ONE_PUSH_WHITE_BALANCE = 26,
    REFRESH_AUTO_WHITE_BALANCE = 27,
    REFRESH_MANUAL_WHITE_BALANCE = 28,
    REFRESH_ONE_PUSH_TRIGGER = 29,
    REFRESH_BACKLIGHT_ON = 30,
    REFRESH_BACKLIGHT_OFF = 31,
    REFRESH_IRIS_OPEN = 32,
    REFRESH_IRIS_CLOSE = 33,
    REFRESH_SHUTTER_FAST = 34,
    REFRESH_SHUTTER_SLOW = 35,
    REFRESH_GAIN_UP = 36,
    REFRESH_GAIN_DOWN = 37,
    REFRESH_AUTO_EXPOSURE = 38,
    REFRESH_MANUAL_EXPOSURE = 39,
    REFRESH_BRIGHTNESS_PRIORITY = 40,
    REFRESH_SHUTTER_PRIORITY = 41,
    REFRESH_IRIS_PRIORITY = 42,
    REFRESH_EXPOSURE_COMP_ON = 43,
    REFRESH_EXPOSURE_COMP_OFF = 44,
    REFRESH_EXPOSURE_COMP_UP = 45,
    REFRESH_EXPOSURE_COMP_DOWN = 46,
    REFRESH_BRIGHT_UP = 47,
    REFRESH_BRIGHT_DOWN = 48,
    REFRESH_CAM_MENU = 49,
    REFRESH_CAM_MENU_ON = 50,
    REFRESH_CAM_MENU_OFF = 51,
    REFRESH_CAM_MENU_ENTER = 52,
    REFRESH_CAM_MENU_BACK = 53,
    REFRESH_CAM_MENU_LEFT = 54,
    REFRESH_CAM_MENU_RIGHT = 55,
    REFRESH_CAM_MENU_UP = 56,
    REFRESH_CAM_MENU_DOWN = 57,
    REFRESH_PAN_SPEED_GRADE = 58,
    REFRESH_TILT_SPEED_GRADE = 59,
    REFRESH_PAN_TILT_SPEED_GRADE = 60,
    REFRESH_ZOOM_SPEED_GRADE = 61,
    REFRESH_PRESET_SPEED_GRADE = 62,
    REFRESH_NEXT_DEVICE = 63,
    REFRESH_PREVIOUS_DEVICE = 64,
    REFRESH_DEVICE_NOT_SAVED = 65,
    REFRESH_B_GAIN = 66,
    REFRESH_R_GAIN = 67,
    REFRESH_PT_SPEED = 68,
    REFRESH_PAN_SPEED = 69,
    REFRESH_TILT_SPEED = 70,
    REFRESH_ZOOM_SPEED = 71,
    REFRESH_PRESET_SPEED = 72,
    REFRESH_IRIS = 73,
    REFRESH_SHUTTER = 74,
    REFRESH_GAIN = 75,
    REFRESH_SETUP_CAM_MENU = 76,
    REFRESH_SHOW_SETTINGS = 77,
    REFRESH_SHOW_CONTROL_PAGE = 78,
    REFRESH_DEVICE_LIST_RELOAD = 79,
    REFRESH_LONG_PRESS_HINT = 80,
    REFRESH_CAM = 81,
    REFRESH_PRESET = 82,
    REFRESH_CLEAR_STATUS = 83,
    REFRESH_CONTROL_RESULT = 84,
    REFRESH_NETWORK_STATE = 85,
    REFRESH_CONNECT_STATE = 86,
    REFRESH_ACTIVE_INTERFACE = 87,
    REFRESH_PLEASE_RECONNECT_THE_DEVICE = 88,
    REFRESH_DEV_HAS_BEEN_DELETED = 89,
    REFRESH_SEARCHING = 90,
    REFRESH_UI_EVENT_91 = 91,
    REFRESH_SEARCH_FAILED = 92,
    REFRESH_UI_EVENT_93 = 93,
    REFRESH_SHOW_DEVICE_LIST = 94,
    REFRESH_CMD_NOT_SUPPORTED = 95,
    REFRESH_CAM_ID = 96,
    REFRESH_SET_PRESET = 97,
    REFRESH_GOTO_PRESET = 98,
    REFRESH_DELETE_PRESET = 99,
    REFRESH_SET_TOUR = 100,
    REFRESH_CALL_TOUR = 101,
    REFRESH_SET_PATTERN = 102,
    REFRESH_CALL_PATTERN = 103,
    REFRESH_RECORDING_PATTERN = 104,
    REFRESH_CLEAR_ROW_11 = 105,
    REFRESH_NORMAL = 106,
    REFRESH_MATRIX = 107,
    REFRESH_BASIC = 108,
    REFRESH_TILT_IS_DISABLED = 109,
    REFRESH_PAN_IS_DISABLED = 110,
    REFRESH_JOYSTICK_ZOOM_IS_DISABLED = 111,
    REFRESH_KNOB_ZOOM_IS_DISABLED = 112,
    REFRESH_FOCUS_IS_DISABLED = 113,
    REFRESH_CUSTOM_BUTTON_STATE = 114,
};

#define REFRESH_CODE_MIN 1
#define REFRESH_CODE_MAX 114

// How the display's prompt thread treats a prompt. Any other value behaves as PROMPT_SHOW_ON_CHANGE.
enum PromptType : int32_t {
    PROMPT_SHOW_ON_CHANGE = 1, // shown only when its code differs from the last one shown
    PROMPT_SHOW_ALWAYS = 2,
    PROMPT_SHOW_TRANSIENT = 3, // shown when it has data or a new code; the status row clears 500 ms later
    PROMPT_CLEAR_LATER = 4,    // shows nothing; only arms the 500 ms clearing
};

// The page on the screen. Only the display writes it; on MENU_PAGE_RESERVED_1 and MENU_PAGE_CONTROL
// the controller handles keys itself, on every other page it forwards the menu keys.
enum MenuPage : int32_t {
    MENU_PAGE_NONE = 0,
    MENU_PAGE_RESERVED_1 = 1,
    MENU_PAGE_CONTROL = 2,
    MENU_PAGE_SETTINGS = 3,
    MENU_PAGE_CONFIRM_DHCP = 4,
    MENU_PAGE_CONFIRM_RESTORE = 5,
    MENU_PAGE_SYSTEM_INFO = 6,
    MENU_PAGE_NET_DEV_CAMERA = 7,
    MENU_PAGE_NET_DEV_PROTOCOL = 8,
    MENU_PAGE_NET_DEV_ADDRESS_TYPE = 9,
    MENU_PAGE_NET_DEV_IP = 10,
    MENU_PAGE_NET_DEV_DOMAIN = 11,
    MENU_PAGE_NET_DEV_PORT = 12,
    MENU_PAGE_NET_DEV_USERNAME = 13,
    MENU_PAGE_NET_DEV_PASSWORD = 14,
    MENU_PAGE_ANALOG_DEV_CAMERA = 15,
    MENU_PAGE_ANALOG_DEV_PROTOCOL = 16,
    MENU_PAGE_ANALOG_DEV_ADDRESS = 17,
    MENU_PAGE_ANALOG_DEV_BAUDRATE = 18,
    MENU_PAGE_STATIC_IP = 19,
    MENU_PAGE_STATIC_GATEWAY = 20,
    MENU_PAGE_STATIC_MASK = 21,
    MENU_PAGE_CAM_ID = 22,
    MENU_PAGE_SET_PRESET = 23,
    MENU_PAGE_GOTO_PRESET = 24,
    MENU_PAGE_DELETE_PRESET = 25,
    MENU_PAGE_SET_TOUR = 26,
    MENU_PAGE_TOUR_ADD_PRESET = 27,
    MENU_PAGE_TOUR_STAY_TIME = 28,
    MENU_PAGE_TOUR_SPEED = 29,
    MENU_PAGE_CALL_TOUR = 30,
    MENU_PAGE_SET_PATTERN = 31,
    MENU_PAGE_CALL_PATTERN = 32,
    MENU_PAGE_DEVICE_LIST_INQUIRE = 33,
    MENU_PAGE_DEVICE_LIST = 34,
    MENU_PAGE_DEVICE_LIST_DELETE = 35,
    MENU_PAGE_CONFIRM_DELETE = 36,
    MENU_PAGE_SEARCHING = 37,
};

// A key for the menus, made by the controller from a KeyCode.
enum DisplayInputType : int32_t {
    DISP_INPUT_DIGIT_0 = 1,
    DISP_INPUT_DIGIT_1 = 2,
    DISP_INPUT_DIGIT_2 = 3,
    DISP_INPUT_DIGIT_3 = 4,
    DISP_INPUT_DIGIT_4 = 5,
    DISP_INPUT_DIGIT_5 = 6,
    DISP_INPUT_DIGIT_6 = 7,
    DISP_INPUT_DIGIT_7 = 8,
    DISP_INPUT_DIGIT_8 = 9,
    DISP_INPUT_DIGIT_9 = 10,
    DISP_INPUT_UP = 11,
    DISP_INPUT_DOWN = 12,
    DISP_INPUT_LEFT = 13,
    DISP_INPUT_RIGHT = 14,
    DISP_INPUT_CENTER = 15, // the joystick is back in the centre
    DISP_INPUT_ENTER = 16,
    DISP_INPUT_JOYSTICK_BUTTON = 17,
    DISP_INPUT_BACK = 18,
    DISP_INPUT_KEY34 = 19,
};

enum DisplayInputState : int32_t {
    DISP_INPUT_RELEASED = 0, // the menus act on presses only and drop these
    DISP_INPUT_PRESSED = 1,
    DISP_INPUT_ACTIVE = 2, // any other non-zero key state
};

// A queue node: the link comes first and is 0 when the controller builds the node.
struct DisplayInputNode {
    ListQueueNode *next;
    int32_t type;  // DisplayInputType
    int32_t state; // DisplayInputState
    struct timeval time; // stamped by forwardInputEventNode
};
static_assert(offsetof(DisplayInputNode, next) == 0, "a queue node starts with its link");
