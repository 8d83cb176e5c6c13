// The device pages' texts; see DevicePageTexts.h. Compiled with -fexec-charset=GB2312.
#include "ui/DevicePageTexts.h"

#include "store/DeviceInfo.h"
#include "ui/MenuOption.h"

// Holds the fixed strings of the device pages and turns option or protocol numbers into names.
// Titles and labels are language pairs, while most value names are found by textOf in one table
// per choice. Each lookup has a fallback, so any number yields a text, and that fallback is the
// only source of ONVIF, PELCO-P, 9600 and ip. The returned pointers are to literals that live as
// long as the program, so callers must not free them.
const DisplayText TEXT_NETWORK_DEVICE_TITLE = {"Network Device", "网络设备"};
const DisplayText TEXT_ANALOG_DEVICE_TITLE = {"Analog Device", "模拟设备"};
const DisplayText TEXT_DEVICE_LIST_TITLE = {"Device List", "设备列表"};
const DisplayText TEXT_DELETE_DEVICE_TITLE = {"Delete Device", "删除设备"};
const DisplayText TEXT_CONFIRM_DELETE = {"Confirm delete?", "确认删除?"};
const DisplayText TEXT_CANNOT_DELETE_CAMERA = {"Can't delete camera 1-7", "不能删除摄像机1-7"};

// The width of a label fixes where its value starts. English labels are 20 bytes, so the value
// goes to column 21; Chinese ones are 19, such as 10 blanks, 6 bytes of GB2312 and 3 more, giving
// column 20. The Chinese IP label is 20 bytes, so its value stays at 21.
const DisplayText LABEL_CAMERA = {"         Camera   : ", "          摄像机 : "};
const DisplayText LABEL_PROTOCOL = {"         Protocol : ", "          协议   : "};
const DisplayText LABEL_IP = {"         IP       : ", "          IP      : "};
const DisplayText LABEL_PORT = {"         Port     : ", "          端口   : "};
const DisplayText LABEL_USERNAME = {"         Username : ", "          用户名 : "};
const DisplayText LABEL_PASSWORD = {"         Password : ", "          密码   : "};
const DisplayText LABEL_ADDRESS = {"         Address  : ", "          地址码 : "};
const DisplayText LABEL_BAUDRATE = {"         Baudrate : ", "          波特率 : "};

namespace {

struct ValueText {
    int value;
    const char *text;
};

// Scans from the top, so the first row with the value wins; other is returned when no row matches.
const char *textOf(const ValueText *table, int rows, int value, const char *other)
{
    for (int i = 0; i < rows; i++) {
        if (table[i].value == value) {
            return table[i].text;
        }
    }
    return other;
}

// Works on real arrays only; on a pointer parameter, such as table in textOf, it would give a
// wrong count.
#define ROWS_OF(table) static_cast<int>(sizeof(table) / sizeof((table)[0]))

// The trailing blanks overwrite the rest of a longer name when the choice changes. The 15-byte
// WEBSOCKET text is enough, since the 16th byte of the others is a blank.
const ValueText NET_PROTOCOL_OPTIONS[] = {
    {OPT_PROTO_VISCA_UDP, "VISCA(UDP)      "},
    {OPT_PROTO_VISCA_TCP, "VISCA(TCP)      "},
    {OPT_PROTO_SONY_VISCA_UDP, "SONY VISCA(UDP) "},
    {OPT_PROTO_VISCA_WEBSOCKET, "VISCA WEBSOCKET"},
};

const ValueText ANALOG_PROTOCOL_OPTIONS[] = {
    {OPT_PROTO_VISCA, "VISCA  "},
    {OPT_PROTO_PELCOD, "PELCO-D"},
};

const ValueText BAUD_OPTIONS[] = {
    {BAUD_OPTION_1200, "1200  "},  {BAUD_OPTION_2400, "2400  "},  {BAUD_OPTION_4800, "4800  "},
    {BAUD_OPTION_19200, "19200 "}, {BAUD_OPTION_38400, "38400 "}, {BAUD_OPTION_115200, "115200"},
};

const ValueText LIST_NETWORK_PROTOCOLS[] = {
    {PROTOCOL_VISCA_UDP, "VISCA(UDP)     "},
    {PROTOCOL_VISCA_TCP, "VISCA(TCP)     "},
    {PROTOCOL_SONY_VISCA_UDP, "SONY VISCA(UDP)"},
    {PROTOCOL_VISCA_WEBSOCKET, "VISCA WEBSOCKET"},
};

const ValueText LIST_ANALOG_PROTOCOLS[] = {
    {PROTOCOL_VISCA, "VISCA  "},
    {PROTOCOL_PELCOD, "PELCO-D"},
};

} // namespace

const char *netProtocolOptionText(int option)
{
    return textOf(NET_PROTOCOL_OPTIONS, ROWS_OF(NET_PROTOCOL_OPTIONS), option, "ONVIF           ");
}

const char *analogProtocolOptionText(int option)
{
    return textOf(ANALOG_PROTOCOL_OPTIONS, ROWS_OF(ANALOG_PROTOCOL_OPTIONS), option, "PELCO-P");
}

const char *baudOptionText(int option)
{
    return textOf(BAUD_OPTIONS, ROWS_OF(BAUD_OPTIONS), option, "9600  ");
}

const char *addressTypeOptionText(int option)
{
    return option == OPT_ADDR_DOMAIN ? "domain name    " : "ip             ";
}

const char *listNetworkProtocolText(int protocol)
{
    return textOf(LIST_NETWORK_PROTOCOLS, ROWS_OF(LIST_NETWORK_PROTOCOLS), protocol, "ONVIF          ");
}

const char *listAnalogProtocolText(int protocol)
{
    return textOf(LIST_ANALOG_PROTOCOLS, ROWS_OF(LIST_ANALOG_PROTOCOLS), protocol, "PELCO-P");
}
