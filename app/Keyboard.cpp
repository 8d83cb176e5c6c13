// The controller's start-up steps, run loop, thread control and network events; see Keyboard.h.
#include "app/Keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "app/CgiServer.h"
#include "app/InputRules.h"
#include "status/SysStatus.h"
#include "camera/Connect.h"
#include "camera/ProtocolFactory.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/ShellCommand.h"
#include "common/Uart.h"
#include "common/Utils.h"
#include "input/InputSystemMcu.h"
#include "input/McuUpgrade.h"
#include "store/AtomicFile.h"
#include "store/Database.h"
#include "store/DiscoveryResponder.h"
#include "store/Network.h"
#include "store/SettingsLock.h"
#include "store/XmlParser.h"
#include "ui/DisplaySystem.h"
#include "ui/LcdDriver.h"

// Brings the controller's parts up, runs its threads and reacts to network events. The init steps
// that create a part store it in a member and return -1 on failure; initStatus has to come before
// initNetwork and initInputSystem, which read mStatus without a null test. run() starts the input
// and display-event threads and then sleeps until requestRelease or stopThreads wakes it;
// stopThreads ends and joins both. Network events arrive through onNetworkEvent, which updates the
// shared status and, after a successful setup, saves the live settings.
Keyboard::Keyboard()
    : mNetwork(nullptr), mCgiServer(nullptr), mInput(nullptr), mDisplay(nullptr), mStatus(nullptr),
      mDatabase(nullptr), mProtocol(nullptr), mServicesStarted(0), mRunning(0), mInputRunning(0),
      mCustomRunning(0), mInputThread(), mCustomThread(), mCustomJoinable(false), mCustomNumber(0),
      mCustomState{0, 0},
      mReleaseRequested(false), mStopping(false), mCreateConnect(createConnect)
{
    memset(&mDispEvServer, 0, sizeof(mDispEvServer));
    memset(mCustomToggle, 0, sizeof(mCustomToggle));
    pthread_rwlock_init(&mRwLock, nullptr);
    pthread_mutex_init(&mSpareMutex, nullptr);
    pthread_mutex_init(&mUpgradeMutex, nullptr);
    pthread_mutex_init(&mExportMutex, nullptr);
    pthread_mutex_init(&mCustomMutex, nullptr);
    // Recursive, so a thread that already holds mCustomControlMutex can take it again without
    // blocking on itself. The attribute object can go as soon as the mutex is initialised.
    pthread_mutexattr_t recursive;
    pthread_mutexattr_init(&recursive);
    pthread_mutexattr_settype(&recursive, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mCustomControlMutex, &recursive);
    pthread_mutexattr_destroy(&recursive);
    memset(&mCustomButton, 0, sizeof(mCustomButton));
}

// No thread may still use these locks: destroying a held one is undefined, so stopThreads has to
// have joined the threads first.
Keyboard::~Keyboard()
{
    pthread_rwlock_destroy(&mRwLock);
    pthread_mutex_destroy(&mSpareMutex);
    pthread_mutex_destroy(&mUpgradeMutex);
    pthread_mutex_destroy(&mExportMutex);
    pthread_mutex_destroy(&mCustomMutex);
    pthread_mutex_destroy(&mCustomControlMutex);
}

int Keyboard::init() { return -1; }
int Keyboard::deinit() { return -1; }
int Keyboard::initDatabase() { return -1; }
int Keyboard::initDisplaySystem() { return -1; }

int Keyboard::containsCurrentDevice(const DeviceInfo *, int) { return 0; }
int Keyboard::loadDeviceList() { return 0; }
int Keyboard::reconnectCurrentDevice() { return -1; }

InputSystem *Keyboard::getInput() { return mInput; }
pthread_rwlock_t *Keyboard::getComponentLock() { return &mRwLock; }

namespace {
const int RUN_LOOP_WAIT_MS = 1000;
} // namespace

void Keyboard::requestRelease()
{
    // The flag is set before the post, so the woken loop in run() finds it. Nothing is joined
    // here, so a thread that stopThreads will later join may make the request.
    mReleaseRequested = true;
    mRunWake.post();
}
bool Keyboard::isReleaseRequested() const { return mReleaseRequested; }

void *inputThread(void *arg)
{
    // Linux takes thread names of at most 15 characters; a longer one would be refused and the
    // thread would keep its inherited name.
    pthread_setname_np(pthread_self(), "MAIN_INPUT_EV");
    if (arg != nullptr) {
        static_cast<Keyboard *>(arg)->doInputThreadBody();
    }
    return nullptr;
}

void *dispEvThread(void *arg)
{
    pthread_setname_np(pthread_self(), "DISP_SYS_EV");
    if (arg != nullptr) {
        static_cast<Keyboard *>(arg)->doDispEvThreadBody();
    }
    return nullptr;
}

// Blocks its caller until a release is requested or stopThreads clears mRunning. A release
// requested before the call ends the loop at once, but the threads have been started by then and
// still need stopThreads.
int Keyboard::run()
{
    int rc = 0;
    {
        // Flags and thread handles change under one write lock, so stopThreads never sees a raised
        // flag whose handle is not yet filled in. The lock is dropped before the wait, or
        // stopThreads could not get in.
        WriteLockGuard guard(&mRwLock);
        if (afUnixServerRunning(&mDispEvServer) == 0) {
            // Raised before the thread starts and taken back if creation fails, so a raised flag
            // stands for a thread that can be joined. A flag that is already up means no second
            // thread is created.
            setAfUnixServerRunning(&mDispEvServer, 1);
            if (pthread_create(&mDispEvServer.thread, nullptr, dispEvThread, this) != 0) {
                setAfUnixServerRunning(&mDispEvServer, 0);
                LOG_ERR("pthread_create fail");
                rc = -1;
            }
        }
        if (rc == 0 && mInputRunning != 1) {
            mInputRunning = 1;
            if (pthread_create(&mInputThread, nullptr, inputThread, this) != 0) {
                mInputRunning = 0;
                LOG_ERR("pthread_create fail");
                rc = -1;
            }
        }
        // When the input thread cannot be created, a display-event thread that is already up keeps
        // running, so stopThreads is needed after a -1 too.
        if (rc == 0) {
            mRunning = 1;
        }
    }
    if (rc != 0) {
        return -1;
    }
    LOG_INFO("controller running");
    // Woken by a release request or stopThreads; the period only bounds a missed post.
    while (mRunning == 1 && !mReleaseRequested) {
        mRunWake.wait(RUN_LOOP_WAIT_MS);
    }
    return 0;
}

// Must not be called from either thread it stops, because a thread cannot join itself.
int Keyboard::stopThreads()
{
    bool joinInput = false;
    bool joinDispEv = false;
    // From here on nothing waits for a display: a thread that does would hold up the joins below
    // and the network manager's.
    mStopping = true;
    {
        WriteLockGuard guard(&mRwLock);
        if (mInputRunning) {
            // The flag drops before the post, so a thread woken by it finds the flag already down.
            // Clearing it under the lock also makes a second call join nothing; joining a thread
            // twice is undefined.
            mInputRunning = 0;
            mInputWake.post();
            joinInput = true;
        }
        if (afUnixServerRunning(&mDispEvServer) == 1) {
            setAfUnixServerRunning(&mDispEvServer, 0);
            wakeAfUnixServer(&mDispEvServer);
            joinDispEv = true;
        }
        // Done even if neither thread was running, so a run() that is waiting returns.
        mRunning = 0;
        mRunWake.post();
    }
    // Both threads take the component lock while they work: join them without holding it.
    if (joinInput) {
        pthread_join(mInputThread, nullptr);
    }
    if (joinDispEv) {
        pthread_join(mDispEvServer.thread, nullptr);
    }
    return 0;
}

// The image file itself is the request for an upgrade: without it this returns at once. The
// function opens the serial port on its own and closes it after success and failure alike.
void Keyboard::doUpgradeMcu(bool showOnLcd)
{
    struct stat st;
    if (stat(PATH_MCU_IMAGE, &st) != 0) {
        return;
    }
    int fd = initUart(PATH_TTY_MCU, MCU_UART_BAUDRATE, 8, 1, 'N');
    if (fd < 0) {
        return;
    }
    if (showOnLcd) {
        // The display system does not exist yet: the line goes straight to the driver.
        if (lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16) != 0) {
            LOG_ERR("lcdOpen fail\r\n");
        } else {
            lcdClear();
            lcdDisplayString(MCU_UPGRADE_LCD_ROW, 1, MCU_UPGRADE_LCD_TEXT);
        }
        // Reached after a failed lcdOpen too. The message is only information, so a display fault
        // does not hold back the upgrade.
        lcdClose();
    }
    if (upgradeMcu(PATH_MCU_IMAGE, PATH_MCU_UPDATE_INFO, fd) != 0) {
        LOG_ERR("upgradeMcu fail");
    } else {
        // Removed only after success: a failed upgrade keeps its image and is tried again at the
        // next call, while a finished one is not repeated.
        remove(PATH_MCU_IMAGE);
    }
    close(fd);
}

void Keyboard::removeInterruptedSettingsWrites()
{
    static const char *const kFiles[] = {
        PATH_CONFIG_XML,        PATH_DEFAULT_CONFIG_XML, PATH_MAC_XML,
        PATH_DEFAULT_MAC_XML,   PATH_VERSION_XML,        PATH_WEB_XML,
        PATH_DEFAULT_WEB_XML,   PATH_CUSTOM_BUTTON_XML,  PATH_DEFAULT_CUSTOM_BUTTON_XML,
    };
    // Held over the whole list, so a save made under the same lock cannot be halfway through while
    // its leftovers are being removed.
    MutexLockGuard guard(getSettingsLock());
    for (const char *file : kFiles) {
        removeInterruptedWrites(file);
    }
}

int Keyboard::initStatus()
{
    // Before anything reads the settings: what a cut-short save left must not pile up on the flash.
    removeInterruptedSettingsWrites();
    mStatus = new (std::nothrow) SysStatus();
    if (mStatus == nullptr) {
        LOG_ERR("mStatus = NULL");
        return -1;
    }
    // Unreadable settings do not stop the start: the defaults are used and the step still returns
    // 0. Only a failed allocation gives -1.
    if (updateSysStatus() != 0) {
        LOG_ERR("updateSysStatus fail");
        setDefaultStatus();
    }
    return 0;
}

int Keyboard::updateSysStatus()
{
    if (mStatus == nullptr) {
        LOG_ERR("mStatus = NULL");
        return -1;
    }
    NetworkInfo net;
    SysSetting setting;
    SysVersion version;
    memset(&net, 0, sizeof(net));
    memset(&setting, 0, sizeof(setting));
    memset(&version, 0, sizeof(version));

    if (xmlGetSysNetwork(PATH_CONFIG_XML, PATH_MAC_XML, &net) != 0) {
        return -1;
    }

    // Settings that older files lack, the factory copy first. config.xml is repaired on its own, not
    // only when the factory copy lacks the element: a config.xml of an older firmware beside a newer
    // factory copy would otherwise stay unreadable, and the unit would run (and save its network) with
    // the built-in settings.
    addMissingSettings(PATH_DEFAULT_CONFIG_XML);
    addMissingSettings(PATH_CONFIG_XML);

    if (xmlGetSysSetting(PATH_CONFIG_XML, &setting) != 0) {
        return -1;
    }

    copyString(version.version, APP_SOFTWARE_VERSION, sizeof(version.version));
    copyString(version.hardwareVersion, APP_HARDWARE_VERSION, sizeof(version.hardwareVersion));
    if (xmlGetWebVersion(PATH_WEB_VERSION_XML, version.webVersion) != 0) {
        version.webVersion[0] = '\0';
    }
    // The flash is written only when the build or the web pages changed since the last start.
    SysVersion stored;
    if (xmlGetSysVersion(PATH_VERSION_XML, &stored) != 0 || strcmp(stored.version, version.version) != 0 ||
        strcmp(stored.hardwareVersion, version.hardwareVersion) != 0 ||
        strcmp(stored.webVersion, version.webVersion) != 0) {
        xmlModifySysVersion(PATH_VERSION_XML, &version);
    }

    mStatus->setSysSetting(&setting);
    mStatus->setNetInfo(&net);
    mStatus->setSysVersion(&version);
    return 0;
}

// Fills the status in memory and writes no file, so the stored settings get another chance at the
// next start. Fields not named here are zero, and the version record is not set.
int Keyboard::setDefaultStatus()
{
    NetworkInfo net;
    memset(&net, 0, sizeof(net));
    net.type = NETWORK_TYPE_STATIC;
    copyString(net.ip, "192.168.5.180", sizeof(net.ip));
    copyString(net.mask, "255.255.255.0", sizeof(net.mask));
    copyString(net.gateway, "192.168.5.1", sizeof(net.gateway));
    copyString(net.dns1, "8.8.8.8", sizeof(net.dns1));
    copyString(net.dns2, "8.8.4.4", sizeof(net.dns2));
    copyString(net.mac, DEFAULT_MAC_ADDRESS, sizeof(net.mac));

    SysSetting setting;
    memset(&setting, 0, sizeof(setting));
    // The pan, tilt, zoom and focus grades equal the VISCA limits in JoystickSpeed.h: 24, 20, 7
    // and 7.
    setting.panSpeedGrade = 24;
    setting.tiltSpeedGrade = 20;
    setting.zoomSpeedGrade = 7;
    setting.focusSpeedGrade = 7;
    setting.presetSpeedGrade = 24;
    setting.sound = SOUND_OFF;
    setting.language = LANGUAGE_ENGLISH;
    setting.activeInterface = ACTIVE_INTERFACE_ANALOG;

    mStatus->setNetInfo(&net);
    mStatus->setSysSetting(&setting);
    return 0;
}

int Keyboard::initNetwork()
{
    NetworkInfo stored;
    mStatus->getNetInfo(&stored);
    NetworkInfo info;
    memset(&info, 0, sizeof(info));
    // Any stored type other than DHCP is treated as static.
    info.type = (stored.type == NETWORK_TYPE_DHCP) ? NETWORK_TYPE_DHCP : NETWORK_TYPE_STATIC;
    copyString(info.ip, stored.ip, sizeof(info.ip));
    copyString(info.mask, stored.mask, sizeof(info.mask));
    copyString(info.gateway, stored.gateway, sizeof(info.gateway));
    copyString(info.dns1, stored.dns1, sizeof(info.dns1));
    copyString(info.dns2, stored.dns2, sizeof(info.dns2));
    copyString(info.mac, stored.mac, sizeof(info.mac));

    mNetwork = new (std::nothrow) Network();
    if (mNetwork == nullptr) {
        LOG_ERR("mNetwork = NULL");
        return -1;
    }
    // Registered before init, so that an event raised during the setup already finds its receiver.
    mNetwork->registerCallback(onNetworkEvent, this);
    // 18 bytes cover the 17 characters of a colon-separated MAC address and its terminator, so the
    // whole text is compared. The flag is 1 while the unit still has the default address, which
    // setDefaultStatus fills in as well.
    int randomMac = (strncmp(info.mac, DEFAULT_MAC_ADDRESS, 18) == 0) ? 1 : 0;
    if (mNetwork->init(&info, "eth0", randomMac) < 0) {
        LOG_ERR("mNetwork->init() fail");
        return -1;
    }
    return 0;
}

int Keyboard::initInputSystem()
{
    InputSystemMcu *mcu = new (std::nothrow) InputSystemMcu();
    // Two pointers to one object: the other parts use the general mInput, while the tone calls
    // below need the concrete type.
    mInput = mcu;
    if (mInput == nullptr) {
        LOG_ERR("mInput = NULL");
        return -1;
    }
    // A burst of moves against a busy camera fills the queue; the stops in it must survive.
    mInput->setOverflowKeep(isStopEvent);
    if (mInput->init(PATH_TTY_MCU, 9600) < 0) {
        LOG_ERR("mInput->init() fail");
        return -1;
    }
    // Sent after init has opened the port, so the keypad's button tone follows the stored sound
    // setting from the start.
    if (mStatus->isSoundOn()) {
        mcuButtonToneOn(mcu);
    } else {
        mcuButtonToneOff(mcu);
    }
    return 0;
}

// Prepares the socket only; the thread that serves it is created by run(), so this step has to
// come first.
int Keyboard::initIPC()
{
    if (initAfUnixServer(PATH_DISP_EV_SOCK, &mDispEvServer, onDispSysEv) != 0) {
        LOG_ERR("initAfUnixServer fail");
        return -1;
    }
    return 0;
}

int Keyboard::initCgiServer()
{
    mCgiServer = new (std::nothrow) CgiServer();
    if (mCgiServer == nullptr) {
        LOG_ERR("mCgiServer = NULL");
        return -1;
    }
    // A failed init leaves the object in mCgiServer, so a non-null pointer alone does not show
    // that the server works. initNetwork and initInputSystem behave the same way.
    if (mCgiServer->init(onCgiRequest, this) < 0) {
        LOG_ERR("mCgiServer->init() fail");
        return -1;
    }
    return 0;
}

// Plain function for the callback; user is the controller that initNetwork registered. Only a
// successful setup needs more than a status change.
void onNetworkEvent(int event, void *user)
{
    if (user == nullptr) {
        return;
    }
    Keyboard *keyboard = static_cast<Keyboard *>(user);
    switch (event) {
    case NETWORK_EVENT_SETUP_START:
        keyboard->setNetworkStatus(NETWORK_STATUS_SETUP_START);
        break;
    case NETWORK_EVENT_SETUP_FAIL:
        keyboard->setNetworkStatus(NETWORK_STATUS_SETUP_FAIL);
        break;
    case NETWORK_EVENT_SETUP_SUCC:
        keyboard->onNetworkSetupSucc();
        break;
    case NETWORK_EVENT_LINK_UP:
        keyboard->setNetworkStatus(NETWORK_STATUS_LINK_UP);
        break;
    case NETWORK_EVENT_LINK_DOWN:
        keyboard->setNetworkStatus(NETWORK_STATUS_LINK_DOWN);
        break;
    default:
        break;
    }
}

void Keyboard::setNetworkStatus(int status)
{
    // Stored whatever page is open. Only the two pages tested below are refreshed at once;
    // elsewhere the new state waits in mStatus.
    mStatus->setNetworkStatus(status);
    int page = mStatus->getPage();
    if (page == MENU_PAGE_CONTROL || page == MENU_PAGE_RESERVED_1) {
        refreshUi(REFRESH_NETWORK_STATE, nullptr, 0);
    }
}

void Keyboard::startNetworkServices()
{
    // Device finders on the network find the unit by its multicast group; the production service is
    // started and never spoken to.
    char software[32];
    // The software version with a "C" added, cut to 31 characters if it is longer.
    snprintf(software, sizeof(software), "%s%s", APP_SOFTWARE_VERSION, "C");
    if (startMulticastRecv(software, APP_PRODUCT_MODEL) != 0) {
        LOG_ERR("startMulticastRecv fail");
    }
    // The literals are joined by the preprocessor's neighbour rule, so PATH_LINESIDE_AGENT must
    // stay a string literal. The "&" puts the program in the background, so the shell does not
    // wait for it to end.
    runShellCommand(PATH_LINESIDE_AGENT "&");
}

void Keyboard::onNetworkSetupSucc()
{
    // A setup can succeed more than once, for example after a changed address, but the services
    // are started just the first time. The flag is set even if the multicast start failed, so that
    // is not tried again.
    if (mServicesStarted == 0) {
        startNetworkServices();
        mServicesStarted = 1;
    }
    // Success has to be earned: the status stays SETUP_FAIL unless the live settings can be read
    // and also saved.
    int status = NETWORK_STATUS_SETUP_FAIL;
    NetworkInfo live;
    // Takes what the interface really uses, because under DHCP the address is not known before the
    // setup.
    if (mNetwork != nullptr && mNetwork->getNetworkInfo(&live) == 0) {
        NetworkInfo info;
        memset(&info, 0, sizeof(info));
        info.type = (live.type == 0) ? 0 : 1;
        copyString(info.ip, live.ip, sizeof(info.ip));
        copyString(info.mask, live.mask, sizeof(info.mask));
        copyString(info.gateway, live.gateway, sizeof(info.gateway));
        copyString(info.dns1, live.dns1, sizeof(info.dns1));
        copyString(info.dns2, live.dns2, sizeof(info.dns2));
        copyString(info.mac, live.mac, sizeof(info.mac));
        int rc = xmlModifySysNetwork(PATH_CONFIG_XML, PATH_MAC_XML, &info);
        if (rc != 0) {
            // One more try after a second, for a write that failed in passing; a second failure is
            // final for this event.
            msleep(1000);
            rc = xmlModifySysNetwork(PATH_CONFIG_XML, PATH_MAC_XML, &info);
        }
        if (rc == 0) {
            status = NETWORK_STATUS_SETUP_SUCC;
            // Updated only after the save, so memory and config.xml agree, and before
            // setNetworkStatus, so a page refreshed by it can show the new address.
            mStatus->setNetInfo(&info);
        }
    }
    setNetworkStatus(status);
    reconnectCurrentDevice();
}
