// Event tests of the key handlers; see KeyEvent.h.
#include "app/KeyEvent.h"

#include "input/InputEvent.h"
#include "input/McuFrame.h"
#include "ui/DisplayCodes.h"

namespace {

// Classifies input events for the key handlers. Each event test goes through this helper, which
// checks the pointer before it reads the kind; the tests that also look at keyState do so after
// it, so a null event ends in false and is never read. promptTypeOfKind stands apart: it takes a
// bare kind and needs no event.
bool isKind(const InputEvent *event, int kind)
{
    return event != nullptr && event->kind == kind;
}

} // namespace

bool isKeyPress(const InputEvent *event)
{
    // Not the opposite of isKeyRelease: both are false for a null event, another kind or any other
    // key state, so a handler must not take "no press" for a release.
    return isKind(event, MCU_CMD_KEY) && event->keyState == KEY_STATE_PRESSED;
}

bool isKeyRelease(const InputEvent *event)
{
    return isKind(event, MCU_CMD_KEY) && event->keyState == KEY_STATE_RELEASED;
}

bool isJoystickEvent(const InputEvent *event)
{
    return isKind(event, MCU_CMD_JOYSTICK);
}

bool isJoystickZoomEvent(const InputEvent *event)
{
    return isKind(event, MCU_CMD_JOYSTICK_ZOOM);
}

bool isZoomEvent(const InputEvent *event)
{
    return isKind(event, MCU_CMD_ZOOM);
}

bool isZoomSpeedEvent(const InputEvent *event)
{
    return isKind(event, MCU_CMD_ZOOM_SPEED);
}

bool isKnobTurn(const InputEvent *event)
{
    return isKind(event, MCU_CMD_KNOB_ROTATE);
}

bool isKnobPush(const InputEvent *event)
{
    return isKind(event, MCU_CMD_KNOB_PRESS) && event->keyState == KEY_STATE_PRESSED;
}

bool isKnobRelease(const InputEvent *event)
{
    return isKind(event, MCU_CMD_KNOB_PRESS) && event->keyState == KEY_STATE_RELEASED;
}

int promptTypeOfKind(int kind)
{
    switch (kind) {
    case MCU_CMD_KEY:
    case MCU_CMD_JOYSTICK_BUTTON:
    case MCU_CMD_KNOB_PRESS:
        return PROMPT_SHOW_ALWAYS;
    case MCU_CMD_KNOB_ROTATE:
        return PROMPT_SHOW_TRANSIENT;
    case MCU_CMD_JOYSTICK:
    case MCU_CMD_JOYSTICK_ZOOM:
    case MCU_CMD_ZOOM:
    case MCU_CMD_FOCUS:
    case MCU_CMD_ZOOM_SPEED:
        return PROMPT_SHOW_ON_CHANGE;
    default:
        return 0;
    }
}
