// Display-event channel of DISP_SYS_EV: the display's menus ask on /tmp/DispEv.sock for camera
// commands, connections, device-store lookups and changes, and settings; every handled request is
// answered exactly once from a fresh header. Requests are read through little-endian copies, never
// by casting a record over the received bytes.
#include "app/Keyboard.h"

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "common/DispEvMsg.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/ShellCommand.h"
#include "common/Utils.h"
#include "input/InputSystemMcu.h"
#include "status/SysStatus.h"
#include "store/ConfigXml.h"
#include "store/Database.h"
#include "store/NetworkXml.h"
#include "store/SettingsLock.h"

namespace {

// Smallest requests: one int32, the IP text, the address block, a record.
const int kLenInt = DISP_EV_HEADER_LEN + 4;
const int kLenIp = DISP_EV_HEADER_LEN + DISP_EV_IP_TEXT_LEN;
const int kLenStaticIp = DISP_EV_HEADER_LEN + static_cast<int>(sizeof(DispEvStaticIp));
const int kLenDevice = DISP_EV_HEADER_LEN + static_cast<int>(sizeof(DeviceInfo));
const int kLenCtrlParam = DISP_EV_HEADER_LEN + static_cast<int>(sizeof(CtrlParam));

int32_t requestType(const void *message)
{
    int32_t type;
    memcpy(&type, message, sizeof(type));
    return type;
}

int32_t payloadInt(const void *message)
{
    int32_t value;
    memcpy(&value, static_cast<const unsigned char *>(message) + DISP_EV_HEADER_LEN, sizeof(value));
    return value;
}

const unsigned char *payloadOf(const void *message)
{
    return static_cast<const unsigned char *>(message) + DISP_EV_HEADER_LEN;
}

// The answer to message: success (evResult as given, 0 for a plain one) or failure, with an
// optional payload. 0 after a successful answer, -1 after a failed one.
int reply(int clientFd, const void *message, bool failed, int32_t result = 0, const void *payload = nullptr,
          int payloadLen = 0)
{
    DispEvMsgHeader header;
    memset(&header, 0, sizeof(header));
    header.evType = requestType(message);
    header.evRequest = 0;
    header.evFailed = failed ? 1 : 0;
    header.evResult = failed ? DISP_EV_RESULT_FAIL : result;
    if (sendAfUnixMessage(clientFd, &header, payload, payloadLen) != 0) {
        LOG_ERR("sendAfUnixMessage fail (type %d)", header.evType);
    }
    return failed ? -1 : 0;
}

int replyFailed(int clientFd, const void *message) { return reply(clientFd, message, true); }

bool isShort(const void *message, int len, int minLen)
{
    if (len >= minLen) {
        return false;
    }
    LOG_ERR("display event %d: %d bytes, below %d", requestType(message), len, minLen);
    return true;
}

void readDevice(const void *message, DeviceInfo *out)
{
    memcpy(static_cast<void *>(out), payloadOf(message), sizeof(*out));
}

typedef int (Keyboard::*DispEvHandler)(int, void *, int);

// Indexed by DispEvType.
const DispEvHandler kHandlers[DISP_EV_TYPE_COUNT] = {
    &Keyboard::onDispEvRunTour,          &Keyboard::onDispEvSetTour,
    &Keyboard::onDispEvStartPatternRecord, &Keyboard::onDispEvRunPattern,
    &Keyboard::onDispEvSetPreset,        &Keyboard::onDispEvCallPreset,
    &Keyboard::onDispEvClearPreset,      &Keyboard::onDispEvFactoryReset,
    &Keyboard::onDispEvConnectDevice,    &Keyboard::onDispEvConnectChannel,
    &Keyboard::onDispEvReconnect,        &Keyboard::onDispEvReloadDeviceList,
    &Keyboard::onDispEvGetDeviceByIp,    &Keyboard::onDispEvGetDeviceByChannel,
    &Keyboard::onDispEvGetDeviceByAddress, &Keyboard::onDispEvAddDevice,
    &Keyboard::onDispEvSetAllAddresses,  &Keyboard::onDispEvDeleteDevice,
    &Keyboard::onDispEvSwitchInterface,  &Keyboard::onDispEvSound,
    &Keyboard::onDispEvSound,            &Keyboard::onDispEvSetLanguage,
    &Keyboard::onDispEvSetStaticIp,      &Keyboard::onDispEvSetDhcp,
    &Keyboard::onDispEvViscaResponse,    &Keyboard::onDispEvViscaResponse,
    &Keyboard::onDispEvInvertTilt,       &Keyboard::onDispEvInvertTilt,
    &Keyboard::onDispEvInvertPan,        &Keyboard::onDispEvInvertPan,
    &Keyboard::onDispEvJoystickButton,   &Keyboard::onDispEvJoystickButton,
};

} // namespace

void Keyboard::doDispEvThreadBody()
{
    prctl(PR_SET_NAME, "DISP_SYS_EV", 0, 0, 0);
    waitMessage(&mDispEvServer, DISP_EV_HEADER_LEN, this);
}

int onDispSysEv(int clientFd, void *message, int totalLen, void *user)
{
    if (message == nullptr || user == nullptr || totalLen < DISP_EV_HEADER_LEN) {
        return -1;
    }
    uint32_t type = static_cast<uint32_t>(requestType(message));
    if (type >= DISP_EV_TYPE_COUNT) {
        LOG_ERR("Unknow display event %d", static_cast<int32_t>(type));
        return 0; // no answer: the client sees the connection close
    }
    Keyboard *keyboard = static_cast<Keyboard *>(user);
    // Read apart from the call: GCC's bounds sanitizer misreads the index of a member-pointer array
    // used inside the call expression.
    DispEvHandler handler = kHandlers[type];
    (keyboard->*handler)(clientFd, message, totalLen);
    return 0;
}

// Camera commands (types 0 to 6) --------------------------------------------------------------

namespace {

// The CtrlParam of a request of types 0 to 6 through the gate: -2 for a short request (nothing
// sent), else the gate's result.
int cameraCommand(Keyboard *keyboard, void *message, int len, int cmd, CtrlParam *out)
{
    if (isShort(message, len, kLenCtrlParam)) {
        return -2;
    }
    memcpy(static_cast<void *>(out), payloadOf(message), sizeof(*out));
    return keyboard->ptzCtrl(cmd, out, true);
}

// The commands whose outcome the display is not told: only a short request fails.
int unreportedCommand(Keyboard *keyboard, int clientFd, void *message, int len, int cmd)
{
    CtrlParam param;
    return reply(clientFd, message, cameraCommand(keyboard, message, len, cmd, &param) == -2);
}

} // namespace

int Keyboard::onDispEvRunTour(int clientFd, void *message, int len)
{
    return unreportedCommand(this, clientFd, message, len, CTRL_PTZ_CALL_TOUR);
}

int Keyboard::onDispEvSetTour(int clientFd, void *message, int len)
{
    return unreportedCommand(this, clientFd, message, len, CTRL_PTZ_SET_TOUR);
}

int Keyboard::onDispEvStartPatternRecord(int clientFd, void *message, int len)
{
    CtrlParam param;
    if (cameraCommand(this, message, len, CTRL_PTZ_PATTERN_START, &param) != 0) {
        return replyFailed(clientFd, message);
    }
    mStatus->setPatternNumber(param.pattern);
    mStatus->setPatternRecording(true);
    refreshUi(REFRESH_RECORDING_PATTERN, nullptr, 0);
    return reply(clientFd, message, false);
}

int Keyboard::onDispEvRunPattern(int clientFd, void *message, int len)
{
    return unreportedCommand(this, clientFd, message, len, CTRL_PTZ_CALL_PATTERN);
}

int Keyboard::onDispEvSetPreset(int clientFd, void *message, int len)
{
    return unreportedCommand(this, clientFd, message, len, CTRL_PTZ_SET_PRESET);
}

int Keyboard::onDispEvCallPreset(int clientFd, void *message, int len)
{
    return unreportedCommand(this, clientFd, message, len, CTRL_PTZ_CALL_PRESET);
}

int Keyboard::onDispEvClearPreset(int clientFd, void *message, int len)
{
    return unreportedCommand(this, clientFd, message, len, CTRL_PTZ_CLEAR_PRESET);
}

// Factory restore, connections and the device list (types 7 to 11) --------------------------------

int Keyboard::onDispEvFactoryReset(int clientFd, void *message, int len)
{
    (void)len;
    // Answered first: the unit restarts below, and the display shows its own message meanwhile.
    reply(clientFd, message, false);
    {
        // No settings writer may interleave with the copy.
        MutexLockGuard guard(getSettingsLock());
        runShellCommand("cp " PATH_DEFAULT_DIR "/* " PATH_CONFIG_DIR "/ -rf");
    }
    msleep(1000);
    // To the process, not this thread: every thread blocks the signal and the signal thread waits
    // for it, so a signal raised at this thread alone would stay pending for ever.
    kill(getpid(), SIGUSR1);
    return 0;
}

int Keyboard::onDispEvConnectDevice(int clientFd, void *message, int len)
{
    if (isShort(message, len, kLenDevice)) {
        return replyFailed(clientFd, message);
    }
    DeviceInfo device;
    readDevice(message, &device);
    return reply(clientFd, message, connectDevice(&device) != 0);
}

int Keyboard::onDispEvConnectChannel(int clientFd, void *message, int len)
{
    if (isShort(message, len, kLenInt)) {
        return replyFailed(clientFd, message);
    }
    return reply(clientFd, message, onConnectDev(payloadInt(message)) != 0);
}

int Keyboard::onDispEvReconnect(int clientFd, void *message, int len)
{
    (void)len;
    return reply(clientFd, message, reconnectCurrentDevice() != 0);
}

int Keyboard::onDispEvReloadDeviceList(int clientFd, void *message, int len)
{
    (void)len;
    loadDeviceList();
    return reply(clientFd, message, mStatus->getDeviceCount() <= 0);
}

// Device store (types 12 to 17) ------------------------------------------------------------------

int Keyboard::dispEvLookup(int clientFd, void *message, int len)
{
    int type = requestType(message);
    if (isShort(message, len, type == DISP_EV_GET_DEVICE_BY_IP ? kLenIp : kLenInt)) {
        return replyFailed(clientFd, message);
    }
    DeviceInfo device;
    memset(static_cast<void *>(&device), 0, sizeof(device));
    int rows = -1;
    {
        ReadLockGuard guard(&mRwLock);
        if (mDatabase != nullptr) {
            if (type == DISP_EV_GET_DEVICE_BY_IP) {
                char ip[DISP_EV_IP_TEXT_LEN];
                memcpy(ip, payloadOf(message), sizeof(ip));
                ip[sizeof(ip) - 1] = '\0';
                rows = mDatabase->getDeviceByIP(&device, ip);
            } else if (type == DISP_EV_GET_DEVICE_BY_CHANNEL) {
                rows = mDatabase->getDeviceByChannel(&device, payloadInt(message));
            } else {
                rows = mDatabase->getDeviceByAddress(&device, payloadInt(message));
            }
        }
    }
    if (rows < 0) {
        return replyFailed(clientFd, message);
    }
    if (rows == 0) {
        memset(static_cast<void *>(&device), 0, sizeof(device));
    }
    return reply(clientFd, message, false, rows > 0 ? DISP_EV_RESULT_FOUND : DISP_EV_RESULT_NOT_FOUND, &device,
                 static_cast<int>(sizeof(device)));
}

int Keyboard::onDispEvGetDeviceByIp(int clientFd, void *message, int len)
{
    return dispEvLookup(clientFd, message, len);
}

int Keyboard::onDispEvGetDeviceByChannel(int clientFd, void *message, int len)
{
    return dispEvLookup(clientFd, message, len);
}

int Keyboard::onDispEvGetDeviceByAddress(int clientFd, void *message, int len)
{
    return dispEvLookup(clientFd, message, len);
}

int Keyboard::dispEvStoreDevice(int clientFd, void *message, int len, int (Database::*op)(DeviceInfo *, unsigned))
{
    if (isShort(message, len, kLenDevice)) {
        return replyFailed(clientFd, message);
    }
    DeviceInfo device;
    readDevice(message, &device);
    int rc = -1;
    {
        ReadLockGuard guard(&mRwLock);
        if (mDatabase != nullptr) {
            rc = (mDatabase->*op)(&device, static_cast<unsigned>(sizeof(device)));
        }
    }
    return reply(clientFd, message, rc != 0);
}

int Keyboard::onDispEvAddDevice(int clientFd, void *message, int len)
{
    return dispEvStoreDevice(clientFd, message, len, &Database::addDevice);
}

int Keyboard::onDispEvDeleteDevice(int clientFd, void *message, int len)
{
    return dispEvStoreDevice(clientFd, message, len, &Database::deleteDevice);
}

int Keyboard::onDispEvSetAllAddresses(int clientFd, void *message, int len)
{
    // The address fill writes 256 analog records into the analog camera table; this edition keeps
    // one table of conference cameras, where 256 address-only rows would be junk cameras. Refused,
    // nothing changed.
    (void)len;
    LOG_ERR("address fill not served by this edition's database");
    return replyFailed(clientFd, message);
}

int Keyboard::onDispEvSwitchInterface(int clientFd, void *message, int len)
{
    // The switch replaces the database object by another edition's table; this edition has one
    // database for both interfaces (its key toggles the interface itself). Refused, nothing changed.
    (void)len;
    LOG_ERR("database switch not served by this edition");
    return replyFailed(clientFd, message);
}

// Settings (types 19 to 31): the status takes the new value whatever the file gave, so the unit acts
// on it now; a failed write is reported, since the value would be lost at the next start. -----------

int Keyboard::onDispEvSound(int clientFd, void *message, int len)
{
    (void)len;
    int sound = requestType(message) == DISP_EV_SOUND_ON ? SOUND_ON : SOUND_OFF;
    int rc = xmlModifySound(PATH_CONFIG_XML, sound);
    mStatus->setSound(sound);
    InputSystemMcu *mcu = nullptr;
    {
        ReadLockGuard guard(&mRwLock);
        mcu = dynamic_cast<InputSystemMcu *>(mInput);
        if (mcu != nullptr) {
            sound == SOUND_ON ? mcuButtonToneOn(mcu) : mcuButtonToneOff(mcu);
        }
    }
    return reply(clientFd, message, rc != 0);
}

int Keyboard::onDispEvSetLanguage(int clientFd, void *message, int len)
{
    if (isShort(message, len, kLenInt)) {
        return replyFailed(clientFd, message);
    }
    int language = payloadInt(message) == 1 ? LANGUAGE_CHINESE : LANGUAGE_ENGLISH;
    int rc = xmlModifyLanguage(PATH_CONFIG_XML, language);
    mStatus->setLanguage(language);
    return reply(clientFd, message, rc != 0);
}

int Keyboard::onDispEvSetStaticIp(int clientFd, void *message, int len)
{
    if (isShort(message, len, kLenStaticIp)) {
        return replyFailed(clientFd, message);
    }
    DispEvStaticIp block;
    memcpy(&block, payloadOf(message), sizeof(block));
    NetworkInfo net;
    mStatus->getNetInfo(&net);
    net.type = NETWORK_TYPE_STATIC;
    // Each text is cut within its own 16 bytes: an unterminated one must not run into the next.
    char text[sizeof(block.ip) + 1];
    memcpy(text, block.ip, sizeof(block.ip));
    text[sizeof(block.ip)] = '\0';
    copyString(net.ip, text, sizeof(net.ip));
    memcpy(text, block.mask, sizeof(block.mask));
    copyString(net.mask, text, sizeof(net.mask));
    memcpy(text, block.gateway, sizeof(block.gateway));
    copyString(net.gateway, text, sizeof(net.gateway));
    // Stored first: an address the file refuses (not a dotted quad) must not become the unit's
    // current one either, or every later network save would fail on it.
    int rc = xmlModifySysNetwork(PATH_CONFIG_XML, PATH_MAC_XML, &net);
    if (rc == 0) {
        mStatus->setNetInfo(&net);
    }
    return reply(clientFd, message, rc != 0);
}

int Keyboard::onDispEvSetDhcp(int clientFd, void *message, int len)
{
    (void)len;
    NetworkInfo net;
    mStatus->getNetInfo(&net);
    net.type = NETWORK_TYPE_DHCP;
    mStatus->setNetInfo(&net);
    int rc = xmlModifySysNetwork(PATH_CONFIG_XML, PATH_MAC_XML, &net);
    return reply(clientFd, message, rc != 0);
}

namespace {

// The on-off settings of types 24 to 31: the type's ON value stores 1, the other 0.
int storeSwitch(SysStatus *status, int clientFd, void *message, int onType, int (*modify)(const char *, bool),
                void (SysStatus::*set)(bool))
{
    bool on = requestType(message) == onType;
    int rc = modify(PATH_CONFIG_XML, on);
    (status->*set)(on);
    return reply(clientFd, message, rc != 0);
}

} // namespace

int Keyboard::onDispEvViscaResponse(int clientFd, void *message, int len)
{
    (void)len;
    return storeSwitch(mStatus, clientFd, message, DISP_EV_VISCA_RESPONSE_ON, xmlModifyViscaResponse,
                       &SysStatus::setViscaResponse);
}

int Keyboard::onDispEvInvertTilt(int clientFd, void *message, int len)
{
    (void)len;
    return storeSwitch(mStatus, clientFd, message, DISP_EV_INVERT_TILT_ON, xmlModifyInvertTilt,
                       &SysStatus::setInvertTilt);
}

int Keyboard::onDispEvInvertPan(int clientFd, void *message, int len)
{
    (void)len;
    return storeSwitch(mStatus, clientFd, message, DISP_EV_INVERT_PAN_ON, xmlModifyInvertPan, &SysStatus::setInvertPan);
}

int Keyboard::onDispEvJoystickButton(int clientFd, void *message, int len)
{
    (void)len;
    return storeSwitch(mStatus, clientFd, message, DISP_EV_JOYSTICK_BUTTON_ON, xmlModifyjoystickbuttom,
                       &SysStatus::setJoystickbuttom);
}
