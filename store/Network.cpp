// Network interface manager; see Network.h.
#include "store/Network.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/ListQueue.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/ShellCommand.h"
#include "common/Utils.h"
#include "store/NetworkIfc.h"

namespace {

// Brings one network interface up and keeps its address set as the link comes and goes. init
// stores the settings, starts a worker thread and queues the first message; the worker resets the
// interface, applies DHCP or static settings and starts a monitor thread. When the monitor sees
// the link come up, it queues another set-up for the worker. Results reach the outside as events
// through the registered callbacks. mLock guards the settings record and the pushes to the queue,
// and deinit joins both threads before the queue goes.
struct NetworkWorkMsg {
    ListQueueNode link;
    int msg;
};

// A socket on which the kernel reports every change of a link (carrier, flags) in our namespace; -1
// when none can be had.
int openLinkEvents()
{
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        return -1;
    }
    struct sockaddr_nl sa;
    memset(&sa, 0, sizeof(sa));
    sa.nl_family = AF_NETLINK;
    // Subscribes to link messages. nl_pid stays 0, so the kernel picks an address for the socket
    // and it cannot clash with another netlink socket of the process.
    sa.nl_groups = RTMGRP_LINK;
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&sa), sizeof(sa)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads and drops whatever waits on a non-blocking descriptor: the messages only say "look again".
void drain(int fd)
{
    uint8_t buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof(buf));
        // A read interrupted by a signal is repeated; an empty descriptor (EAGAIN), an end of file
        // or another error ends the loop.
        if (n <= 0 && !(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

} // namespace

// No thread, queue or settings record exists until init. If eventfd fails, mListenWakeFd is -1 and
// the monitor falls back to timed polling.
Network::Network()
    : mRandomMac(0), mLinkStatus(0), mInfo(nullptr), mWorkRunning(0), mListenRunning(0), mWorkQueue(nullptr),
      mWorkThread(), mListenThread(), mListenStarted(false), mListenWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    memset(mCallbacks, 0, sizeof(mCallbacks));
    memset(mIfName, 0, sizeof(mIfName));
    pthread_rwlock_init(&mLock, nullptr);
}

Network::~Network()
{
    // Joins the threads first, as they use the record, the descriptor and the lock released below.
    deinit();
    {
        WriteLockGuard guard(&mLock);
        free(mInfo);
        mInfo = nullptr;
    }
    if (mListenWakeFd >= 0) {
        close(mListenWakeFd);
    }
    pthread_rwlock_destroy(&mLock);
}

// Takes the first free slot; 1 when stored, 0 for a null function or a full table. A function
// registered twice takes two slots and is called twice for each event.
int Network::registerCallback(NetworkCallbackFn fn, void *user)
{
    if (fn == nullptr) {
        return 0;
    }
    for (NetworkCallback &slot : mCallbacks) {
        if (slot.fn == nullptr) {
            slot.fn = fn;
            slot.user = user;
            return 1;
        }
    }
    return 0;
}

void Network::unregisterCallback(NetworkCallbackFn fn)
{
    for (NetworkCallback &slot : mCallbacks) {
        // Only the function is compared, so its registrations go together, whatever their user
        // values.
        if (slot.fn == fn) {
            slot.fn = nullptr;
            slot.user = nullptr;
        }
    }
}

// Callbacks run on the thread that reports the event: the worker, the DHCP thread or the monitor.
// The callers do not hold mLock here, so a callback may call getNetworkInfo. It must not call init
// or deinit, which wait for these threads to end.
void Network::notify(int event)
{
    for (NetworkCallback &slot : mCallbacks) {
        if (slot.fn != nullptr) {
            slot.fn(event, slot.user);
        }
    }
}

int Network::init(const NetworkInfo *info, const char *ifname, int randomMac)
{
    if (ifname == nullptr) {
        return -1;
    }
    // Ends an earlier run, so init can be called again with other settings. The mInfo allocation
    // survives this and is reused below.
    deinit();
    bool failed = false;
    {
        WriteLockGuard guard(&mLock);
        mRandomMac = randomMac;
        copyString(mIfName, ifname, sizeof(mIfName));
        if (mInfo == nullptr) {
            mInfo = static_cast<NetworkInfo *>(calloc(1, sizeof(NetworkInfo)));
        }
        if (mInfo == nullptr) {
            LOG_ERR("malloc mInfo fail");
            failed = true;
        } else if (info == nullptr) {
            LOG_ERR("info = NULL");
            failed = true;
        } else {
            *mInfo = *info;
            // Created before run, because the worker looks at the queue on its first pass.
            mWorkQueue = _initListQueue(16, 1);
            if (mWorkQueue == nullptr) {
                LOG_ERR("_initListQueue fail");
                failed = true;
            } else if (run() != 0) {
                LOG_ERR("run fail");
                failed = true;
            }
        }
    }
    // Cleaned up only after the guard's scope has ended, since deinit takes mLock itself. The same
    // holds for setWorkMsg below. A return of 0 means the work was started, not that the interface
    // has an address; that is told by the events.
    if (failed) {
        deinit();
        return -1;
    }
    setWorkMsg(NETWORK_WORK_MSG_INIT);
    return 0;
}

int Network::deinit()
{
    // Must precede the lock and the destruction of the queue: the worker may need mLock to finish
    // its current message, and it reads the queue without the lock.
    stop();
    WriteLockGuard guard(&mLock);
    if (mWorkQueue != nullptr) {
        _destroyListQueue(mWorkQueue);
        mWorkQueue = nullptr;
    }
    memset(mIfName, 0, sizeof(mIfName));
    return 0;
}

int Network::run()
{
    if (mWorkRunning) {
        return 0;
    }
    // Set before the thread exists, because its loop tests the flag on entry and would end at once
    // on 0.
    mWorkRunning = 1;
    if (pthread_create(&mWorkThread, nullptr, workThread, this) != 0) {
        mWorkRunning = 0;
        LOG_ERR("pthread_create fail");
        return -1;
    }
    return 0;
}

void Network::stop()
{
    // The worker goes first: it is the one that starts the monitor, so once it is joined no monitor
    // can appear behind the join below. Neither join holds mLock, since both threads take it.
    if (mWorkRunning) {
        // Cleared before the post, so the woken worker finds it 0. The flag is tested only between
        // messages, so the join also waits for a DHCP attempt in progress.
        mWorkRunning = 0;
        mWorkWake.post();
        pthread_join(mWorkThread, nullptr);
    }
    mListenRunning = 0;
    if (mListenStarted) {
        // Without the descriptor the monitor notices the cleared flag after its current sleep.
        if (mListenWakeFd >= 0) {
            uint64_t one = 1;
            (void)!write(mListenWakeFd, &one, sizeof(one));
        }
        pthread_join(mListenThread, nullptr);
        mListenStarted = false;
    }
}

void Network::setWorkMsg(int msg)
{
    NetworkWorkMsg *node = static_cast<NetworkWorkMsg *>(malloc(sizeof(NetworkWorkMsg)));
    if (node == nullptr) {
        LOG_ERR("malloc fail");
        return;
    }
    node->msg = msg;
    {
        WriteLockGuard guard(&mLock);
        // A queued node belongs to the worker, which frees it after handling; a refused one is
        // freed here and its message is lost.
        if (_pushListQueue(mWorkQueue, node) != 0) {
            free(node);
            return;
        }
    }
    mWorkWake.post();
}

int Network::getNetworkInfo(NetworkInfo *out)
{
    if (out == nullptr) {
        return -1;
    }
    // Refreshes the record from the live interface, so the caller gets current values. It takes
    // mLock for writing, so it has to finish before the read lock below is taken.
    if (getNetworkConfig(mIfName) != 0) {
        LOG_ERR("getNetworkConfig fail");
        return -1;
    }
    ReadLockGuard guard(&mLock);
    if (mInfo == nullptr) {
        return -1;
    }
    *out = *mInfo;
    return 0;
}

void *Network::workThread(void *arg)
{
    prctl(PR_SET_NAME, "NETOWRK", 0, 0, 0);
    static_cast<Network *>(arg)->workThreadBody();
    return nullptr;
}

void *Network::listenIfrThread(void *arg)
{
    prctl(PR_SET_NAME, "LISTEN_IFR", 0, 0, 0);
    static_cast<Network *>(arg)->listenIfrThreadBody();
    return nullptr;
}

void *Network::doDhcpThread(void *arg)
{
    static_cast<Network *>(arg)->doDhcpThreadBody();
    return nullptr;
}

void Network::workThreadBody()
{
    // A message is taken as soon as it is queued: the period only bounds a missed post.
    while (mWorkRunning) {
        if (_getListQueueCount(mWorkQueue) < 1) {
            mWorkWake.wait(NETWORK_IDLE_WAIT_MS);
            continue;
        }
        NetworkWorkMsg *node = static_cast<NetworkWorkMsg *>(_popListQueue(mWorkQueue));
        if (node == nullptr) {
            continue;
        }
        if (node->msg == NETWORK_WORK_MSG_INIT) {
            initInterface();
        } else if (node->msg == NETWORK_WORK_MSG_SETUP) {
            setup();
        }
        free(node);
    }
}

// Called on the worker only, and stop looks at mListenStarted after joining the worker, so the
// flag needs no lock. Later calls leave the running monitor alone.
void Network::startListen()
{
    if (mListenStarted) {
        return;
    }
    mListenRunning = 1;
    if (pthread_create(&mListenThread, nullptr, listenIfrThread, this) != 0) {
        mListenRunning = 0;
        LOG_ERR("create thread fail");
        return;
    }
    mListenStarted = true;
}

int Network::initInterface()
{
    notify(NETWORK_EVENT_SETUP_START);
    bool stepsDone = false;
    {
        WriteLockGuard guard(&mLock);
        // The first failing step ends the chain and leaves stepsDone false. A random address
        // replaces the configured one only when mRandomMac is 1. The interface goes down before
        // setMac because many drivers refuse a new address while it is up.
        if (mRandomMac == 1 && makeRandomMac(mInfo->mac) != 0) {
            LOG_ERR("random mac fail.");
        } else if (ifconfigDown(mIfName) != 0) {
            LOG_ERR("ifconfig down fail.");
        } else if (setMac(mIfName, mInfo->mac) != 0) {
            LOG_ERR("set mac addr fail.");
        } else if (ifconfigUp(mIfName) != 0) {
            LOG_ERR("ifocnfig up fail.");
        } else if (getMac(mIfName, mInfo->mac) != 0) {
            LOG_ERR("getMac fail.");
        } else {
            stepsDone = true;
        }
    }
    if (stepsDone) {
        // Recorded before the monitor starts: with 1 stored here, the monitor's first reading of 1
        // is no change and does not queue a second set-up.
        mLinkStatus = getIfrLinkStatus(mIfName);
        if (mLinkStatus == 1) {
            if (setup() == -1) {
                LOG_ERR("setup fail");
            } else {
                startListen();
                if (mListenStarted) {
                    return 0;
                }
            }
        }
    }
    // Also with the cable out: the monitor runs after every set-up, so a cable plugged in later brings
    // the address up through the link-up path.
    notify(NETWORK_EVENT_SETUP_FAIL);
    startListen();
    return -1;
}

// Gives -1 only for an unknown type. A failed DHCP or static attempt still returns 0 and is
// reported by its event alone.
int Network::setup()
{
    int type;
    {
        // Only the type is read under the lock, which is then released: both ways below take it
        // for writing, and a thread still holding it for reading would block itself.
        ReadLockGuard guard(&mLock);
        if (mInfo == nullptr) {
            return 0;
        }
        type = mInfo->type;
    }
    if (type == NETWORK_TYPE_DHCP) {
        doDhcp();
    } else if (type == NETWORK_TYPE_STATIC) {
        doStatic();
    } else {
        LOG_ERR("Unknown type");
        notify(NETWORK_EVENT_SETUP_FAIL);
        return -1;
    }
    return 0;
}

int Network::doDhcp()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, doDhcpThread, this) != 0) {
        LOG_ERR("create thread fail");
        notify(NETWORK_EVENT_SETUP_FAIL);
        return -1;
    }
    // Joined at once, so the worker handles no other message until the attempt is over, and two
    // attempts cannot overlap.
    pthread_join(thread, nullptr);
    return 0;
}

void Network::doDhcpThreadBody()
{
    runShellCommand(NETWORK_DHCP_KILL_COMMAND);
    // With -n the client exits non-zero when no lease came; an address left on the interface from an
    // earlier set-up must not pass for a new lease.
    int code = runShellCommandExitCode(NETWORK_DHCP_COMMAND);
    if (code != 0) {
        LOG_ERR("udhcpc fail: %d", code);
        notify(NETWORK_EVENT_SETUP_FAIL);
        return;
    }
    // Puts the leased values into mInfo before success is announced, so a callback finds the new
    // address there.
    if (getNetworkConfig(mIfName) != 0) {
        LOG_ERR("get dhcp result error");
        notify(NETWORK_EVENT_SETUP_FAIL);
        return;
    }
    notify(NETWORK_EVENT_SETUP_SUCC);
}

int Network::doStatic()
{
    const char *failure = nullptr;
    if (configStatic(mIfName) != 0) {
        failure = "configStatic error";
    } else if (getNetworkConfig(mIfName) != 0) {
        failure = "getNetworkConfig error";
    }
    if (failure != nullptr) {
        LOG_ERR("%s", failure);
        notify(NETWORK_EVENT_SETUP_FAIL);
        return -1;
    }
    notify(NETWORK_EVENT_SETUP_SUCC);
    return 0;
}

// The gateway follows the address and mask because Linux refuses a route through a gateway that no
// connected network covers. The first failure stops the sequence, and settings already applied
// stay in place.
int Network::configStatic(const char *ifname)
{
    WriteLockGuard guard(&mLock);
    if (ifname == nullptr || mInfo == nullptr) {
        return -1;
    }
    if (setIP(ifname, mInfo->ip) != 0) {
        LOG_ERR("set ip addr fail.");
        return -1;
    }
    if (setNetmask(ifname, mInfo->mask) != 0) {
        LOG_ERR("set mask fail.");
        return -1;
    }
    if (setGateway(ifname, mInfo->gateway) != 0) {
        LOG_ERR("set gateway fail.");
        return -1;
    }
    if (setDns(ifname, mInfo->dns1, mInfo->dns2) != 0) {
        LOG_ERR("set dns fail.");
        return -1;
    }
    return 0;
}

// Takes the write lock because the values go straight into mInfo. One unreadable value makes the
// whole call fail, while the fields read before it keep their new contents.
int Network::getNetworkConfig(const char *ifname)
{
    if (ifname == nullptr) {
        return -1;
    }
    WriteLockGuard guard(&mLock);
    if (mInfo == nullptr) {
        return -1;
    }
    if (getIP(ifname, mInfo->ip) != 0) {
        LOG_ERR("get ip addr fail.");
        return -1;
    }
    if (getNetmask(ifname, mInfo->mask) != 0) {
        LOG_ERR("get netmask fail.");
        return -1;
    }
    if (getGateway(ifname, mInfo->gateway) != 0) {
        LOG_ERR("get gateway fail.");
        return -1;
    }
    if (getDns1(ifname, mInfo->dns1) != 0) {
        LOG_ERR("get dns1 fail.");
        return -1;
    }
    if (getDns2(ifname, mInfo->dns2) != 0) {
        LOG_ERR("get dns2 fail.");
        return -1;
    }
    return 0;
}

void Network::listenIfrThreadBody()
{
    // The link is read after every change the kernel reports, at the latest after each period of a
    // second; without the report socket it is read every NETWORK_POLL_MS as before.
    int events = mListenWakeFd >= 0 ? openLinkEvents() : -1;
    if (events >= 0) {
        // Removes a wake-up left by an earlier stop; the loop never reads this descriptor, so a
        // leftover would make every poll return at once. A fresh stop is not lost, as it clears
        // mListenRunning before it writes.
        drain(mListenWakeFd);
    }
    while (mListenRunning) {
        if (events < 0) {
            msleep(NETWORK_POLL_MS);
        } else {
            struct pollfd fds[2] = {{events, POLLIN, 0}, {mListenWakeFd, POLLIN, 0}};
            // The result is not needed: a report, a wake-up and a timeout all lead to the same
            // fresh look at the link.
            poll(fds, 2, NETWORK_IDLE_WAIT_MS);
            drain(events);
            if (!mListenRunning) {
                break;
            }
        }
        int s = getIfrLinkStatus(mIfName);
        // Events come from differences only: with 0 stored, a reading of 1 reports link up and
        // queues a set-up, and a second 1 does nothing. A value other than 0 or 1 reports nothing
        // but is stored, so the next 0 or 1 counts as a change. The set-up itself is left to the
        // worker, which keeps this thread free to watch the link.
        if (s == 1 && mLinkStatus != 1) {
            notify(NETWORK_EVENT_LINK_UP);
            setWorkMsg(NETWORK_WORK_MSG_SETUP);
        } else if (s == 0 && mLinkStatus != 0) {
            notify(NETWORK_EVENT_LINK_DOWN);
        }
        mLinkStatus = s;
    }
    if (events >= 0) {
        close(events);
    }
}
