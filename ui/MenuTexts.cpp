// The settings menu's texts; see MenuTexts.h. Compiled with -fexec-charset=GB2312.
#include "ui/MenuTexts.h"

#include "ui/MenuOption.h"

// Holds the bilingual labels, values and formats of the settings pages, each pair with English
// first and Chinese second. Apart from one lookup from option to value text it is constant data.
// The padding inside the strings is layout: it lines up columns and lets one value cover another.
const DisplayText TEXT_SETTINGS_TITLE = {"Keyboard Settings", "键盘设置"};

// Labels ending in a colon are followed by a value and padded to one width, 30 characters in
// English and 29 GB2312 bytes in Chinese. A changed label must keep that width or its value no
// longer lines up.
const DisplayText SETTINGS_ITEMS[12] = {
    {"        1.Add Network Device", "           1.添加网络设备"},
    {"        2.Add Analog Device", "           2.添加模拟设备"},
    {"        3.Device List       : ", "           3.设备列表      : "},
    {"        4.Network Connection: ", "           4.网络属性      : "},
    {"        5.Language          : ", "           5.本机语言      : "},
    {"        6.Button Tone       : ", "           6.按键音        : "},
    {"        7.Restore Factory", "           7.恢复出厂"},
    {"        8.System Info", "           8.系统信息"},
    {"        9.VISCA Response    : ", "           9.VISCA等待回码 : "},
    {"        10.Invert Tilt      : ", "           10.反转Tilt     : "},
    {"        11.Invert Pan       : ", "           11.反转Pan      : "},
    {"        12.Joystick Button  : ", "           12.摇杆按钮     : "},
};

namespace {

struct OptionText {
    int option;
    DisplayText text;
};

// The trailing space makes this as long as "Disable", so either word drawn in the same place
// covers the other completely.
constexpr DisplayText TEXT_ENABLE = {"Enable ", "开"};
constexpr DisplayText TEXT_DISABLE = {"Disable", "关"};

// The two values of a setting have equal length within a language, for the same reason. "EN  " has
// four characters because the two Chinese characters of the other choice take four bytes.
const OptionText SETTINGS_VALUES[] = {
    {OPT_LIST_INQUIRE, {"Inquire", "查询"}},
    {OPT_LIST_DELETE, {"Delete ", "删除"}},
    {OPT_NET_DHCP, {"DHCP  ", "动态"}},
    {OPT_NET_STATIC, {"Static", "静态"}},
    // The language is named in its own script whatever the display language.
    {OPT_LANGUAGE_CN, {"中文", "中文"}},
    {OPT_LANGUAGE_EN, {"EN  ", "EN  "}},
    {OPT_TONE_ON, {"On ", "开"}},
    {OPT_TONE_OFF, {"Off", "关"}},
    {OPT_VISCA_RESPONSE_ENABLE, TEXT_ENABLE},
    {OPT_VISCA_RESPONSE_DISABLE, TEXT_DISABLE},
    {OPT_INVERT_TILT_ENABLE, TEXT_ENABLE},
    {OPT_INVERT_TILT_DISABLE, TEXT_DISABLE},
    {OPT_INVERT_PAN_ENABLE, TEXT_ENABLE},
    {OPT_INVERT_PAN_DISABLE, TEXT_DISABLE},
    {OPT_JOYSTICK_BUTTON_ENABLE, TEXT_ENABLE},
    {OPT_JOYSTICK_BUTTON_DISABLE, TEXT_DISABLE},
};

} // namespace

// The pointer refers to the constant table, so it stays valid and must not be freed. Options
// without a row, such as OPT_PROTO_ONVIF, give nullptr, which callers have to test for.
const DisplayText *settingsValueText(int option)
{
    for (const OptionText &row : SETTINGS_VALUES) {
        if (row.option == option) {
            return &row.text;
        }
    }
    return nullptr;
}

const DisplayText TEXT_CONFIRM_DHCP = {"DHCP?This will restart!", "动态?确定将重启"};
const DisplayText TEXT_CONFIRM_RESTORE = {"Restore factory?", "恢复出厂设置?"};

const DisplayText TEXT_SYSTEM_INFO_TITLE = {"System Info", "系统信息"};
// Both languages of a row need the same conversions in the same order, since the arguments do not
// depend on the language.
const DisplayText SYSTEM_INFO_FORMATS[6] = {
    {"    Software Version :%s%s", "        软件版本 :%s%s"},
    {"    Hardware Version :%s", "        硬件版本 :%s"},
    {"    Web Version      :%s", "        网页版本 :%s"},
    {"    Sub Netmask      :%s", "        子网掩码 :%s"},
    {"    Gateway          :%s", "        网关     :%s"},
    {"    Mac:             :%s", "        Mac:     :%s"},
};

const DisplayText TEXT_STATIC_TITLE = {"Static", "静态"};
// The three labels take 19 bytes in either language, so the address fields after them start in one
// column.
const DisplayText TEXT_STATIC_IP_LABEL = {"        IP       : ", "        IP       : "};
const DisplayText TEXT_STATIC_MASK_LABEL = {"        Mask     : ", "        子网掩码 : "};
const DisplayText TEXT_STATIC_GATEWAY_LABEL = {"        Gateway  : ", "        网关     : "};
// Matches the cells MenuInputEditor draws into: groups start at offsets 0, 4, 8 and 12, and the
// first cursor is at offset 2. The editor never draws the dots, so they must come from here.
const char *const IPV4_TEMPLATE = "  -.   .   .   ";
