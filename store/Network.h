// Network interface manager of the unit's one Ethernet interface: MAC address (optionally a random
// one), interface up, address by DHCP (the platform's udhcpc) or static address, route and DNS file,
// and a link monitor that sets the address up again whenever the link comes back. Progress and link
// changes reach registered callbacks as NETWORK_EVENT_* events.
#pragma once

#include <atomic>
#include <pthread.h>

#include "common/WakeSignal.h"
#include "store/SettingsRecords.h"

struct ListQueue;

#define NETWORK_WORK_MSG_INIT 256
#define NETWORK_WORK_MSG_SETUP 257

#define NETWORK_EVENT_SETUP_START 512
#define NETWORK_EVENT_SETUP_FAIL 513
#define NETWORK_EVENT_SETUP_SUCC 514
#define NETWORK_EVENT_LINK_UP 515
#define NETWORK_EVENT_LINK_DOWN 516

#define NETWORK_POLL_MS 30
#define NETWORK_IDLE_WAIT_MS 1000
#define NETWORK_DHCP_KILL_COMMAND "killall -9 udhcpc"
#define NETWORK_DHCP_COMMAND "udhcpc -R -n -t 5 -T 1"

typedef void (*NetworkCallbackFn)(int event, void *user);

struct NetworkCallback {
    void *user;
    NetworkCallbackFn fn; // free slot when NULL
};

// Threads: the worker "NETOWRK" (work messages), the monitor "LISTEN_IFR" (link), the short-lived
// DHCP thread (joined by the worker), and callers of init, deinit and getNetworkInfo. mLock guards
// mInfo, the pushes onto the work queue and the interface steps; callbacks run on the worker, monitor
// or DHCP thread with no lock of ours held, so they may call getNetworkInfo. init and deinit must not
// be called from a callback (they join the threads that run them). Callbacks are registered before init.
class Network {
public:
    Network();
    ~Network();
    Network(const Network &) = delete;
    Network &operator=(const Network &) = delete;

    // 1 when stored in a free slot of three; 0 for a NULL fn or when all are taken.
    int registerCallback(NetworkCallbackFn fn, void *user);
    void unregisterCallback(NetworkCallbackFn fn);

    // Restarts from nothing with the wanted settings and queues the interface set-up; 0 or -1.
    int init(const NetworkInfo *info, const char *ifname, int randomMac);
    // Stops and joins both threads (a DHCP run in progress included), then drops the queue. 0.
    int deinit();
    int run();
    void stop();
    void setWorkMsg(int msg);
    // The live settings, read back from the interface first. -1 for NULL or a failed read-back.
    int getNetworkInfo(NetworkInfo *out);

private:
    void notify(int event);
    static void *workThread(void *arg);
    static void *listenIfrThread(void *arg);
    static void *doDhcpThread(void *arg);
    void workThreadBody();
    void listenIfrThreadBody();
    void doDhcpThreadBody();
    int initInterface();
    int setup();
    int doDhcp();
    int doStatic();
    int configStatic(const char *ifname);
    int getNetworkConfig(const char *ifname);
    void startListen();

    int mRandomMac;
    int mLinkStatus; // the monitor's alone once it runs; written by the worker before it starts
    NetworkInfo *mInfo;
    pthread_rwlock_t mLock;
    std::atomic<unsigned char> mWorkRunning;
    std::atomic<unsigned char> mListenRunning;
    ListQueue *mWorkQueue;
    // Posted by setWorkMsg and stop: the worker sleeps on it while its queue is empty.
    WakeSignal mWorkWake;
    pthread_t mWorkThread;
    pthread_t mListenThread;
    NetworkCallback mCallbacks[3];
    char mIfName[16];
    bool mListenStarted; // a monitor thread exists to join (set and read by the worker and stop)
    int mListenWakeFd;   // eventfd: stop ends the monitor's wait for a link report with it
};
