// Camera connection of the controller: a stored camera record becomes the live protocol object in
// mProtocol, the outcome becomes the connection state in SysStatus, and the camera's modes are read
// after a connection. The protocol object is replaced only under the component write lock, so no
// command runs on an object that is being released; a connection is never started by a thread that
// holds the lock for reading (that upgrade deadlocks, and test builds abort on it).
#include "app/Keyboard.h"

#include <cstring>

#include "app/ConnectMaps.h"
#include "status/SysStatus.h"
#include "camera/Connect.h"
#include "camera/ConnectInfo.h"
#include "common/CtrlParam.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "input/KeyCode.h"
#include "store/Database.h"
#include "store/DeviceColumnText.h"

namespace {

// VISCA cameras on the network: the only ones whose camera block is read after a connection.
bool isNetworkVisca(int protocol)
{
    return protocol == PROTOCOL_VISCA_UDP || protocol == PROTOCOL_VISCA_TCP || protocol == PROTOCOL_SONY_VISCA_UDP ||
           protocol == PROTOCOL_VISCA_WEBSOCKET;
}

} // namespace

void Keyboard::setConnectFactory(CreateConnectFn fn)
{
    mCreateConnect = (fn != nullptr) ? fn : createConnect;
}

int Keyboard::connectDevice(const DeviceInfo *device)
{
    return connectDeviceSteps(device, false);
}

int Keyboard::connectDeviceSteps(const DeviceInfo *device, bool keepCurrent)
{
    if (device == nullptr || mStatus == nullptr) {
        return -1;
    }
    prepareConnect(device);
    int rc = keepCurrent ? connectByInterfaceKeepCurrent(device) : connectByInterface(device);
    showConnectState();
    {
        MutexLockGuard guard(&mCustomMutex);
        memset(mCustomToggle, 0, sizeof(mCustomToggle));
    }
    if (!keepCurrent) {
        msleep(5);
    }
    if (rc != 0) {
        return rc;
    }
    // The field is looked at whatever the active interface: a camera reached over its serial
    // protocol answers the inquiry with a failure, which the control page shows.
    if (isNetworkVisca(device->networkProtocol)) {
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        if (imageCtrl(CTRL_IMAGE_INQ_CAMERA_BLOCK, &param, true) == 0) {
            readCameraModes();
        }
    }
    if (device->customNum != 0) {
        // Button 1 is handed over as 0, which the start also takes as button 1.
        startCustomButton(KEYCODE_JOY_BUTTON, device->customNum == 1 ? 0 : device->customNum);
    }
    return rc;
}

void Keyboard::prepareConnect(const DeviceInfo *device)
{
    // Before the pause below, so that whoever follows the log can ready the serial line in time.
    LOG_INFO("camera %d selected (serial %s)", device->channel, analogProtocolText(device->analogProtocol));
    mStatus->setCamMenuOn(false);
    if (mStatus->isPatternRecording()) {
        onKey37(nullptr); // ends the pattern recording
    }
    // Until the result is stored both input threads drop the keys they receive.
    mStatus->setConnectStatus(CONNECT_STATUS_CONNECTING);
    refreshUi(REFRESH_SHOW_CONTROL_PAGE, device, static_cast<int>(sizeof(DeviceInfo)));
    // The LCD shows the camera before the possibly long connection.
    msleep(800);
}

int Keyboard::connectByInterface(const DeviceInfo *device)
{
    return connectByInterfaceSteps(device, false);
}

int Keyboard::connectByInterfaceKeepCurrent(const DeviceInfo *device)
{
    return connectByInterfaceSteps(device, true);
}

int Keyboard::connectByInterfaceSteps(const DeviceInfo *device, bool keepCurrent)
{
    if (device == nullptr) {
        return -1;
    }
    int rc = -1;
    int active = mStatus->getActiveInterface();
    int protocol = -1;
    if (active == ACTIVE_INTERFACE_ANALOG) {
        protocol = device->analogProtocol;
    } else if (active == ACTIVE_INTERFACE_NETWORK && mStatus->getNetworkStatus() == NETWORK_STATUS_SETUP_SUCC) {
        protocol = device->networkProtocol;
    }
    if (protocol >= 0) {
        WriteLockGuard guard(&mRwLock);
        rc = keepCurrent ? connectProtocolKeepCurrent(protocol, device) : connectProtocol(protocol, device);
    } else {
        // No address yet: the camera is remembered (unless the current one is kept) and reached at
        // the next network set-up. The previous camera's object goes, so that nothing reaches a
        // camera that is no longer selected.
        if (!keepCurrent) {
            mStatus->setCurrentDevice(device);
        }
        WriteLockGuard guard(&mRwLock);
        destroyConnect(&mProtocol);
    }
    setConnectResult(rc);
    return rc;
}

int Keyboard::connectProtocol(int protocol, const DeviceInfo *device)
{
    mStatus->setCurrentDevice(device);
    return connectProtocolKeepCurrent(protocol, device);
}

int Keyboard::connectProtocolKeepCurrent(int protocol, const DeviceInfo *device)
{
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    fillConnectInfo(protocol, device, &info);
    // The factory releases the old object first; after a failure the slot is empty.
    int rc = mCreateConnect(&mProtocol, &info, mStatus->getViscaResponse() ? 1 : 0);
    if (rc == 0) {
        LOG_INFO("camera %d connected (protocol %d)", device->channel, protocol);
    } else {
        LOG_ERR("camera %d connect fail %d (protocol %d)", device->channel, rc, protocol);
    }
    return rc;
}

void Keyboard::fillConnectInfo(int protocol, const DeviceInfo *device, ConnectInfo *info)
{
    memset(info, 0, sizeof(*info));
    info->domainType = device->domainType;
    switch (protocol) {
    case PROTOCOL_ONVIF:
        info->protocol = protocol;
        info->port = device->ctrlPort;
        copyString(info->host, device->ip, sizeof(info->host));
        copyString(info->username, device->ctrlUsername, sizeof(info->username));
        copyString(info->password, device->ctrlPassword, sizeof(info->password));
        break;
    case PROTOCOL_VISCA_UDP:
    case PROTOCOL_VISCA_TCP:
    case PROTOCOL_SONY_VISCA_UDP:
        info->protocol = protocol;
        info->port = device->ctrlPort;
        copyString(info->host, device->ip, sizeof(info->host));
        break;
    case PROTOCOL_VISCA_WEBSOCKET:
        info->protocol = protocol;
        info->port = device->ctrlPort;
        copyString(info->host, device->ip, sizeof(info->host));
        copyString(info->password, device->ctrlPassword, sizeof(info->password));
        break;
    case PROTOCOL_VISCA:
    case PROTOCOL_PELCOD:
    case PROTOCOL_PELCOP:
        info->protocol = protocol;
        info->address = device->address;
        info->baudrate = device->baudrate;
        break;
    default:
        // Protocol 0, which the factory refuses.
        break;
    }
}

void Keyboard::setConnectResult(int result)
{
    mStatus->setConnectStatus(connectStatusOfResult(result));
}

void Keyboard::showConnectState()
{
    refreshUi(REFRESH_CONNECT_STATE, nullptr, 0);
}

void Keyboard::readCameraModes()
{
    int wb;
    int ae;
    {
        ReadLockGuard guard(&mRwLock);
        if (mProtocol == nullptr) {
            return;
        }
        wb = mProtocol->getWbMode();
        ae = mProtocol->getAeMode();
    }
    mStatus->setWhiteBalanceMode(whiteBalancePositionOf(wb));
    mStatus->setExposureMode(exposurePositionOf(ae));
}

int Keyboard::lookupChannel(int channel, DeviceInfo *out)
{
    memset(static_cast<void *>(out), 0, sizeof(*out)); // a zeroed record, not a new one's defaults
    int rows = -1;
    {
        ReadLockGuard guard(&mRwLock);
        if (mDatabase != nullptr) {
            rows = mDatabase->getDeviceByChannel(out, channel);
        }
    }
    if (rows < 1 || out->channel != channel) {
        return -1;
    }
    return 0;
}

int Keyboard::onConnectDev(int channel)
{
    DeviceInfo device;
    if (lookupChannel(channel, &device) != 0) {
        return -1;
    }
    connectDevice(&device); // the outcome is in connectStatus
    return 0;
}

int Keyboard::connectMatrixChannel(int channel)
{
    DeviceInfo device;
    if (lookupChannel(channel, &device) != 0) {
        return -1;
    }
    return connectDeviceSteps(&device, true);
}
