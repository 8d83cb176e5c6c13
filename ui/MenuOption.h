// The choices of the LCD menus' settings rows and choice pages (MenuOption), the serial baud choices,
// and the tables that turn a device-page choice into the value a device record stores. Stored
// devices and the display-event requests carry the values behind them: never renumber them.
#pragma once

#include <cstdint>

enum MenuOption : int32_t {
    OPT_LIST_DELETE = 10,
    OPT_LIST_INQUIRE = 11,
    OPT_LANGUAGE_CN = 12,
    OPT_LANGUAGE_EN = 13,
    OPT_TONE_ON = 14,
    OPT_TONE_OFF = 15,
    OPT_NET_DHCP = 16,
    OPT_NET_STATIC = 17,
    OPT_PROTO_ONVIF = 18,
    OPT_PROTO_VISCA_UDP = 19,
    OPT_PROTO_VISCA_TCP = 20,
    OPT_PROTO_VISCA_WEBSOCKET = 21,
    OPT_PROTO_SONY_VISCA_UDP = 22,
    OPT_ADDR_IP = 23,
    OPT_ADDR_DOMAIN = 24,
    OPT_PROTO_VISCA = 25,
    OPT_PROTO_PELCOD = 26,
    OPT_PROTO_PELCOP = 27,
    OPT_VISCA_RESPONSE_ENABLE = 28,
    OPT_VISCA_RESPONSE_DISABLE = 29,
    OPT_INVERT_TILT_ENABLE = 30,
    OPT_INVERT_TILT_DISABLE = 31,
    OPT_INVERT_PAN_ENABLE = 32,
    OPT_INVERT_PAN_DISABLE = 33,
    OPT_JOYSTICK_BUTTON_ENABLE = 34,
    OPT_JOYSTICK_BUTTON_DISABLE = 35,
};

// The baud-rate choices of the analog device page.
enum BaudOption : int32_t {
    BAUD_OPTION_1200 = 2,
    BAUD_OPTION_2400 = 3,
    BAUD_OPTION_4800 = 4,
    BAUD_OPTION_9600 = 5,
    BAUD_OPTION_19200 = 6,
    BAUD_OPTION_38400 = 7,
    BAUD_OPTION_115200 = 8,
};

struct MenuOptionValue {
    int32_t option;
    int32_t value;
};

// {MenuOption, DeviceProtocol}: 8 rows.
extern const MenuOptionValue PROTOCOL_OPTION_TABLE[];
extern const int PROTOCOL_OPTION_TABLE_ROWS;
// {BaudOption, baud}: 7 rows.
extern const MenuOptionValue BAUD_OPTION_TABLE[];
extern const int BAUD_OPTION_TABLE_ROWS;
// {MenuOption, domainType}: 2 rows.
extern const MenuOptionValue ADDRESS_TYPE_OPTION_TABLE[];
extern const int ADDRESS_TYPE_OPTION_TABLE_ROWS;

// The value of option in table, or fallback when no row has it.
int lookupMenuOption(const MenuOptionValue *table, int rows, int option, int fallback);
