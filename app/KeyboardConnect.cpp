// Camera connection of the controller. (Stand-in until the camera gate lands: a minimal request is
// built from the record and handed to the connection factory.)
#include "app/Keyboard.h"

#include <cstring>

#include "app/SysStatus.h"
#include "camera/Connect.h"
#include "common/LockGuard.h"
#include "common/Utils.h"

int Keyboard::connectDevice(const DeviceInfo *device)
{
    if (device == nullptr || mStatus == nullptr) {
        return -1;
    }
    mStatus->setConnectStatus(CONNECT_STATUS_CONNECTING);
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = device->analogProtocol >= PROTOCOL_VISCA && device->analogProtocol <= PROTOCOL_PELCOP
                        ? device->analogProtocol
                        : device->networkProtocol;
    info.port = device->ctrlPort;
    info.address = device->address;
    info.baudrate = device->baudrate;
    info.domainType = device->domainType;
    copyString(info.host, device->ip, sizeof(info.host));
    int rc;
    {
        WriteLockGuard guard(&mRwLock);
        rc = createConnect(&mProtocol, &info, 0);
    }
    mStatus->setConnectStatus(rc == 0 ? CONNECT_STATUS_SUCC : CONNECT_STATUS_FAIL);
    return rc;
}
