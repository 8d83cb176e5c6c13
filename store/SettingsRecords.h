// Records of the persistent settings as they travel between the settings files, the status, the
// network manager, the menus and the web requests.
#pragma once

#include <cstddef>
#include <cstdint>

enum NetworkType { NETWORK_TYPE_DHCP = 0, NETWORK_TYPE_STATIC = 1 };
enum SoundCode { SOUND_ON = 0, SOUND_OFF = 1 };
enum LanguageCode { LANGUAGE_CHINESE = 0, LANGUAGE_ENGLISH = 1 };
enum ActiveInterface { ACTIVE_INTERFACE_ANALOG = 0, ACTIVE_INTERFACE_NETWORK = 1 };

struct NetworkInfo {
    int32_t type;
    char ip[16];
    char mask[16];
    char gateway[16];
    char dns1[16];
    char dns2[16];
    char mac[18];
};
static_assert(sizeof(NetworkInfo) == 104, "NetworkInfo is 104 bytes");
static_assert(offsetof(NetworkInfo, ip) == 4, "NetworkInfo layout");
static_assert(offsetof(NetworkInfo, mask) == 20, "NetworkInfo layout");
static_assert(offsetof(NetworkInfo, gateway) == 36, "NetworkInfo layout");
static_assert(offsetof(NetworkInfo, dns1) == 52, "NetworkInfo layout");
static_assert(offsetof(NetworkInfo, dns2) == 68, "NetworkInfo layout");
static_assert(offsetof(NetworkInfo, mac) == 84, "NetworkInfo layout");

struct DisableFunc {
    int32_t disableTilt;
    int32_t disablePan;
    int32_t disablejoystickZoom;
    int32_t disableknobZoom;
    int32_t disableFocus;
};
// Crosses the local sockets as a 20-byte little-endian image.
static_assert(sizeof(DisableFunc) == 20, "DisableFunc is 20 bytes");
static_assert(offsetof(DisableFunc, disableTilt) == 0, "DisableFunc layout");
static_assert(offsetof(DisableFunc, disablePan) == 4, "DisableFunc layout");
static_assert(offsetof(DisableFunc, disablejoystickZoom) == 8, "DisableFunc layout");
static_assert(offsetof(DisableFunc, disableknobZoom) == 12, "DisableFunc layout");
static_assert(offsetof(DisableFunc, disableFocus) == 16, "DisableFunc layout");

struct SysSetting {
    int32_t panSpeedGrade;    // 1..24
    int32_t tiltSpeedGrade;   // 1..20
    int32_t zoomSpeedGrade;   // 1..7
    int32_t focusSpeedGrade;  // 1..7
    int32_t presetSpeedGrade; // 1..24
    int32_t sound;
    int32_t language;
    int32_t activeInterface;
    bool viscaResponse;
    bool invertTilt;
    bool invertPan;
    bool joystickbuttom;
    // Laid out exactly like a DisableFunc.
    int32_t disableTilt;
    int32_t disablePan;
    int32_t disablejoystickZoom;
    int32_t disableknobZoom;
    int32_t disableFocus;
};
static_assert(sizeof(SysSetting) == 56, "SysSetting is 56 bytes");
static_assert(offsetof(SysSetting, tiltSpeedGrade) == 4, "SysSetting layout");
static_assert(offsetof(SysSetting, zoomSpeedGrade) == 8, "SysSetting layout");
static_assert(offsetof(SysSetting, focusSpeedGrade) == 12, "SysSetting layout");
static_assert(offsetof(SysSetting, presetSpeedGrade) == 16, "SysSetting layout");
static_assert(offsetof(SysSetting, sound) == 20, "SysSetting layout");
static_assert(offsetof(SysSetting, language) == 24, "SysSetting layout");
static_assert(offsetof(SysSetting, activeInterface) == 28, "SysSetting layout");
static_assert(offsetof(SysSetting, viscaResponse) == 32 && sizeof(bool) == 1, "SysSetting flags are bytes from 32");
static_assert(offsetof(SysSetting, invertTilt) == 33, "SysSetting layout");
static_assert(offsetof(SysSetting, invertPan) == 34, "SysSetting layout");
static_assert(offsetof(SysSetting, joystickbuttom) == 35, "SysSetting layout");
static_assert(offsetof(SysSetting, disableTilt) == 36, "disable switches follow the four flags");
// The five switches of SysSetting are a DisableFunc image, tilt first.
static_assert(offsetof(SysSetting, disablePan) - offsetof(SysSetting, disableTilt) == offsetof(DisableFunc, disablePan),
              "SysSetting switches laid out like DisableFunc");
static_assert(offsetof(SysSetting, disablejoystickZoom) - offsetof(SysSetting, disableTilt) ==
                  offsetof(DisableFunc, disablejoystickZoom),
              "SysSetting switches laid out like DisableFunc");
static_assert(offsetof(SysSetting, disableknobZoom) - offsetof(SysSetting, disableTilt) ==
                  offsetof(DisableFunc, disableknobZoom),
              "SysSetting switches laid out like DisableFunc");
static_assert(offsetof(SysSetting, disableFocus) - offsetof(SysSetting, disableTilt) == offsetof(DisableFunc, disableFocus),
              "SysSetting switches laid out like DisableFunc");

struct SysVersion {
    char version[32];
    char hardwareVersion[32];
    char webVersion[32];
    char serialnumber[64];
};
static_assert(sizeof(SysVersion) == 160, "SysVersion is 160 bytes");
static_assert(offsetof(SysVersion, hardwareVersion) == 32, "SysVersion layout");
static_assert(offsetof(SysVersion, webVersion) == 64, "SysVersion layout");
static_assert(offsetof(SysVersion, serialnumber) == 96, "SysVersion layout");

// One web account of web.xml. The password field carries a login's or a change's plain password into
// the web-user functions; what they hand back never holds a stored password or hash.
struct UserRecord {
    int32_t id;
    char username[32];
    char password[32];
    char permission[32]; // "admin" or "guest"
};
static_assert(sizeof(UserRecord) == 100, "UserRecord is 100 bytes");
static_assert(offsetof(UserRecord, username) == 4, "UserRecord layout");
static_assert(offsetof(UserRecord, password) == 36, "UserRecord layout");
static_assert(offsetof(UserRecord, permission) == 68, "UserRecord layout");
