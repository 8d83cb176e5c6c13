// One custom button and its commands, as read from custom_button.xml and run by the controller. The
// button record crosses the web-request socket unchanged inside the custom-button payload, so its field
// order and widths are fixed (little-endian, no padding).
#pragma once

#include <cstddef>
#include <cstdint>

#define CUSTOM_BUTTON_MAX 32
#define CUSTOM_COMMAND_MAX 10
#define CUSTOM_HEX_BYTES_MAX 256
#define CUSTOM_STRING_BYTES_MAX 512

struct CustomCommand {
    int32_t group;
    int32_t camid;
    int32_t preset;
    int32_t enable;
    int32_t byte;  // the command's length: 1..256 for "hex", 1..512 for "string"
    int32_t delay; // seconds to wait after the command
    int32_t port;  // 1..65534
    char ip[64];
    char commandType[64]; // "hex" or "string"
    char toggleValue[64]; // "on" or "off"
    char command[512];    // "hex": the raw bytes; "string": a terminated text
};
static_assert(sizeof(CustomCommand) == 732, "CustomCommand is 732 bytes");
static_assert(offsetof(CustomCommand, ip) == 28, "CustomCommand layout");
static_assert(offsetof(CustomCommand, commandType) == 92, "CustomCommand layout");
static_assert(offsetof(CustomCommand, toggleValue) == 156, "CustomCommand layout");
static_assert(offsetof(CustomCommand, command) == 220, "CustomCommand layout");

struct CustomButton {
    int32_t totalButton;  // the file's number of buttons in use, 1..32
    int32_t port;         // 1..65534
    int32_t baudrate;     // serial speed of "uart" buttons
    int32_t totalCommand; // 0..10
    char type[64];        // "http", "supprehttp", "tcp", "udp" or "uart"
    char enableToggle[64]; // "enable" or "disable"
    char ip[64];
    char username[32];
    char password[32];
    uint8_t reserved[128];
    CustomCommand commandContent[CUSTOM_COMMAND_MAX];
};
static_assert(sizeof(CustomButton) == 7720, "CustomButton is 7720 bytes");
static_assert(offsetof(CustomButton, type) == 16, "CustomButton layout");
static_assert(offsetof(CustomButton, enableToggle) == 80, "CustomButton layout");
static_assert(offsetof(CustomButton, ip) == 144, "CustomButton layout");
static_assert(offsetof(CustomButton, username) == 208, "CustomButton layout");
static_assert(offsetof(CustomButton, password) == 240, "CustomButton layout");
static_assert(offsetof(CustomButton, reserved) == 272, "CustomButton layout");
static_assert(offsetof(CustomButton, commandContent) == 400, "CustomButton layout");
