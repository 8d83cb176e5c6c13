// Control-page key handlers for the picture: exposure, iris, shutter, gain, brightness, white
// balance and colour gains, backlight and focus lock, their mode cycles and the knob selectors.
#include "app/Keyboard.h"

#include "app/KeyCycles.h"
#include "app/KeyEvent.h"
#include "status/SysStatus.h"
#include "common/CtrlCmd.h"
#include "input/InputEvent.h"
#include "input/KeyCode.h"
#include "ui/DisplayCodes.h"

// Turns key and knob events into picture commands for the camera. A plain handler hands
// pressPattern the event, the edge it acts on, a prompt code and a command. Selector pushes send
// no command: they store an item in mStatus, and the item up and down handlers read it at the next
// knob turn to pick the concrete handler. The mode keys step a stored mode and run the handler
// which the control-page table holds for it. The stored modes and flags follow the presses,
// whatever the camera answers.
void Keyboard::onAeAuto(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_AUTO_EXPOSURE, CTRL_IMAGE_AE_AUTO);
}

void Keyboard::onAeManual(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_MANUAL_EXPOSURE, CTRL_IMAGE_AE_MANUAL);
}

void Keyboard::onAeShutterPriority(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_SHUTTER_PRIORITY, CTRL_IMAGE_AE_SHUTTER_PRIORITY);
}

void Keyboard::onAeIrisPriority(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_IRIS_PRIORITY, CTRL_IMAGE_AE_IRIS_PRIORITY);
}

void Keyboard::onAeBrightPriority(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_BRIGHTNESS_PRIORITY, CTRL_IMAGE_AE_BRIGHT);
}

// Reached by two ways: its own key row and onExposureItemUp. It acts on a turn, so the knob event
// passed on from there fits.
void Keyboard::onIrisOpen(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_TURN, REFRESH_IRIS_OPEN, CTRL_IMAGE_IRIS_OPEN);
}

void Keyboard::onIrisClose(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_TURN, REFRESH_IRIS_CLOSE, CTRL_IMAGE_IRIS_CLOSE);
}

// Sends one knob turn to the exposure value chosen last by onExposureSelect. With the gain item
// stored, a turn runs onGainUp and so CTRL_IMAGE_GAIN_UP.
void Keyboard::onExposureItemUp(const InputEvent *event)
{
    if (!isKnobTurn(event) || mStatus == nullptr) {
        return;
    }
    switch (mStatus->getExposureItem()) {
    case EXPOSURE_ITEM_SHUTTER:
        onShutterFast(event);
        break;
    case EXPOSURE_ITEM_GAIN:
        onGainUp(event);
        break;
    // Catches the iris item and every value that is neither shutter nor gain, so a turn still
    // drives something when no known item is stored.
    default:
        onIrisOpen(event);
        break;
    }
}

// Must keep the same cases as onExposureItemUp, or the two turning directions of one knob would
// change different values.
void Keyboard::onExposureItemDown(const InputEvent *event)
{
    if (!isKnobTurn(event) || mStatus == nullptr) {
        return;
    }
    switch (mStatus->getExposureItem()) {
    case EXPOSURE_ITEM_SHUTTER:
        onShutterSlow(event);
        break;
    case EXPOSURE_ITEM_GAIN:
        onGainDown(event);
        break;
    default:
        onIrisClose(event);
        break;
    }
}

void Keyboard::onShutterFast(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_TURN, REFRESH_SHUTTER_FAST, CTRL_IMAGE_SHUTTER_FAST);
}

void Keyboard::onShutterSlow(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_TURN, REFRESH_SHUTTER_SLOW, CTRL_IMAGE_SHUTTER_SLOW);
}

void Keyboard::onBrightUp(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_BRIGHT_UP, CTRL_IMAGE_AE_BRIGHT_UP);
}

void Keyboard::onBrightDown(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_BRIGHT_DOWN, CTRL_IMAGE_AE_BRIGHT_DOWN);
}

void Keyboard::onExpCompUp(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_EXPOSURE_COMP_UP, CTRL_IMAGE_EXP_COMP_UP);
}

void Keyboard::onExpCompDown(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_EXPOSURE_COMP_DOWN, CTRL_IMAGE_EXP_COMP_DOWN);
}

void Keyboard::onExpCompOn(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_EXPOSURE_COMP_ON, CTRL_IMAGE_EXP_COMP_ON);
}

void Keyboard::onExpCompOff(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_EXPOSURE_COMP_OFF, CTRL_IMAGE_EXP_COMP_OFF);
}

void Keyboard::onGainUp(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_TURN, REFRESH_GAIN_UP, CTRL_IMAGE_GAIN_UP);
}

void Keyboard::onGainDown(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_TURN, REFRESH_GAIN_DOWN, CTRL_IMAGE_GAIN_DOWN);
}

void Keyboard::onWbAuto(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_AUTO_WHITE_BALANCE, CTRL_IMAGE_WB_AUTO);
}

void Keyboard::onWbManual(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_MANUAL_WHITE_BALANCE, CTRL_IMAGE_WB_MANUAL);
}

void Keyboard::onWbIndoor(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_INDOOR_WHITE_BALANCE, CTRL_IMAGE_WB_INDOOR);
}

void Keyboard::onWbOutdoor(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_OUTDOOR_WHITE_BALANCE, CTRL_IMAGE_WB_OUTDOOR);
}

void Keyboard::onWbOnePush(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_ONE_PUSH_WHITE_BALANCE, CTRL_IMAGE_WB_ONE_PUSH);
}

// The mode is read again at each event, so a release is dropped too once the cycle has moved on
// from one push.
void Keyboard::onWbOnePushTrigger(const InputEvent *event)
{
    // Only right after the cycle selected one push; otherwise not even a prompt.
    if (mStatus != nullptr && mStatus->getWhiteBalanceMode() == WB_CYCLE_ONE_PUSH) {
        pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_ONE_PUSH_TRIGGER, CTRL_IMAGE_WB_ONE_PUSH_TRIGGER);
    }
}

// Shared body of the four colour gain handlers. It sends one command per turn event and ignores
// the result, because imageCtrl itself shows a failure on the control page.
void Keyboard::knobTurnCommand(const InputEvent *event, RefreshCode prompt, int cmd)
{
    if (isKnobTurn(event)) {
        // Prompt first: a failing imageCtrl queues its result for the display, and a prompt sent
        // afterwards would come behind that result.
        promptFor(event, prompt);
        imageCtrl(cmd, nullptr, true);
    }
}

void Keyboard::onBGainUp(const InputEvent *event)
{
    knobTurnCommand(event, REFRESH_B_GAIN_UP, CTRL_IMAGE_BGAIN_UP);
}

void Keyboard::onBGainDown(const InputEvent *event)
{
    knobTurnCommand(event, REFRESH_B_GAIN_DOWN, CTRL_IMAGE_BGAIN_DOWN);
}

void Keyboard::onRGainUp(const InputEvent *event)
{
    knobTurnCommand(event, REFRESH_R_GAIN_UP, CTRL_IMAGE_RGAIN_UP);
}

void Keyboard::onRGainDown(const InputEvent *event)
{
    knobTurnCommand(event, REFRESH_R_GAIN_DOWN, CTRL_IMAGE_RGAIN_DOWN);
}

// Blue is the only value tested; any other stored item drives the red gain. onColorGainDown has to
// split the same way.
void Keyboard::onColorGainUp(const InputEvent *event)
{
    if (!isKnobTurn(event) || mStatus == nullptr) {
        return;
    }
    if (mStatus->getColorGainItem() == COLOR_GAIN_ITEM_BLUE) {
        onBGainUp(event);
    } else {
        onRGainUp(event);
    }
}

void Keyboard::onColorGainDown(const InputEvent *event)
{
    if (!isKnobTurn(event) || mStatus == nullptr) {
        return;
    }
    if (mStatus->getColorGainItem() == COLOR_GAIN_ITEM_BLUE) {
        onBGainDown(event);
    } else {
        onRGainDown(event);
    }
}

// Runs another key's handler as if that key had been pressed. The handler gets the event of the
// mode key, so event->keyCode is not the keyCode searched for here, and a handler used this way
// must not decide by it. A code without a row does nothing.
void Keyboard::runModeKey(int keyCode, const InputEvent *event)
{
    int count = 0;
    const KeyTableRow *table = keyTableOf(MENU_PAGE_CONTROL, &count);
    for (int i = 0; i < count; i++) {
        if (table[i].keyCode == keyCode) {
            (this->*table[i].handler)(event);
            return;
        }
    }
}

// A press takes one step of the cycle and a release only clears the status. The release is not
// passed to the mode's own handler, so the clearing has to be asked for here.
void Keyboard::onWbModeKey(const InputEvent *event)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKeyPress(event)) {
        int next = 0;
        // The step answers with a key code, not a command. If it gives KEYCODE_WB_INDOOR,
        // runModeKey finds onWbIndoor, which sends CTRL_IMAGE_WB_INDOOR. Zero means no step:
        // nothing is sent and the stored mode stays.
        int modeKey = whiteBalanceCycleStep(mStatus->getWhiteBalanceMode(), &next);
        if (modeKey != 0) {
            runModeKey(modeKey, event);
            // Stored whatever the camera answered: the next press moves on.
            mStatus->setWhiteBalanceMode(next);
        }
    } else if (isKeyRelease(event)) {
        clearStatusLater();
    }
}

void Keyboard::onAeModeKey(const InputEvent *event)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKeyPress(event)) {
        int next = 0;
        int modeKey = exposureCycleStep(mStatus->getExposureMode(), &next);
        if (modeKey != 0) {
            runModeKey(modeKey, event);
            // Stored after the handler has run, so the handler still sees the old mode, and stored
            // even if the command failed, so the cycle cannot stick at a mode the camera refuses.
            mStatus->setExposureMode(next);
        }
    } else if (isKeyRelease(event)) {
        clearStatusLater();
    }
}

void Keyboard::onBacklightKey(const InputEvent *event)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKeyPress(event)) {
        // Read once before the flip; prompt and command both depend on the old value. With the
        // flag on, the press stores off, prompts REFRESH_BACKLIGHT_OFF and sends
        // CTRL_IMAGE_BACKLIGHT_OFF.
        bool wasOn = mStatus->isBacklightOn();
        mStatus->setBacklightOn(!wasOn);
        promptFor(event, wasOn ? REFRESH_BACKLIGHT_OFF : REFRESH_BACKLIGHT_ON);
        imageCtrl(wasOn ? CTRL_IMAGE_BACKLIGHT_OFF : CTRL_IMAGE_BACKLIGHT_ON, nullptr, true);
    } else if (isKeyRelease(event)) {
        clearStatusLater();
    }
}

// Toggles like onBacklightKey: the flag is flipped before the command goes out and is not set back
// when the command fails.
void Keyboard::onAfLockKey(const InputEvent *event)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKeyPress(event)) {
        bool wasLocked = mStatus->isAfLockOn();
        mStatus->setAfLockOn(!wasLocked);
        promptFor(event, wasLocked ? REFRESH_AUTO_FOCUS_UNLOCK : REFRESH_AUTO_FOCUS_LOCK);
        imageCtrl(wasLocked ? CTRL_IMAGE_FOCUS_UNLOCK : CTRL_IMAGE_FOCUS_LOCK, nullptr, true);
    } else if (isKeyRelease(event)) {
        clearStatusLater();
    }
}

void Keyboard::onBacklightOn(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_BACKLIGHT_ON, CTRL_IMAGE_BACKLIGHT_ON);
}

void Keyboard::onBacklightOff(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_BACKLIGHT_OFF, CTRL_IMAGE_BACKLIGHT_OFF);
}

// Changes only which gain the next knob turns drive; the camera hears nothing until then.
void Keyboard::onColorGainSelect(const InputEvent *event)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKnobPush(event)) {
        int item = colorGainItemAfterSelect(mStatus->getColorGainItem());
        mStatus->setColorGainItem(item);
        promptFor(event, item == COLOR_GAIN_ITEM_RED ? REFRESH_R_GAIN : REFRESH_B_GAIN);
    } else if (isKnobRelease(event)) {
        clearStatusLater();
    }
}

void Keyboard::onSpeedSelect(const InputEvent *event)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKnobPush(event)) {
        int item = speedItemAfterSelect(mStatus->getSpeedItem());
        mStatus->setSpeedItem(item);
        // Zoom is the starting value, so it is also the prompt for any item other than pan and
        // tilt.
        RefreshCode prompt = REFRESH_ZOOM_SPEED;
        if (item == SPEED_ITEM_PAN_SPEED) {
            prompt = REFRESH_PAN_SPEED;
        } else if (item == SPEED_ITEM_TILT_SPEED) {
            prompt = REFRESH_TILT_SPEED;
        }
        promptFor(event, prompt);
    } else if (isKnobRelease(event)) {
        clearStatusLater();
    }
}

void Keyboard::onExposureSelect(const InputEvent *event)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKnobPush(event)) {
        int item = exposureItemAfterSelect(mStatus->getExposureItem());
        // A negative item means there is nothing to select: the stored item stays and no prompt
        // appears.
        if (item < 0) {
            return;
        }
        mStatus->setExposureItem(item);
        RefreshCode prompt = REFRESH_SHUTTER;
        if (item == EXPOSURE_ITEM_GAIN) {
            prompt = REFRESH_GAIN;
        } else if (item == EXPOSURE_ITEM_IRIS) {
            prompt = REFRESH_IRIS;
        }
        promptFor(event, prompt);
    } else if (isKnobRelease(event)) {
        clearStatusLater();
    }
}

void Keyboard::onFocusModeKey(const InputEvent *event)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKnobPush(event)) {
        // The new mode is stored before its handler runs. Any mode other than FOCUS_MODE_MANUAL
        // ends in onAutoFocus, and both handlers receive the knob push event, not one of their own
        // keys.
        int mode = focusModeAfterPush(mStatus->getFocusMode());
        mStatus->setFocusMode(mode);
        if (mode == FOCUS_MODE_MANUAL) {
            onManualFocus(event);
        } else {
            onAutoFocus(event);
        }
    } else if (isKnobRelease(event)) {
        clearStatusLater();
    }
}
