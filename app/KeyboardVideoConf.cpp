// Start-up and release of the edition; see KeyboardVideoConf.h.
#include "app/KeyboardVideoConf.h"

#include <cstdlib>
#include <new>

#include "app/CgiServer.h"
#include "app/KeyMaps.h"
#include "status/SysStatus.h"
#include "camera/ProtocolFactory.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "input/InputSystem.h"
#include "store/DatabaseVideoConf.h"
#include "store/Network.h"
#include "ui/Display320240VideoConf.h"

KeyboardVideoConf::~KeyboardVideoConf()
{
    deinit();
}

int KeyboardVideoConf::init()
{
    deinit();
    mStopping = false;
    bool failed = false;
    {
        // Held for the whole start, the first connection included: the nested requests of the
        // connection step fail with EDEADLK and run under this lock.
        WriteLockGuard guard(&mRwLock);
        doUpgradeMcu(true);
        if (initStatus() != 0 || initDatabase() != 0) {
            failed = true;
        }
        DeviceInfo first = makeNewDeviceInfo();
        if (!failed) {
            if (mDatabase->getDeviceByChannel(&first, 1) < 1) {
                LOG_ERR("getDeviceByChannel fail");
            }
            mStatus->setCurrentDevice(&first);
        }
        if (!failed && (initNetwork() != 0 || initInputSystem() != 0 || initIPC() != 0 || initDisplaySystem() != 0)) {
            failed = true;
        }
        if (!failed) {
            connectDevice(&first);
            if (initCgiServer() != 0) {
                failed = true;
            }
        }
    }
    if (failed) {
        deinit();
        return -1;
    }
    if (run() < 0) {
        LOG_ERR("run fail\r\n");
        deinit();
        return -1;
    }
    return 0;
}

int KeyboardVideoConf::deinit()
{
    stopThreads();
    // Threads that call into the controller and take the component lock are stopped and joined before
    // the write lock is taken: the web-request server and the network manager's threads.
    if (mCgiServer != nullptr) {
        delete mCgiServer;
        mCgiServer = nullptr;
    }
    if (mNetwork != nullptr) {
        mNetwork->deinit();
    }
    // Once nothing can start another run (keys, LCD and web requests, network events): the runner
    // reads the components released below.
    stopCustomButtonQuietly();
    // A device search started by the web runs detached and writes the status when it ends.
    waitForSearchThread();
    WriteLockGuard guard(&mRwLock);
    delete mDisplay.exchange(nullptr);
    closeAfUnixServer(&mDispEvServer);
    if (mInput != nullptr) {
        delete mInput;
        mInput = nullptr;
    }
    if (mNetwork != nullptr) {
        delete mNetwork;
        mNetwork = nullptr;
    }
    if (mProtocol != nullptr) {
        delete mProtocol;
        mProtocol = nullptr;
    }
    if (mDatabase != nullptr) {
        delete mDatabase;
        mDatabase = nullptr;
    }
    if (mStatus != nullptr) {
        delete mStatus;
        mStatus = nullptr;
    }
    return 0;
}

int KeyboardVideoConf::initDatabase()
{
    mDatabase = new (std::nothrow) DatabaseVideoConf();
    if (mDatabase == nullptr) {
        LOG_ERR("mDatabase = NULL");
        return -1;
    }
    if (mDatabase->init() < 0) {
        LOG_ERR("mDatabase->init() fail");
        return -1;
    }
    fixTable(PATH_DEVICES_DB);
    fixTable(PATH_DEFAULT_DEVICES_DB);
    return 0;
}

int KeyboardVideoConf::initDisplaySystem()
{
    int language = languageToDisplay(mStatus->getLanguage());
    DisplaySystem *display = new (std::nothrow) Display320240VideoConf(mStatus, language);
    mDisplay = display;
    if (display == nullptr) {
        LOG_ERR("mDisplay = NULL");
        return -1;
    }
    if (display->init() < 0) {
        LOG_ERR("mDisplay->init() fail");
        return -1;
    }
    return 0;
}

int KeyboardVideoConf::containsCurrentDevice(const DeviceInfo *list, int count)
{
    if (list == nullptr || count <= 0) {
        return 0;
    }
    int channel = mStatus->getCurrentChannel();
    for (int i = 0; i < count; i++) {
        if (list[i].channel == channel) {
            return 1;
        }
    }
    return 0;
}

int KeyboardVideoConf::loadDeviceList()
{
    mStatus->resetDeviceList();
    DeviceInfo *list = nullptr;
    int count = -1;
    {
        ReadLockGuard guard(&mRwLock);
        if (mDatabase == nullptr || mDatabase->getDevice(&list, &count) < 0) {
            count = -1;
        }
    }
    // The new array is built first and swapped in whole under the status lock.
    mStatus->setDeviceList(list, count);
    return 0;
}

int KeyboardVideoConf::reconnectCurrentDevice()
{
    mStatus->setConnectStatus(CONNECT_STATUS_CONNECTING);
    // The current camera as stored; when it was deleted, camera id 1; when that is gone too, the
    // defaults of a new record.
    DeviceInfo device = makeNewDeviceInfo();
    {
        ReadLockGuard guard(&mRwLock);
        if (mDatabase != nullptr && mDatabase->getDeviceByID(&device, mStatus->getCurrentDeviceId()) != 1) {
            device = makeNewDeviceInfo();
            if (mDatabase->getDeviceByID(&device, 1) != 1) {
                device = makeNewDeviceInfo();
            }
        }
    }
    return connectDevice(&device);
}
