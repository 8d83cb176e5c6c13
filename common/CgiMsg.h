// Frame of the web-request socket /tmp/CgiServer.sock, shared by the controller and the CGI programs:
// the 148-byte header, the request catalogue and the error codes of a failed reply. The payload
// records live with the records they carry (status/CgiPayloads.h).
#pragma once

#include <cstddef>
#include <cstdint>

#define CGI_MSG_HEADER_LEN 148

// Requests and replies alike; little-endian on the wire (both ends run on the same board).
struct CgiMsgHeader {
    int32_t msgType;   // a CgiMsgType; a reply repeats the request's
    int32_t msgLen;    // 148 + the payload bytes that follow
    int32_t reserved0;
    int32_t success;   // replies: 1 success, 0 failure
    int32_t errorCode; // replies: 0, or a CgiErrorCode
    uint8_t reserved[128];
};
static_assert(sizeof(CgiMsgHeader) == CGI_MSG_HEADER_LEN, "CgiMsgHeader is 148 bytes");
static_assert(offsetof(CgiMsgHeader, msgType) == 0, "CgiMsgHeader layout");
static_assert(offsetof(CgiMsgHeader, msgLen) == 4, "CgiMsgHeader layout");
static_assert(offsetof(CgiMsgHeader, reserved0) == 8, "CgiMsgHeader layout");
static_assert(offsetof(CgiMsgHeader, success) == 12, "CgiMsgHeader layout");
static_assert(offsetof(CgiMsgHeader, errorCode) == 16, "CgiMsgHeader layout");
static_assert(offsetof(CgiMsgHeader, reserved) == 20, "CgiMsgHeader layout");

enum CgiMsgType {
    CGI_MSG_LOGIN = 1,
    CGI_MSG_NOOP = 2,
    CGI_MSG_GET_EXPORT_STATUS = 3,
    CGI_MSG_IMPORT_CONFIG = 4,
    CGI_MSG_PREPARE_UPLOAD = 5,
    CGI_MSG_CLEAR_UPLOAD = 6,
    CGI_MSG_SET_NETWORK = 7,
    CGI_MSG_GET_NETWORK = 8,
    CGI_MSG_FACTORY_RESET = 9,
    CGI_MSG_REBOOT = 10,
    CGI_MSG_GET_VERSION = 11,
    CGI_MSG_UPGRADE = 12,
    CGI_MSG_GET_UPGRADE_STATUS = 13,
    CGI_MSG_GET_DEVICES = 14,
    CGI_MSG_GET_DEVICES_BY_IP = 15,
    CGI_MSG_GET_DEVICES_BY_CHANNEL = 16,
    CGI_MSG_RESERVED_17 = 17,
    CGI_MSG_START_SEARCH = 18,
    CGI_MSG_START_NDI_SEARCH = 19,
    CGI_MSG_GET_SEARCH_RESULTS = 20,
    CGI_MSG_GET_SEARCH_STATUS = 21,
    CGI_MSG_RESERVED_22 = 22,
    CGI_MSG_ADD_ONVIF_DEVICES = 23,
    CGI_MSG_SET_DEVICES = 24,
    CGI_MSG_DEL_DEVICES = 25,
    CGI_MSG_GET_FIXED_VALUE = 26,
    CGI_MSG_GET_SYSTEM_SETTINGS = 27,
    CGI_MSG_SET_SYSTEM_SETTINGS = 28,
    // 29 and 30 are not assigned.
    CGI_MSG_UPGRADE_FROM_SERVER = 31, // to the production service, not the controller
    CGI_MSG_SELECT_CAMERA = 32,
    CGI_MSG_GET_SELECTED_CAMERA = 33,
    CGI_MSG_SET_WEB_PAGE = 34,
    CGI_MSG_CALL_PRESET = 35,
    CGI_MSG_PRESS_MATRIX_KEY = 36,
    CGI_MSG_GET_USERS = 37,
    CGI_MSG_ADD_USER = 38,
    CGI_MSG_MODIFY_USERS = 39,
    CGI_MSG_DEL_USERS = 40,
    CGI_MSG_GET_INVERT_TILT_PAN = 41,
    CGI_MSG_SET_INVERT_TILT_PAN = 42,
    CGI_MSG_GET_JOYSTICK_X = 43,
    CGI_MSG_GET_JOYSTICK_Y = 44,
    CGI_MSG_GET_JOYSTICK_Z = 45,
    CGI_MSG_GET_ROCKER_SWITCH = 46,
    CGI_MSG_SET_MAC = 47,
    CGI_MSG_SET_SERIALNUMBER = 48,
    CGI_MSG_SET_DISABLE_FUNC = 49,
    CGI_MSG_GET_DISABLE_FUNC = 50,
    CGI_MSG_JOY_CTRL_DIRECT_PRESETS = 51,
    CGI_MSG_JOY_CTRL_PRESETS = 52,
    CGI_MSG_JOY_CTRL_INQUIRY = 53,
    CGI_MSG_SET_CUSTOM_1 = 54,
    CGI_MSG_SET_CUSTOM_2 = 55,
    CGI_MSG_SET_CUSTOM_3 = 56,
    CGI_MSG_SET_CUSTOM_4 = 57,
    CGI_MSG_SET_CUSTOM_5 = 58,
    CGI_MSG_GET_CUSTOM_1 = 59,
    CGI_MSG_GET_CUSTOM_2 = 60,
    CGI_MSG_GET_CUSTOM_3 = 61,
    CGI_MSG_GET_CUSTOM_4 = 62,
    CGI_MSG_GET_CUSTOM_5 = 63,
    CGI_MSG_SET_TOTAL_BUTTON = 64,
    CGI_MSG_GET_CUSTOM = 65,
    CGI_MSG_SET_CUSTOM = 66,
};

enum CgiErrorCode {
    CGI_ERR_USER_EXISTS = -232,
    CGI_ERR_DEL_USER = -233,
    CGI_ERR_MODIFY_USER = -234,
    CGI_ERR_ADD_USER = -235,
    CGI_ERR_GET_USER = -236,
    CGI_ERR_GENERAL = -237,
    CGI_ERR_DEVICE_REFUSED = -238, // never produced by the controller; read by the ONVIF device programs
    CGI_ERR_EXPORT_IN_PROGRESS = -239,
    CGI_ERR_EXPORT_FAILED = -240,
    CGI_ERR_UPGRADE_IN_PROGRESS = -241,
    CGI_ERR_UPGRADE_FAILED = -242,
    CGI_ERR_SEARCH_IN_PROGRESS = -243,
    CGI_ERR_SEARCH_FAILED = -244,
    CGI_ERR_GET_SYS_SETTING = -245,
    CGI_ERR_MODIFY_SYS_SETTING = -246,
    CGI_ERR_GET_SYS_VERSION = -247,
    CGI_ERR_GET_SYS_NETWORK = -248,
    CGI_ERR_MODIFY_SYS_NETWORK = -249,
    CGI_ERR_DEL_DEVICE = -250,
    CGI_ERR_ADD_DEVICE = -252,
    CGI_ERR_GET_DEVICE = -253,
    CGI_ERR_LOGIN = -255,
};
