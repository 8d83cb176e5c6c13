// The disable and invert rule of the joystick directions; see JoystickDirection.h.
#include "app/JoystickDirection.h"

#include "common/CtrlCmd.h"
#include "input/KeyCode.h"

namespace {

// Each direction as its two halves: -1 up / left, +1 down / right, 0 none.
struct DirectionRow {
    int keyCode;
    int tilt;
    int pan;
};

const DirectionRow kDirections[] = {
    {KEYCODE_JOY_UP, -1, 0},       {KEYCODE_JOY_DOWN, 1, 0},        {KEYCODE_JOY_LEFT, 0, -1},
    {KEYCODE_JOY_RIGHT, 0, 1},     {KEYCODE_JOY_UP_LEFT, -1, -1},   {KEYCODE_JOY_UP_RIGHT, -1, 1},
    {KEYCODE_JOY_DOWN_LEFT, 1, -1}, {KEYCODE_JOY_DOWN_RIGHT, 1, 1},
};

// Needs at least one nonzero half: (0, 0) would come out as CTRL_PTZ_DOWN. Each row of kDirections
// has one, and a sign change never turns it into zero.
int commandOf(int tilt, int pan)
{
    if (pan == 0) {
        return tilt < 0 ? CTRL_PTZ_UP : CTRL_PTZ_DOWN;
    }
    if (tilt == 0) {
        return pan < 0 ? CTRL_PTZ_LEFT : CTRL_PTZ_RIGHT;
    }
    if (tilt < 0) {
        return pan < 0 ? CTRL_PTZ_UP_LEFT : CTRL_PTZ_UP_RIGHT;
    }
    return pan < 0 ? CTRL_PTZ_DOWN_LEFT : CTRL_PTZ_DOWN_RIGHT;
}

} // namespace

JoystickMove resolveJoystickMove(int keyCode, const JoystickSwitches &switches)
{
    for (const DirectionRow &row : kDirections) {
        if (row.keyCode != keyCode) {
            continue;
        }
        // Tests the row before inversion, which is enough because inverting never moves a part to
        // the other axis. A diagonal with one disabled axis is refused whole, not cut down to its
        // free axis.
        if (row.pan != 0 && switches.disablePan == 1) {
            return {JOYSTICK_PAN_DISABLED, 0};
        }
        if (row.tilt != 0 && switches.disableTilt == 1) {
            return {JOYSTICK_TILT_DISABLED, 0};
        }
        // KEYCODE_JOY_UP_LEFT is (-1, -1); with invertPan alone it becomes (-1, 1), which
        // commandOf turns into CTRL_PTZ_UP_RIGHT.
        int tilt = switches.invertTilt ? -row.tilt : row.tilt;
        int pan = switches.invertPan ? -row.pan : row.pan;
        return {JOYSTICK_SEND, commandOf(tilt, pan)};
    }
    return {JOYSTICK_NOT_A_MOVE, 0};
}
