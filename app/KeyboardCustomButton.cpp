// Custom-button runs of the controller. (Stand-in until custom buttons land: a start is logged and
// refused, so the connection and the joystick button have something to call.)
#include "app/Keyboard.h"

#include "common/Log.h"
#include "input/InputEvent.h"

int Keyboard::startCustomButton(int key, int number)
{
    LOG_INFO("custom button %d for key %d: not built", number, key);
    return -1;
}

int Keyboard::onJoystickButtonShortPress(const InputEvent *event)
{
    // The joystick button's short press runs button 5.
    return startCustomButton(event != nullptr ? event->keyCode : 0, 5);
}
