// Network interface manager of eth0. (Stand-in until the real manager lands: it reports the
// configured set-up as done, from its own thread, touching no interface; the sandbox gives eth0
// its address.)
#pragma once

#include <pthread.h>

#include "store/SettingsRecords.h"

#define NETWORK_EVENT_SETUP_START 512
#define NETWORK_EVENT_SETUP_FAIL 513
#define NETWORK_EVENT_SETUP_SUCC 514
#define NETWORK_EVENT_LINK_UP 515
#define NETWORK_EVENT_LINK_DOWN 516

typedef void (*NetworkCallbackFn)(int event, void *user);

class Network {
public:
    Network();
    ~Network();
    int registerCallback(NetworkCallbackFn fn, void *user);
    int init(const NetworkInfo *info, const char *ifname, int randomMac);
    int deinit();
    int getNetworkInfo(NetworkInfo *out);

private:
    void notify(int event);
    static void *setupThread(void *arg);

    struct Callback {
        void *user;
        NetworkCallbackFn fn;
    };
    pthread_rwlock_t mLock; // guards mInfo
    NetworkInfo mInfo;
    Callback mCallbacks[3];
    pthread_t mSetupThread;
    bool mSetupStarted;
};
