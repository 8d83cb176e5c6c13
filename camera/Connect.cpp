// Stand-in connection factory; see Connect.h.
#include "camera/Connect.h"

#include "common/Log.h"

ProtocolFactory *createConnect(const DeviceInfo *)
{
    LOG_ERR("no camera protocol is built yet");
    return nullptr;
}

void destroyConnect(ProtocolFactory **protocol)
{
    if (protocol != nullptr) {
        delete *protocol;
        *protocol = nullptr;
    }
}
