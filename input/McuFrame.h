// The keypad microcontroller's 6-byte frame (both directions) and its command numbers. Shared by the
// controller's keypad link, its firmware update and the keypad simulator.
#pragma once

#include <cstddef>
#include <cstdint>

enum McuCmd {
    // From the microcontroller.
    MCU_CMD_HARDWARE_TYPE = 0x00,
    MCU_CMD_KEY = 0x01,
    MCU_CMD_JOYSTICK = 0x02,
    MCU_CMD_JOYSTICK_ZOOM = 0x03,
    MCU_CMD_JOYSTICK_BUTTON = 0x04,
    MCU_CMD_ZOOM = 0x05,
    MCU_CMD_FOCUS = 0x06,
    MCU_CMD_KNOB_ROTATE = 0x07,
    MCU_CMD_KNOB_PRESS = 0x08,
    MCU_CMD_ZOOM_SPEED = 0x09,
    MCU_CMD_FEATURES = 0x10,
    MCU_CMD_HELLO_REQUEST = 0x11,
    MCU_CMD_JOYSTICK_X_VALUE = 0x12,
    MCU_CMD_JOYSTICK_Y_VALUE = 0x13,
    MCU_CMD_JOYSTICK_Z_VALUE = 0x14,
    // To the microcontroller.
    MCU_CMD_HELLO = 0x80,
    MCU_CMD_GOTO_IAP = 0x82,
    MCU_CMD_BUTTON_TONE = 0x84,
    MCU_CMD_KEY_LED = 0x85,
    MCU_CMD_COMMIT_LED = 0x86,
    MCU_CMD_QUERY_FEATURES = 0x87,
    MCU_CMD_QUERY_JOYSTICK_X = 0x88,
    MCU_CMD_QUERY_JOYSTICK_Y = 0x89,
    MCU_CMD_QUERY_JOYSTICK_Z = 0x8A,
    MCU_CMD_QUERY_ROCKER_SWITCH = 0x8B,
    MCU_CMD_APP_VERSION = 0x8C,
    MCU_CMD_PROTO_VERSION = 0x8D,
};

#define MCU_FRAME_HEAD 0xFF
#define MCU_FRAME_LEN 6
// param1 of MCU_CMD_HARDWARE_TYPE for this keypad.
#define MCU_HW_TYPE_KEYPAD 0x0C
// param1 of MCU_CMD_KEY_LED that addresses every key light.
#define MCU_KEY_ALL 0xFF
// param1 of MCU_CMD_BUTTON_TONE.
#define MCU_TONE_ON 0
#define MCU_TONE_OFF 1
// param1 of MCU_CMD_FEATURES: the microcontroller wants MCU_CMD_COMMIT_LED after light changes.
#define MCU_FEATURE_COMMIT_LED 1

// Wire image: one byte per field, so its layout is its byte order.
struct McuFrame {
    uint8_t head;     // MCU_FRAME_HEAD
    uint8_t cmd;      // McuCmd
    uint8_t param1;
    uint8_t param2;
    uint8_t param3;
    uint8_t checksum; // (cmd + param1 + param2 + param3) mod 256; the head is not summed
};
static_assert(sizeof(McuFrame) == MCU_FRAME_LEN, "McuFrame is 6 bytes on the wire");
static_assert(offsetof(McuFrame, cmd) == 1, "McuFrame cmd at 1");
static_assert(offsetof(McuFrame, param1) == 2, "McuFrame param1 at 2");
static_assert(offsetof(McuFrame, param2) == 3, "McuFrame param2 at 3");
static_assert(offsetof(McuFrame, param3) == 4, "McuFrame param3 at 4");
static_assert(offsetof(McuFrame, checksum) == 5, "McuFrame checksum at 5");

// The sum of bytes 1..4.
uint8_t mcuFrameSum(const McuFrame *frame);
// Writes byte 5 from bytes 1..4 in place.
void setMcuFrameChecksum(McuFrame *frame);
// A frame with the head, the given fields and its checksum.
McuFrame makeMcuFrame(uint8_t cmd, uint8_t param1 = 0, uint8_t param2 = 0, uint8_t param3 = 0);
// Field by field from and to 6 wire bytes.
void mcuFrameFromBytes(const uint8_t bytes[MCU_FRAME_LEN], McuFrame *out);
void mcuFrameToBytes(const McuFrame *frame, uint8_t out[MCU_FRAME_LEN]);
