// The edition's key operations: the speed item of knob 1, the camera keys, the interface toggle of
// the joystick button's long press and the VISCA address key.
#include "app/KeyboardVideoConf.h"

#include <cstdint>
#include <cstring>

#include "app/KeyCycles.h"
#include "app/KeyEvent.h"
#include "status/SysStatus.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "common/Paths.h"
#include "common/Utils.h"
#include "input/InputEvent.h"
#include "store/ConfigXml.h"
#include "ui/DisplayCodes.h"

// Turns knob and key events into speed steps, camera connections and interface changes, checking
// the event before acting. Both directions of the knob meet in one switch on the speed item held
// in mStatus, which passes on the signed step. The interface toggle writes the active interface to
// that same status object, and the VISCA address key reads it, so a toggle decides whether the
// address key does anything.
void KeyboardVideoConf::stepSpeedItem(const InputEvent *event, int delta)
{
    if (!isKnobTurn(event) || mStatus == nullptr) {
        return;
    }
    switch (mStatus->getSpeedItem()) {
    case SPEED_ITEM_PAN_TILT_GRADE:
        stepPanTiltSpeedGrade(event, delta);
        break;
    case SPEED_ITEM_ZOOM_SPEED:
        stepDeviceSpeed(event, DEVICE_SPEED_ZOOM, delta);
        break;
    case SPEED_ITEM_PAN_SPEED:
        stepDeviceSpeed(event, DEVICE_SPEED_PAN, delta);
        break;
    case SPEED_ITEM_TILT_SPEED:
        stepDeviceSpeed(event, DEVICE_SPEED_TILT, delta);
        break;
    case SPEED_ITEM_PRESET_GRADE:
        stepPresetSpeedGrade(event, delta);
        break;
    default:
        break;
    }
}

void KeyboardVideoConf::onSpeedItemUp(const InputEvent *event)
{
    stepSpeedItem(event, 1);
}

void KeyboardVideoConf::onSpeedItemDown(const InputEvent *event)
{
    stepSpeedItem(event, -1);
}

void KeyboardVideoConf::onCameraKey(const InputEvent *event)
{
    if (!isKeyPress(event)) {
        return;
    }
    // The refresh is requested before the connection with the same channel, so it does not wait
    // behind onConnectDev.
    int32_t channel = cameraKeyChannel(event->keyCode);
    refreshUi(REFRESH_CAM, &channel, sizeof(channel));
    onConnectDev(channel);
}

void KeyboardVideoConf::toggleActiveInterface(const InputEvent *flag)
{
    // Reached through a key table the call carries its event and does nothing; the joystick
    // button's long press passes none.
    if (flag != nullptr || mStatus == nullptr) {
        return;
    }
    // A value other than network, even an unexpected one, leads to network.
    int next = (mStatus->getActiveInterface() == ACTIVE_INTERFACE_NETWORK) ? ACTIVE_INTERFACE_ANALOG
                                                                            : ACTIVE_INTERFACE_NETWORK;
    // Status and stored setting change before the refresh and reconnect, so both run with the new
    // interface in force.
    mStatus->setActiveInterface(next);
    xmlModifyActiveIf(PATH_CONFIG_XML, next == ACTIVE_INTERFACE_NETWORK ? 1 : 0);
    // The queues are emptied before the new refresh is posted; the other way round could discard
    // it.
    clearUiQueues();
    refreshUi(REFRESH_ACTIVE_INTERFACE, nullptr, 0);
    msleep(50);
    reconnectCurrentDevice();
}

void KeyboardVideoConf::onViscaAddressKey(const InputEvent *event)
{
    if (!isKeyPress(event) || mStatus == nullptr) {
        return;
    }
    if (mStatus->getActiveInterface() != ACTIVE_INTERFACE_ANALOG ||
        mStatus->getCurrentAnalogProtocol() != PROTOCOL_VISCA) {
        return;
    }
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    // Only the low byte is sent: address 7 stays 7, while 257 would become 1.
    param.address = static_cast<uint8_t>(mStatus->getCurrentAddress() & 0xFF);
    otherCtrl(CTRL_OTHER_SET_ADDRESS, &param, true);
}
