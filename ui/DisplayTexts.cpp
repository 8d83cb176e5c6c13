// The LCD's texts; see DisplayTexts.h. This file is compiled with -fexec-charset=GB2312: every
// string literal below reaches the binary as GB2312 (ASCII stays ASCII).
#include "ui/DisplayTexts.h"

#include "store/DeviceInfo.h"

namespace {

// Holds the display's wording as constant data, with an English and a Chinese string side by side,
// and turns numeric codes into entries of it. Camera command codes go through two tables, one of
// finished texts and one of printf formats, which share a linear search; a caller that gets NULL
// from one lookup can try the other, as no code is in both. Notices, entry prompts and page labels
// are named constants that callers use directly. Protocol numbers become padded names through two
// switches. Nothing here is allocated or changed at run time, so returned pointers stay valid and
// must not be freed.
struct CodeText {
    int code;
    DisplayText text;
};

// The code, not the position, identifies a row, so gaps such as 9 and 65 need no filler. English
// texts may repeat where the Chinese differ: codes 1 and 36 are both "UP", but the second is the
// gain going up. A text therefore cannot be mapped back to its code.
const CodeText STATUS_TEXTS[] = {
    {1, {"UP", "上"}},
    {2, {"DOWN", "下"}},
    {3, {"LEFT", "左"}},
    {4, {"RIGHT", "右"}},
    {5, {"LEFT UP", "左上"}},
    {6, {"LEFT DOWN", "左下"}},
    {7, {"RIGHT UP", "右上"}},
    {8, {"RIGHT DOWN", "右下"}},
    {10, {"HOME", "零点"}},
    {11, {"TELE", "变倍+"}},
    {12, {"WIDE", "变倍-"}},
    {13, {"NEAR", "近焦"}},
    {14, {"FAR", "远焦"}},
    {15, {"AUTO FOCUS", "自动聚焦"}},
    {16, {"MANUAL FOCUS", "手动聚焦"}},
    {17, {"ONE PUSH AUTO FOCUS", "一键自动聚焦"}},
    {18, {"AUTO FOCUS LOCK", nullptr}},
    {19, {"AUTO FOCUS UNLOCK", nullptr}},
    {20, {"R.GAIN+", "红增益+"}},
    {21, {"R.GAIN-", "红增益-"}},
    {22, {"B.GAIN+", "蓝增益+"}},
    {23, {"B.GAIN-", "蓝增益-"}},
    {24, {"INDOOR WHITE BALANCE", "室内白平衡"}},
    {25, {"OUTDOOR WHITE BALANCE", "室外白平衡"}},
    {26, {"ONE PUSH WHITE BALANCE", "一键式白平衡"}},
    {27, {"AUTO WHITE BALANCE", "自动白平衡"}},
    {28, {"MANUAL WHITE BALANCE", "手动白平衡"}},
    {29, {"ONE PUSH TRIGGER", "一键触发白平衡"}},
    {30, {"BACKLIGHT ON", "背光开"}},
    {31, {"BACKLIGHT OFF", "背光关"}},
    {32, {"OPEN", "光圈+"}},
    {33, {"CLOSE", "光圈-"}},
    {34, {"FAST", "快门速度+"}},
    {35, {"SLOW", "快门速度-"}},
    {36, {"UP", "增益+"}},
    {37, {"DOWN", "增益-"}},
    {38, {"AUTO EXPOSURE", "自动曝光"}},
    {39, {"MANUAL EXPOSURE", "手动曝光"}},
    {40, {"BRIGHTNESS PRIORITY", "亮度优先"}},
    {41, {"SHUTTER PRIORITY", "快门优先"}},
    {42, {"IRIS PRIORITY", "光圈优先"}},
    {43, {"EXPOSURE COMP ON", "曝光补偿开"}},
    {44, {"EXPOSURE COMP OFF", "曝光补偿关"}},
    {45, {"EXPOSURE COMP UP", "曝光补偿等级+"}},
    {46, {"EXPOSURE COMP DOWN", "曝光补偿等级-"}},
    {47, {"BRIGHT UP", "亮度+"}},
    {48, {"BRIGHT DOWN", "亮度-"}},
    {49, {"CAM MENU", "相机菜单"}},
    {50, {"CAM MENU ON", "相机菜单开"}},
    {51, {"CAM MENU OFF", "相机菜单关"}},
    {52, {"CAM MENU ENTER", "相机菜单确认"}},
    {53, {"CAM MENU BACK", "相机菜单返回"}},
    {54, {"CAM MENU LEFT", "相机菜单左"}},
    {55, {"CAM MENU RIGHT", "相机菜单右"}},
    {56, {"CAM MENU UP", "相机菜单上"}},
    {57, {"CAM MENU DOWN", "相机菜单下"}},
    {63, {"NEXT DEVICE", "下一个设备"}},
    {64, {"PREVIOUS DEVICE", "上一个设备"}},
    {66, {"B.GAIN", "蓝增益"}},
    {67, {"R.GAIN", "红增益"}},
    {68, {"PT SPEED", "水平垂直速度"}},
    {69, {"PAN SPEED", "水平速度"}},
    {70, {"TILT SPEED", "垂直速度"}},
    {71, {"ZOOM SPEED", "变倍速度"}},
    {72, {"PRESET SPEED", "预置位速度"}},
    {73, {"IRIS", "光圈"}},
    {74, {"SHUTTER", "快门"}},
    {75, {"GAIN", "增益"}},
    {76, {"SETUP/CAM MENU", "设置/摄像机菜单"}},
};

// Both languages of a row must take exactly one int, because the caller formats whichever it
// picked with the same argument. Code 58 with value 7 gives "PAN SPEED GRADE 07"; %02d pads to two
// digits but does not cut longer values, so 100 takes three.
const CodeText VALUE_FORMATS[] = {
    {58, {"PAN SPEED GRADE %02d", "水平速度等级 %02d"}},
    {59, {"TILT SPEED GRADE %02d", "垂直速度等级 %02d"}},
    {60, {"PAN TILT SPEED GRADE %02d", "水平垂直速度等级 %02d"}},
    {61, {"ZOOM SPEED GRADE %02d", "变倍速度等级 %02d"}},
    {62, {"PRESET SPEED GRADE %02d", "预置位速度等级 %02d"}},
    {81, {"CAM %d", nullptr}},
    {82, {"PRESET %01d", nullptr}},
};

// Returns the address of the text inside the table, not a copy. The first match wins, so a second
// row with the same code would never be found.
const DisplayText *findCode(const CodeText *table, int rows, int code)
{
    for (int i = 0; i < rows; i++) {
        if (table[i].code == code) {
            return &table[i].text;
        }
    }
    return nullptr;
}

} // namespace

const DisplayText *statusTextOf(int code)
{
    // The row count comes from the array itself, so a new row is found without touching this call.
    return findCode(STATUS_TEXTS, sizeof(STATUS_TEXTS) / sizeof(STATUS_TEXTS[0]), code);
}

const DisplayText *valueFormatOf(int code)
{
    // Kept apart from statusTextOf so that a caller knows whether the text still needs its value:
    // code 60 is found here and gives NULL there.
    return findCode(VALUE_FORMATS, sizeof(VALUE_FORMATS) / sizeof(VALUE_FORMATS[0]), code);
}

// A const object at namespace scope is private to its source file unless declared extern first.
// The extern lines in the header give these constants external linkage, so a new one needs its
// line there or other files will not link.
const DisplayText TEXT_PLEASE_RECONNECT = {"Please reconnect the device", "请重新连接设备"};
const DisplayText TEXT_DEV_DELETED = {"Dev has been deleted", "此设备已被删除"};
const DisplayText TEXT_SEARCHING = {"Searching", "正在搜索"};
const DisplayText TEXT_PLEASE_WAIT = {"Please wait a moment...", "请稍等片刻..."};
const DisplayText TEXT_SEARCH_FAILED = {"Search failed", "搜索失败"};
const DisplayText TEXT_CMD_NOT_SUPPORTED = {"Cam doesn't support this cmd", "摄像机不支持此命令"};
const DisplayText TEXT_RESULT_TIMEOUT = {"Timeout waiting for cam resp.", "等待摄相机响应超时"};
const DisplayText TEXT_RESULT_NOT_SUPPORT = {"Not Support", "不支持此命令"};
const DisplayText TEXT_RESULT_FAILURE = {"Control Failure", "控制失败"};
const DisplayText TEXT_RECORDING_PATTERN = {"RECORDING PATTERN", "正在记录扫描"};
const DisplayText TEXT_CALL_PATTERN = {"CALL PATTERN", "调扫描"};
// Position carries the meaning in this array and the next two: inserting an entry in the middle
// would shift the names behind it. The sizes are repeated in the header and must match.
const char *const MATRIX_MODE_TEXTS[3] = {"NORMAL", "MATRIX", "BASIC"};
const char *const DISABLED_TEXTS[5] = {"TILT IS DISABLED", "PAN IS DISABLED", "JOYSTICK ZOOM IS DISABLED",
                                       "KNOB ZOOM IS DISABLED", "FOCUS IS DISABLED"};
// Indexed by state, then formatted with the button number: state 1 of button 2 reads "CUSTOM 2 IS
// ON".
const char *const CUSTOM_BUTTON_FORMATS[3] = {"CUSTOM %d IS OFF", "CUSTOM %d IS ON", "CUSTOM %d IS RUNNING"};

const DisplayText TEXT_NET_CONFIGURING = {"Configuring", "配置中"};
const DisplayText TEXT_NET_SETUP_FAILED = {"Setup failed", "配置失败"};
const DisplayText TEXT_NET_UNAVAILABLE = {"Unavailable", "网线未连接"};
const DisplayText TEXT_CONNECT_AUTH_FAIL = {"Username/Password is wrong", "用户名/密码错误"};
const DisplayText TEXT_CONNECT_TIMEOUT = {"Connection timeout", "连接超时"};
// The one notice here without a Chinese text; code that reads cn directly has to allow for NULL.
const DisplayText TEXT_CONNECT_UNAUTHORIZED = {"401", nullptr};
const DisplayText TEXT_CONNECT_CONNECTING = {"Connecting", "连接中"};
const DisplayText TEXT_CONNECT_FAILED = {"Connection failed", "连接失败"};

const DisplayText TEXT_RESTARTING = {"Completed setup.Restarting", "设置成功.正在重启"};
const DisplayText TEXT_COMPLETED_SETUP = {"Completed setup", "设置成功"};
const DisplayText TEXT_INPUT_ILLEGAL = {"Input is illegal", "输入不合法"};
const DisplayText TEXT_MASK_ILLEGAL = {"Mask is illegal", "子网掩码不合法"};
const DisplayText TEXT_SUCCESSFULLY = {"Successfully", "成功"};
const DisplayText TEXT_FAILED = {"Failed", "失败"};
const DisplayText TEXT_DEVICE_NOT_SAVED = {"Device not saved", "未保存设备"};
const DisplayText TEXT_CAMERA_ID_EXISTS = {"Camera id already exists", "摄像机编号已存在"};
const DisplayText TEXT_NO_THIS_CAMERA_ID = {"No this camera id", "没有此摄像机编号 "};
const DisplayText TEXT_NO_DEVICE_FOUND = {"No device found", "没有搜索到设备"};
// One sentence in two halves: 18 and 29 characters make 47, more than the 40 columns of the widest
// panel. Both halves have to be shown for the notice to make sense.
const DisplayText TEXT_NO_VALID_DEVICE_1 = {"No device saved or", "未保存设备或者"};
const DisplayText TEXT_NO_VALID_DEVICE_2 = {"device parameters are invalid", "设备参数不合法"};

// Each column in these prompts is 7 plus the bytes in front of the "-", so the first digit
// replaces the dash. "Cam ID:" is 7 bytes and gives 14. A Chinese character counts as two bytes:
// "设置预置位:" is 5 x 2 + 1 = 11 and gives 18. Whoever rewords a prompt must recompute its column.
const EntryPrompt ENTRY_CAM_ID = {"Cam ID:-", 14, "Cam ID:-", 14};
const EntryPrompt ENTRY_SET_PRESET = {"Set Preset:-", 18, "设置预置位:-", 18};
const EntryPrompt ENTRY_GOTO_PRESET = {"Goto Preset:-", 19, "调用预置位:-", 18};
const EntryPrompt ENTRY_DELETE_PRESET = {"Delete Preset:-", 21, "删除预置位:-", 18};
const EntryPrompt ENTRY_SET_TOUR_NETWORK = {"Set Tour:-", 16, "设巡航:-", 14};
// The range in the text counts as well: "Set Tour(1-6):" is 14 bytes, so the digits begin at 21
// instead of the 16 of the prompt without a range.
const EntryPrompt ENTRY_SET_TOUR_ANALOG = {"Set Tour(1-6):-", 21, "设巡航(1-6):-", 19};
const EntryPrompt ENTRY_CALL_TOUR_NETWORK = {"Call Tour:-", 17, "调巡航:-", 14};
const EntryPrompt ENTRY_CALL_TOUR_ANALOG = {"Call Tour(1-6):-", 22, "调巡航(1-6):-", 19};
const EntryPrompt ENTRY_SET_PATTERN = {"Set Pattern(1-4):-", 24, "设扫描(1-4):-", 19};
const EntryPrompt ENTRY_CALL_PATTERN = {"Call Pattern(1-4):-", 25, "调扫描(1-4):-", 19};
const EntryPrompt ENTRY_TOUR_ADD_PRESET = {"Add Preset:-", 18, "添加预置点:-", 18};
const EntryPrompt ENTRY_TOUR_STAY_TIME_ANALOG = {"Stay Time(1-255):-", 24, "停留时间(1-255):-", 23};
const EntryPrompt ENTRY_TOUR_SPEED_NETWORK = {"Speed(1-100):-", 20, "速度(1-100):-", 19};
const EntryPrompt ENTRY_TOUR_SPEED_ANALOG = {"Speed(0-127):-", 20, "速度(0-127):-", 19};
// No column is stored because the length depends on the limits: with 5 and 60 the part before the
// dash is 16 bytes, with 10 and 300 it is 18.
const DisplayText ENTRY_TOUR_STAY_TIME_NETWORK_FORMAT = {"Stay Time(%d-%d):-", "停留时间(%d-%d):-"};

// Padded so that the values line up: the English labels are 14 bytes each, the Chinese ones 11 in
// GB2312.
const DisplayText CONTROL_LABELS[9] = {
    {"Native IP   : ", "本机IP   : "},   {"Camera      : ", "摄像机   : "}, {"Network I/F : ", "网络接口 : "},
    {"IP/DOMAIN   : ", "IP/域名  : "},   {"Target Port : ", "目标端口 : "}, {"Analog I/F  : ", "模拟接口 : "},
    {"Baudrate    : ", "波特率   : "},   {"Address     : ", "地址码   : "}, {"Active I/F  : ", "活跃接口 : "},
};
// The three interface names have equal length per language, 7 bytes in English and 4 in Chinese,
// so drawing one over another leaves no old characters behind.
const DisplayText TEXT_INTERFACE_NETWORK = {"Network", "网络"};
const DisplayText TEXT_INTERFACE_ANALOG = {"Analog ", "模拟"};
const DisplayText TEXT_INTERFACE_UNKNOWN = {"Unknow ", "未知"};
const DisplayText TEXT_LONG_PRESS_ANALOG = {"LONG PRESS TO ENABLE ANALOG I/F", "长按使能模拟接口"};
const DisplayText TEXT_LONG_PRESS_NETWORK = {"LONG PRESS TO ENABLE NETWORK I/F", "长按使能网络接口"};

// The names are padded to 15 characters, the length of "SONY VISCA(UDP)", so a shorter name fully
// covers a longer one drawn before it. A new name should keep that length.
const char *networkProtocolName(int protocol)
{
    switch (protocol) {
    case PROTOCOL_ONVIF:
        return "ONVIF          ";
    case PROTOCOL_VISCA_UDP:
        return "VISCA(UDP)     ";
    case PROTOCOL_VISCA_TCP:
        return "VISCA(TCP)     ";
    case PROTOCOL_SONY_VISCA_UDP:
        return "SONY VISCA(UDP)";
    case PROTOCOL_VISCA_WEBSOCKET:
        return "VISCA WEBSOCKET";
    default:
        return "Unknow         ";
    }
}

// Same padding idea with a width of 7, set by "PELCO-D". Numbers outside the three cases, network
// protocols included, get the default text.
const char *analogProtocolName(int protocol)
{
    switch (protocol) {
    case PROTOCOL_PELCOD:
        return "PELCO-D";
    case PROTOCOL_PELCOP:
        return "PELCO-P";
    case PROTOCOL_VISCA:
        return "VISCA  ";
    default:
        return "Unknow ";
    }
}
