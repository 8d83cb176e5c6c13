// Pelco-D camera; see ProtocolFactoryPelcoD.h.
#include "camera/ProtocolFactoryPelcoD.h"

#include "store/DeviceInfo.h"

// Fixes the frame protocol; the base class does all the remaining work.
ProtocolFactoryPelcoD::ProtocolFactoryPelcoD(const ConnectInfo *info, const char *device)
    : ProtocolFactoryPelco(PROTOCOL_PELCOD, info, device)
{
}
