// Key lights of the keypad and the camera-state lights (focus, exposure, white balance). Only the
// keypad link has lights; a key code without a keypad key changes nothing.
#include "app/Keyboard.h"

#include <cstring>

#include "status/SysStatus.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "common/LockGuard.h"
#include "input/InputSystemMcu.h"
#include "input/KeyCode.h"

void Keyboard::setKeyLed(int keyCode, bool on, int value, bool commit)
{
    ReadLockGuard guard(&mRwLock);
    InputSystemMcu *mcu = dynamic_cast<InputSystemMcu *>(mInput);
    if (mcu == nullptr) {
        return;
    }
    int key = mcuKeyOfKeyCode(mcu, keyCode);
    if (key <= 0) {
        return;
    }
    if (on) {
        mcuSetKeyLedOn(mcu, key, value);
    } else {
        mcuSetKeyLedOff(mcu, key, value);
    }
    if (commit) {
        mcuCommitLeds(mcu);
    }
}

void Keyboard::setKeyLedOn(int keyCode, int value, bool commit)
{
    setKeyLed(keyCode, true, value, commit);
}

void Keyboard::setKeyLedOff(int keyCode, int value, bool commit)
{
    setKeyLed(keyCode, false, value, commit);
}

namespace {

// One camera-state light: the inquiry that reads the mode, the answer that means "auto", the
// status flag it sets and the key that shows it.
struct StateLight {
    int inquiry;
    int autoAnswer;
    void (SysStatus::*setFlag)(bool);
    int keyCode;
};

const StateLight FOCUS_LIGHT = {CTRL_IMAGE_INQ_FOCUS_MODE, INQ_FOCUS_AUTO, &SysStatus::setAutoFocus, KEYCODE_AUTO_FOCUS};
const StateLight EXPOSURE_LIGHT = {CTRL_IMAGE_INQ_AE_MODE, INQ_AE_AUTO, &SysStatus::setAutoExposure, KEYCODE_AE_AUTO};
const StateLight WHITE_BALANCE_LIGHT = {CTRL_IMAGE_INQ_WB_MODE, INQ_WB_AUTO, &SysStatus::setAutoWhiteBalance,
                                        KEYCODE_WB_AUTO};

struct CommandRange {
    int first;
    int last;
};

// What a command does to the three lights: the commands that switch a mode to auto, and those
// that leave auto (by CtrlCmd number ranges; an empty range is {0, -1}).
struct CommandLight {
    const StateLight *light;
    int autoCommand;
    CommandRange manual[4];
};

const CommandLight COMMAND_LIGHTS[] = {
    {&FOCUS_LIGHT, CTRL_IMAGE_FOCUS_AUTO, {{27, 27}, {33, 36}, {0, -1}, {0, -1}}},
    {&EXPOSURE_LIGHT, CTRL_IMAGE_AE_AUTO, {{41, 44}, {49, 52}, {63, 64}, {0, -1}}},
    {&WHITE_BALANCE_LIGHT, CTRL_IMAGE_WB_AUTO, {{68, 71}, {73, 73}, {78, 81}, {0, -1}}},
};

int updateStateLight(Keyboard *keyboard, SysStatus *status, const StateLight &light)
{
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    int rc = keyboard->inquireImage(light.inquiry, &param);
    bool isAuto = (rc == 0 && param.result == light.autoAnswer);
    (status->*light.setFlag)(isAuto);
    if (isAuto) {
        keyboard->setKeyLedOn(light.keyCode, 0, true);
    } else {
        keyboard->setKeyLedOff(light.keyCode, 0, true);
    }
    return rc;
}

} // namespace

int Keyboard::updateFocusLed()
{
    return updateStateLight(this, mStatus, FOCUS_LIGHT);
}

int Keyboard::updateExposureLed()
{
    return updateStateLight(this, mStatus, EXPOSURE_LIGHT);
}

int Keyboard::updateWhiteBalanceLed()
{
    return updateStateLight(this, mStatus, WHITE_BALANCE_LIGHT);
}

void Keyboard::updateLedsForCommand(int cmd)
{
    for (const CommandLight &row : COMMAND_LIGHTS) {
        bool toAuto = (cmd == row.autoCommand);
        bool toManual = false;
        for (const CommandRange &range : row.manual) {
            toManual = toManual || (cmd >= range.first && cmd <= range.last);
        }
        if (!toAuto && !toManual) {
            continue;
        }
        (mStatus->*row.light->setFlag)(toAuto);
        if (toAuto) {
            setKeyLedOn(row.light->keyCode, 0, true);
        } else {
            setKeyLedOff(row.light->keyCode, 0, true);
        }
    }
}
