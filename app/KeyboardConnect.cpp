// Camera connection of the controller. (Stand-in until the camera gate lands: the protocol object is
// made by the connection factory, which builds none yet.)
#include "app/Keyboard.h"

#include "app/SysStatus.h"
#include "camera/Connect.h"
#include "common/LockGuard.h"

int Keyboard::connectDevice(const DeviceInfo *device)
{
    if (device == nullptr || mStatus == nullptr) {
        return -1;
    }
    mStatus->setConnectStatus(CONNECT_STATUS_CONNECTING);
    ProtocolFactory *protocol = createConnect(device);
    {
        WriteLockGuard guard(&mRwLock);
        delete mProtocol;
        mProtocol = protocol;
    }
    mStatus->setConnectStatus(protocol != nullptr ? CONNECT_STATUS_SUCC : CONNECT_STATUS_FAIL);
    return protocol != nullptr ? 0 : -1;
}
