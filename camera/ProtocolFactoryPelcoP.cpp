// Pelco-P camera; see ProtocolFactoryPelcoP.h.
#include "camera/ProtocolFactoryPelcoP.h"

#include "store/DeviceInfo.h"

// Fixes the frame protocol; the base class does all the remaining work.
ProtocolFactoryPelcoP::ProtocolFactoryPelcoP(const ConnectInfo *info, const char *device)
    : ProtocolFactoryPelco(PROTOCOL_PELCOP, info, device)
{
}
