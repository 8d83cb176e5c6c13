// Wire header of the display-event channel on /tmp/DispEv.sock (the display's menus ask, the
// controller answers): 144 bytes, little-endian, the same layout in requests and replies. The
// payload, when there is one, starts at offset 144.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/AfUnixServer.h"

enum DispEvType {
    DISP_EV_RUN_TOUR = 0,
    DISP_EV_SET_TOUR = 1,
    DISP_EV_START_PATTERN_RECORD = 2,
    DISP_EV_RUN_PATTERN = 3,
    DISP_EV_SET_PRESET = 4,
    DISP_EV_CALL_PRESET = 5,
    DISP_EV_CLEAR_PRESET = 6,
    DISP_EV_FACTORY_RESET = 7,
    DISP_EV_CONNECT_DEVICE = 8,
    DISP_EV_CONNECT_CHANNEL = 9,
    DISP_EV_RECONNECT = 10,
    DISP_EV_RELOAD_DEVICE_LIST = 11,
    DISP_EV_GET_DEVICE_BY_IP = 12,
    DISP_EV_GET_DEVICE_BY_CHANNEL = 13,
    DISP_EV_GET_DEVICE_BY_ADDRESS = 14,
    DISP_EV_ADD_DEVICE = 15,
    DISP_EV_SET_ALL_ADDRESSES = 16,
    DISP_EV_DELETE_DEVICE = 17,
    DISP_EV_SWITCH_INTERFACE = 18,
    DISP_EV_SOUND_ON = 19,
    DISP_EV_SOUND_OFF = 20,
    DISP_EV_SET_LANGUAGE = 21,
    DISP_EV_SET_STATIC_IP = 22,
    DISP_EV_SET_DHCP = 23,
    DISP_EV_VISCA_RESPONSE_ON = 24,
    DISP_EV_VISCA_RESPONSE_OFF = 25,
    DISP_EV_INVERT_TILT_ON = 26,
    DISP_EV_INVERT_TILT_OFF = 27,
    DISP_EV_INVERT_PAN_ON = 28,
    DISP_EV_INVERT_PAN_OFF = 29,
    DISP_EV_JOYSTICK_BUTTON_ON = 30,
    DISP_EV_JOYSTICK_BUTTON_OFF = 31,
    DISP_EV_TYPE_COUNT = 32,
};

// evResult of a reply.
#define DISP_EV_RESULT_FAIL 1
#define DISP_EV_RESULT_FOUND 2
#define DISP_EV_RESULT_NOT_FOUND 3

struct DispEvMsgHeader {
    int32_t evType;   // a DispEvType; a reply repeats the request's
    int32_t evLen;    // 144 + payload bytes; set by sendAfUnixMessage
    uint8_t evRequest; // 1 in a request, 0 in a reply
    uint8_t evFailed;  // reply: 0 success, 1 failure
    uint8_t reserved0[2];
    int32_t evResult; // DISP_EV_RESULT_*, or 0
    uint8_t reserved1[128];
};

#define DISP_EV_HEADER_LEN 144
static_assert(sizeof(DispEvMsgHeader) == DISP_EV_HEADER_LEN, "DispEvMsgHeader is 144 bytes");
static_assert(DISP_EV_HEADER_LEN == AF_UNIX_DISP_EV_HEADER_LEN, "the socket framing writes this header");
static_assert(offsetof(DispEvMsgHeader, evType) == 0, "DispEvMsgHeader layout");
static_assert(offsetof(DispEvMsgHeader, evLen) == 4, "DispEvMsgHeader layout");
static_assert(offsetof(DispEvMsgHeader, evRequest) == 8, "DispEvMsgHeader layout");
static_assert(offsetof(DispEvMsgHeader, evFailed) == 9, "DispEvMsgHeader layout");
static_assert(offsetof(DispEvMsgHeader, evResult) == 12, "DispEvMsgHeader layout");
static_assert(offsetof(DispEvMsgHeader, reserved1) == 16, "DispEvMsgHeader layout");

// Payload records laid out by this channel.
#define DISP_EV_IP_TEXT_LEN 16
struct DispEvStaticIp {
    char ip[16];
    char mask[16];
    char gateway[16];
    uint8_t unused[32];
};
static_assert(sizeof(DispEvStaticIp) == 80, "the static address block is 80 bytes");
static_assert(offsetof(DispEvStaticIp, mask) == 16 && offsetof(DispEvStaticIp, gateway) == 32,
              "DispEvStaticIp layout");
