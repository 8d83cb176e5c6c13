// Stand-in network manager; see Network.h.
#include "store/Network.h"

#include <cstring>

#include "common/LockGuard.h"
#include "common/Log.h"

Network::Network() : mSetupThread(), mSetupStarted(false)
{
    memset(&mInfo, 0, sizeof(mInfo));
    memset(mCallbacks, 0, sizeof(mCallbacks));
    pthread_rwlock_init(&mLock, nullptr);
}

Network::~Network()
{
    deinit();
    pthread_rwlock_destroy(&mLock);
}

int Network::registerCallback(NetworkCallbackFn fn, void *user)
{
    if (fn == nullptr) {
        return 0;
    }
    for (Callback &slot : mCallbacks) {
        if (slot.fn == nullptr) {
            slot.fn = fn;
            slot.user = user;
            return 1;
        }
    }
    return 0;
}

void Network::notify(int event)
{
    for (Callback &slot : mCallbacks) {
        if (slot.fn != nullptr) {
            slot.fn(event, slot.user);
        }
    }
}

void *Network::setupThread(void *arg)
{
    Network *self = static_cast<Network *>(arg);
    self->notify(NETWORK_EVENT_SETUP_START);
    self->notify(NETWORK_EVENT_SETUP_SUCC);
    return nullptr;
}

int Network::init(const NetworkInfo *info, const char *ifname, int randomMac)
{
    if (info == nullptr || ifname == nullptr) {
        return -1;
    }
    deinit();
    {
        WriteLockGuard guard(&mLock);
        mInfo = *info;
    }
    if (pthread_create(&mSetupThread, nullptr, setupThread, this) != 0) {
        LOG_ERR("pthread_create fail");
        return -1;
    }
    mSetupStarted = true;
    return 0;
}

int Network::deinit()
{
    if (mSetupStarted) {
        pthread_join(mSetupThread, nullptr);
        mSetupStarted = false;
    }
    return 0;
}

int Network::getNetworkInfo(NetworkInfo *out)
{
    if (out == nullptr) {
        return -1;
    }
    ReadLockGuard guard(&mLock);
    *out = mInfo;
    return 0;
}
