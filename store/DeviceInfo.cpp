// Default set-up of a camera record; see DeviceInfo.h.
#include "store/DeviceInfo.h"

#include <cstring>

#include "common/Utils.h"

DeviceInfo::DeviceInfo()
{
    // A fresh object has no previous values to keep: zero it so id, speeds and customNum start at 0.
    memset(static_cast<void *>(this), 0, sizeof(*this));
    setDefaultDeviceInfo(this);
}

void setDefaultDeviceInfo(DeviceInfo *info)
{
    if (info == nullptr) {
        return;
    }
    info->channel = 1;
    info->domainType = DOMAIN_TYPE_IP;
    info->ctrlPort = 1259;
    info->rtspPort = 554;
    info->address = 1;
    info->baudrate = 9600;
    info->networkProtocol = PROTOCOL_VISCA_UDP;
    info->analogProtocol = PROTOCOL_VISCA;
    copyString(info->ip, "192.168.5.170", sizeof(info->ip));
    copyString(info->ctrlUsername, "admin", sizeof(info->ctrlUsername));
    copyString(info->ctrlPassword, DEFAULT_CAMERA_PASSWORD, sizeof(info->ctrlPassword));
    info->rtspUsername[0] = '\0';
    info->rtspPassword[0] = '\0';
    info->rtspUrl[0] = '\0';
}

DeviceInfo makeNewDeviceInfo()
{
    return DeviceInfo();
}
