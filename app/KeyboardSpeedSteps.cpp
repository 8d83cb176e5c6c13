// Speed and grade steps of knob 1 (and the speed-grade keys): the keyboard's pan-tilt and preset
// grades in config.xml, the current camera's pan, tilt and zoom speeds in the device database.
#include "app/Keyboard.h"

#include <cstdint>

#include "app/KeyCycles.h"
#include "app/KeyEvent.h"
#include "status/SysStatus.h"
#include "common/LockGuard.h"
#include "common/Paths.h"
#include "input/InputEvent.h"
#include "store/ConfigXml.h"
#include "store/Database.h"
#include "ui/DisplayCodes.h"

namespace {

// The bounds of each camera speed and the text that shows it.
struct DeviceSpeedRow {
    int speed;
    int hi;
    RefreshCode prompt;
};

const DeviceSpeedRow kDeviceSpeeds[] = {
    {DEVICE_SPEED_PAN, PAN_SPEED_GRADE_MAX, REFRESH_PAN_SPEED_GRADE},
    {DEVICE_SPEED_TILT, TILT_SPEED_GRADE_MAX, REFRESH_TILT_SPEED_GRADE},
    {DEVICE_SPEED_ZOOM, ZOOM_SPEED_GRADE_MAX, REFRESH_ZOOM_SPEED_GRADE},
};

int32_t *speedField(DeviceInfo *device, int speed)
{
    switch (speed) {
    case DEVICE_SPEED_PAN:
        return &device->panSpeed;
    case DEVICE_SPEED_TILT:
        return &device->tiltSpeed;
    default:
        return &device->zoomSpeed;
    }
}

} // namespace

void Keyboard::showGrade(const InputEvent *event, RefreshCode prompt, int value)
{
    int32_t data = value;
    setPromptMsg(prompt, getPromptType(event), &data, sizeof(data));
}

void Keyboard::stepPanTiltSpeedGrade(const InputEvent *event, int delta)
{
    if (mStatus == nullptr) {
        return;
    }
    int value = mStatus->getTiltSpeedGrade();
    int next = stepWithin(value, delta, 1, TILT_SPEED_GRADE_MAX);
    if (next != value) {
        mStatus->setTiltSpeedGrade(next);
        mStatus->setPanSpeedGrade(next);
        // Failed writes are left as they are: the grade holds until the next start.
        xmlModifyTiltSpeedGrade(PATH_CONFIG_XML, next);
        xmlModifyPanSpeedGrade(PATH_CONFIG_XML, next);
    }
    showGrade(event, REFRESH_PAN_TILT_SPEED_GRADE, next);
}

void Keyboard::stepPresetSpeedGrade(const InputEvent *event, int delta)
{
    if (mStatus == nullptr) {
        return;
    }
    // Stored every time, at the bound too.
    int next = stepWithin(mStatus->getPresetSpeedGrade(), delta, 1, PRESET_SPEED_GRADE_MAX);
    mStatus->setPresetSpeedGrade(next);
    xmlModifyPresetSpeedGrade(PATH_CONFIG_XML, next);
    showGrade(event, REFRESH_PRESET_SPEED_GRADE, next);
}

int Keyboard::storeDeviceSpeed(int channel, int speed, int value)
{
    // Only the changed speed goes back, into the row stored under the camera's channel as it is now:
    // a camera edited elsewhere keeps its other fields, and one deleted meanwhile stays deleted.
    ReadLockGuard guard(&mRwLock);
    if (mDatabase == nullptr) {
        return -1;
    }
    DeviceInfo row;
    if (mDatabase->getDeviceByChannel(&row, channel) < 1 || row.channel != channel) {
        return -1;
    }
    *speedField(&row, speed) = value;
    return mDatabase->addDevice(&row, sizeof(row));
}

void Keyboard::stepDeviceSpeed(const InputEvent *event, int speed, int delta)
{
    if (mStatus == nullptr) {
        return;
    }
    const DeviceSpeedRow *row = nullptr;
    for (const DeviceSpeedRow &r : kDeviceSpeeds) {
        if (r.speed == speed) {
            row = &r;
        }
    }
    if (row == nullptr) {
        return;
    }
    DeviceInfo device;
    mStatus->getCurrentDevice(&device);
    int value = *speedField(&device, speed);
    int next = stepWithin(value, delta, 1, row->hi);
    if (next != value) {
        switch (speed) {
        case DEVICE_SPEED_PAN:
            mStatus->setCurrentPanSpeed(next);
            break;
        case DEVICE_SPEED_TILT:
            mStatus->setCurrentTiltSpeed(next);
            break;
        default:
            mStatus->setCurrentZoomSpeed(next);
            break;
        }
        storeDeviceSpeed(device.channel, speed, next);
    }
    showGrade(event, row->prompt, next);
}

void Keyboard::panTiltSpeedGradeUp(const InputEvent *event) { stepPanTiltSpeedGrade(event, 1); }
void Keyboard::panTiltSpeedGradeDown(const InputEvent *event) { stepPanTiltSpeedGrade(event, -1); }
void Keyboard::zoomSpeedUp(const InputEvent *event) { stepDeviceSpeed(event, DEVICE_SPEED_ZOOM, 1); }
void Keyboard::zoomSpeedDown(const InputEvent *event) { stepDeviceSpeed(event, DEVICE_SPEED_ZOOM, -1); }
void Keyboard::panSpeedUp(const InputEvent *event) { stepDeviceSpeed(event, DEVICE_SPEED_PAN, 1); }
void Keyboard::panSpeedDown(const InputEvent *event) { stepDeviceSpeed(event, DEVICE_SPEED_PAN, -1); }
void Keyboard::tiltSpeedUp(const InputEvent *event) { stepDeviceSpeed(event, DEVICE_SPEED_TILT, 1); }
void Keyboard::tiltSpeedDown(const InputEvent *event) { stepDeviceSpeed(event, DEVICE_SPEED_TILT, -1); }
void Keyboard::presetSpeedGradeUp(const InputEvent *event) { stepPresetSpeedGrade(event, 1); }
void Keyboard::presetSpeedGradeDown(const InputEvent *event) { stepPresetSpeedGrade(event, -1); }

void Keyboard::onPtSpeedGradeUp(const InputEvent *event)
{
    if (isKnobTurn(event)) {
        panTiltSpeedGradeUp(event);
    }
}

void Keyboard::onPtSpeedGradeDown(const InputEvent *event)
{
    if (isKnobTurn(event)) {
        panTiltSpeedGradeDown(event);
    }
}

void Keyboard::onZoomSpeedUp(const InputEvent *event)
{
    if (isKnobTurn(event)) {
        zoomSpeedUp(event);
    }
}

void Keyboard::onZoomSpeedDown(const InputEvent *event)
{
    if (isKnobTurn(event)) {
        zoomSpeedDown(event);
    }
}
