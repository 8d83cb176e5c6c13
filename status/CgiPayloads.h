// Payload records of the web-request socket, shared by the controller and the CGI programs. They are
// conversions of the store's records, not copies: 32-byte text fields, hardware before software,
// sound and language as 0 and 1, the invert flags negated on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/CgiMsg.h"
#include "status/SysStatus.h"
#include "store/CustomButton.h"
#include "store/DeviceInfo.h"
#include "store/SettingsRecords.h"

// The largest request the controller reads holds this many camera records.
#define CGI_DEVICES_PER_REQUEST 108

struct CgiNetworkInfo {
    int32_t networkType; // NETWORK_TYPE_DHCP 0, any other value static
    char ip[32];
    char mask[32];
    char gateway[32];
    char dns1[32];
    char dns2[32];
    char mac[32];
};
static_assert(sizeof(CgiNetworkInfo) == 196, "CgiNetworkInfo is 196 bytes");
static_assert(offsetof(CgiNetworkInfo, ip) == 4, "CgiNetworkInfo layout");
static_assert(offsetof(CgiNetworkInfo, dns2) == 132, "CgiNetworkInfo layout");
static_assert(offsetof(CgiNetworkInfo, mac) == 164, "CgiNetworkInfo layout");

struct CgiVersionInfo {
    char hardware[32];
    char software[32];
    char web[32];
    char serialnumber[64];
};
static_assert(sizeof(CgiVersionInfo) == 160, "CgiVersionInfo is 160 bytes");
static_assert(offsetof(CgiVersionInfo, serialnumber) == 96, "CgiVersionInfo layout");

struct CgiSettingInfo {
    int32_t panSpeedGrade;
    int32_t tiltSpeedGrade;
    int32_t zoomSpeedGrade;
    int32_t focusSpeedGrade;
    int32_t presetSpeedGrade;
    int32_t sound;    // SOUND_ON 0, SOUND_OFF 1
    int32_t language; // LANGUAGE_CHINESE 0, LANGUAGE_ENGLISH 1
};
static_assert(sizeof(CgiSettingInfo) == 28, "CgiSettingInfo is 28 bytes");

struct CgiSystemInfo {
    int32_t oemMac; // requests: non-zero also writes the factory copy of mac.xml
    CgiNetworkInfo networkInfo;
    CgiVersionInfo versionInfo;
    CgiSettingInfo settingInfo;
};
static_assert(sizeof(CgiSystemInfo) == 388, "CgiSystemInfo is 388 bytes");
static_assert(offsetof(CgiSystemInfo, networkInfo) == 4, "CgiSystemInfo layout");
static_assert(offsetof(CgiSystemInfo, versionInfo) == 200, "CgiSystemInfo layout");
static_assert(offsetof(CgiSystemInfo, settingInfo) == 360, "CgiSystemInfo layout");

struct CgiLoginInfo {
    UserRecord user;
    char edition[64];
};
static_assert(sizeof(CgiLoginInfo) == 164, "CgiLoginInfo is 164 bytes");
static_assert(offsetof(CgiLoginInfo, edition) == 100, "CgiLoginInfo layout");

#define CGI_LOGIN_EDITION "video conf extension"

struct CgiPresetInfo {
    int32_t group;
    int32_t camid;
    int32_t preset;
    int32_t presetspeed;
};
static_assert(sizeof(CgiPresetInfo) == 16, "CgiPresetInfo is 16 bytes");

// The web page a CGI_MSG_SET_WEB_PAGE request says is shown.
enum CgiWebPage {
    WEB_PAGE_DEVICES = 1,
    WEB_PAGE_CONTROL = 2,
    WEB_PAGE_MATRIX_MODE = 3,
    WEB_PAGE_KEYBOARD_SETTING = 4,
    WEB_PAGE_CUSTOM = 5,
    WEB_PAGE_SEARCH = 6,
};

// What the controller answers in place of a stored camera or custom-button password: the devices
// need the password, the pages never see it. A save that carries this text keeps the stored password.
#define CGI_PASSWORD_MASK "********"

// A non-empty password field of width bytes replaced by the mask (an empty one stays empty).
inline void maskCgiPassword(char *field, size_t width)
{
    if (field != nullptr && width > sizeof(CGI_PASSWORD_MASK) && field[0] != '\0') {
        memset(field, 0, width);
        memcpy(field, CGI_PASSWORD_MASK, sizeof(CGI_PASSWORD_MASK));
    }
}

// True when the field of width bytes holds exactly the mask.
inline bool isCgiPasswordMask(const char *field, size_t width)
{
    return field != nullptr && width > sizeof(CGI_PASSWORD_MASK) &&
           memcmp(field, CGI_PASSWORD_MASK, sizeof(CGI_PASSWORD_MASK)) == 0;
}

struct CgiInvertInfo {
    int32_t invertTilt; // the negation of the stored setting
    int32_t invertPan;
};
static_assert(sizeof(CgiInvertInfo) == 8, "CgiInvertInfo is 8 bytes");

struct CgiJoystickValue {
    char value[6]; // decimal text
};
static_assert(sizeof(CgiJoystickValue) == 6, "CgiJoystickValue is 6 bytes");

struct CgiServerUpgradeInfo {
    char serverIp[16];
    char upgradeFileName[64];
};
static_assert(sizeof(CgiServerUpgradeInfo) == 80, "CgiServerUpgradeInfo is 80 bytes");
static_assert(offsetof(CgiServerUpgradeInfo, upgradeFileName) == 16, "CgiServerUpgradeInfo layout");

struct CgiCustomButtonInfo {
    int32_t item; // button number, 1..32
    CustomButton button;
};
static_assert(sizeof(CgiCustomButtonInfo) == 7724, "CgiCustomButtonInfo is 7724 bytes");
static_assert(offsetof(CgiCustomButtonInfo, button) == 4, "CgiCustomButtonInfo layout");

static_assert(sizeof(DeviceInfo) == 376, "DeviceInfo travels as a 376-byte image");
static_assert(sizeof(DisableFunc) == 20, "DisableFunc travels as a 20-byte image");
static_assert(CGI_MSG_HEADER_LEN + CGI_DEVICES_PER_REQUEST * sizeof(DeviceInfo) <= 40960,
              "a device request fits the server's receive buffer");
