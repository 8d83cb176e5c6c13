// The connection factory and its table of protocol classes; see Connect.h.
#include "camera/Connect.h"

#include <new>

#include "camera/HostResolve.h"
#include "camera/ProtocolFactoryOnvif.h"
#include "camera/ProtocolFactoryPelcoD.h"
#include "camera/ProtocolFactoryPelcoP.h"
#include "camera/ProtocolFactoryVisca.h"
#include "common/Log.h"
#include "store/DeviceInfo.h"

namespace {

typedef ProtocolFactory *(*MakeProtocolFactory)(ConnectInfo *info);

ProtocolFactory *makeOnvif(ConnectInfo *info)
{
    return new (std::nothrow) ProtocolFactoryOnvif(info);
}

ProtocolFactory *makePelcoD(ConnectInfo *info)
{
    return new (std::nothrow) ProtocolFactoryPelcoD(info);
}

ProtocolFactory *makePelcoP(ConnectInfo *info)
{
    return new (std::nothrow) ProtocolFactoryPelcoP(info);
}

ProtocolFactory *makeVisca(ConnectInfo *info)
{
    return new (std::nothrow) ProtocolFactoryVisca(info);
}

struct ProtocolClass {
    int protocol;
    bool network; // the host is resolved to an address text before the object is built
    MakeProtocolFactory make; // null: the class is not part of this build yet
};

// The one list of protocol classes. A protocol whose maker is null is refused with -1.
const ProtocolClass PROTOCOL_CLASSES[] = {
    {PROTOCOL_ONVIF, true, makeOnvif},
    {PROTOCOL_VISCA_UDP, true, makeVisca},
    {PROTOCOL_VISCA_TCP, true, makeVisca},
    {PROTOCOL_SONY_VISCA_UDP, true, makeVisca},
    {PROTOCOL_VISCA, false, makeVisca},
    {PROTOCOL_PELCOD, false, makePelcoD},
    {PROTOCOL_PELCOP, false, makePelcoP},
    {PROTOCOL_VISCA_WEBSOCKET, true, makeVisca},
};

const ProtocolClass *findProtocolClass(int protocol)
{
    for (const ProtocolClass &row : PROTOCOL_CLASSES) {
        if (row.protocol == protocol) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

int createConnect(ProtocolFactory **slot, ConnectInfo *info, uint8_t viscaResponse)
{
    if (slot == nullptr || info == nullptr) {
        return -1;
    }
    destroyConnect(slot);

    const ProtocolClass *row = findProtocolClass(info->protocol);
    if (row == nullptr) {
        LOG_ERR("unknow protocol type");
        return -1;
    }
    if (row->make == nullptr) {
        LOG_ERR("protocol type %d has no camera class in this build", info->protocol);
        return -1;
    }
    // Serial cameras have no host; resolving their empty text would only cost a resolver round.
    if (row->network) {
        getIpByDomain(info->host);
    }

    ProtocolFactory *protocol = row->make(info);
    if (protocol == nullptr) {
        LOG_ERR("new protocol object fail");
        return -1;
    }
    protocol->setViscaResponse(viscaResponse);
    int rc = protocol->init();
    if (rc != 0) {
        LOG_ERR("init fail");
        protocol->deinit();
        delete protocol;
        return rc;
    }
    *slot = protocol;
    return 0;
}

int destroyConnect(ProtocolFactory **slot)
{
    if (slot == nullptr || *slot == nullptr) {
        return -1;
    }
    (*slot)->deinit();
    delete *slot;
    *slot = nullptr;
    return 0;
}
