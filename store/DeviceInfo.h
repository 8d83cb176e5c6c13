// One camera: the row of the device database, the current camera of the status and the device record of
// the web requests, where it crosses the socket as a fixed 376-byte little-endian image.
#pragma once

#include <cstddef>
#include <cstdint>

enum DeviceProtocol {
    PROTOCOL_ONVIF = 1,
    PROTOCOL_VISCA_UDP = 2,
    PROTOCOL_VISCA_TCP = 3,
    PROTOCOL_SONY_VISCA_UDP = 4,
    PROTOCOL_VISCA = 5, // serial
    PROTOCOL_PELCOD = 6,
    PROTOCOL_PELCOP = 7,
    PROTOCOL_VISCA_WEBSOCKET = 8,
};

enum DomainType {
    DOMAIN_TYPE_IP = 0,
    DOMAIN_TYPE_DOMAIN_NAME = 1,
};

enum EditDevType {
    EDIT_DEV_TYPE_NET = 0,
    EDIT_DEV_TYPE_ANALOG = 1,
};

// Shipped default control password of a new camera record. A setting rather than a literal in the
// record code, so an image can ship another value.
#ifndef DEFAULT_CAMERA_PASSWORD
#define DEFAULT_CAMERA_PASSWORD "qorvu"
#endif

struct DeviceInfo {
    int32_t id;
    int32_t channel;
    int32_t domainType;
    int32_t ctrlPort;
    int32_t rtspPort;
    int32_t address;
    int32_t baudrate;
    int32_t networkProtocol;
    int32_t analogProtocol;
    char ip[64];
    char ctrlUsername[32];
    char ctrlPassword[32];
    char rtspUsername[32];
    char rtspPassword[32];
    char rtspUrl[128];
    int32_t panSpeed;
    int32_t tiltSpeed;
    int32_t zoomSpeed;
    int32_t customNum;
    int32_t editDevType;

    // A fresh record: zeroed, then the default set-up.
    DeviceInfo();
};

static_assert(sizeof(DeviceInfo) == 376, "DeviceInfo image is 376 bytes");
static_assert(offsetof(DeviceInfo, channel) == 4, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, domainType) == 8, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, ctrlPort) == 12, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, rtspPort) == 16, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, address) == 20, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, baudrate) == 24, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, networkProtocol) == 28, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, analogProtocol) == 32, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, ip) == 36, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, ctrlUsername) == 100, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, ctrlPassword) == 132, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, rtspUsername) == 164, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, rtspPassword) == 196, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, rtspUrl) == 228, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, panSpeed) == 356, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, tiltSpeed) == 360, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, zoomSpeed) == 364, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, customNum) == 368, "DeviceInfo layout");
static_assert(offsetof(DeviceInfo, editDevType) == 372, "DeviceInfo layout");

// Applies the default set-up to an existing record in place (the LCD pages reset records with it):
// writes the defaults and keeps id, the three speeds, customNum and editDevType.
void setDefaultDeviceInfo(DeviceInfo *info);

// A zeroed record with the default set-up applied: what a fresh camera starts from.
DeviceInfo makeNewDeviceInfo();
