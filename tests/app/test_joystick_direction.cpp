// The disable and invert rule of the joystick, straight and diagonal, as one table.
#include "app/JoystickDirection.h"

#include <gtest/gtest.h>

#include "common/CtrlCmd.h"
#include "input/KeyCode.h"

namespace {

// The expected cmd is compared in every row, also where nothing is to be sent. A refused move or a
// key that is no direction must therefore come back with cmd 0 and not with the direction it would
// have had.
struct MoveCase {
    const char *label;
    int keyCode;
    JoystickSwitches switches; // disablePan, disableTilt, invertPan, invertTilt
    int outcome;
    int cmd;
};

// The switches are filled by position: two integers, then two bools. Swapping pan and tilt inside
// either pair would still compile and silently exchange the axes.
const JoystickSwitches kPlain = {0, 0, false, false};
const JoystickSwitches kInvTilt = {0, 0, false, true};
const JoystickSwitches kInvPan = {0, 0, true, false};
const JoystickSwitches kInvBoth = {0, 0, true, true};
const JoystickSwitches kNoPan = {1, 0, false, false};
const JoystickSwitches kNoTilt = {0, 1, false, false};
const JoystickSwitches kNoBoth = {1, 1, false, false};
// Mixes the two rules on different axes: with tilt disabled, a left move still goes out and is
// still mirrored to right.
const JoystickSwitches kNoTiltInvPan = {0, 1, true, false};
// The disable switches are integers, so 2 and -1 tell a comparison with 1 apart from a plain test
// for non-zero, which would disable both axes here.
const JoystickSwitches kOddSwitch = {2, -1, false, false}; // only exactly 1 disables

const int SEND = JOYSTICK_SEND;
const int NOPAN = JOYSTICK_PAN_DISABLED;
const int NOTILT = JOYSTICK_TILT_DISABLED;

// Each axis is mirrored on its own, so up-left becomes down-left with tilt inverted and down-right
// with both. A diagonal needs both axes enabled and is refused whole, never reduced to the axis
// that is left; when both are disabled the answer names pan. The tele row uses disabled switches
// to show that a key which is no direction is reported as such before any switch counts.
const MoveCase kCases[] = {
    {"up", KEYCODE_JOY_UP, kPlain, SEND, CTRL_PTZ_UP},
    {"down", KEYCODE_JOY_DOWN, kPlain, SEND, CTRL_PTZ_DOWN},
    {"left", KEYCODE_JOY_LEFT, kPlain, SEND, CTRL_PTZ_LEFT},
    {"right", KEYCODE_JOY_RIGHT, kPlain, SEND, CTRL_PTZ_RIGHT},
    {"up-left", KEYCODE_JOY_UP_LEFT, kPlain, SEND, CTRL_PTZ_UP_LEFT},
    {"up-right", KEYCODE_JOY_UP_RIGHT, kPlain, SEND, CTRL_PTZ_UP_RIGHT},
    {"down-left", KEYCODE_JOY_DOWN_LEFT, kPlain, SEND, CTRL_PTZ_DOWN_LEFT},
    {"down-right", KEYCODE_JOY_DOWN_RIGHT, kPlain, SEND, CTRL_PTZ_DOWN_RIGHT},
    // Inverted tilt mirrors only up and down.
    {"up inv tilt", KEYCODE_JOY_UP, kInvTilt, SEND, CTRL_PTZ_DOWN},
    {"down inv tilt", KEYCODE_JOY_DOWN, kInvTilt, SEND, CTRL_PTZ_UP},
    {"left inv tilt", KEYCODE_JOY_LEFT, kInvTilt, SEND, CTRL_PTZ_LEFT},
    {"up-left inv tilt", KEYCODE_JOY_UP_LEFT, kInvTilt, SEND, CTRL_PTZ_DOWN_LEFT},
    {"down-right inv tilt", KEYCODE_JOY_DOWN_RIGHT, kInvTilt, SEND, CTRL_PTZ_UP_RIGHT},
    // Inverted pan mirrors only left and right.
    {"left inv pan", KEYCODE_JOY_LEFT, kInvPan, SEND, CTRL_PTZ_RIGHT},
    {"right inv pan", KEYCODE_JOY_RIGHT, kInvPan, SEND, CTRL_PTZ_LEFT},
    {"up inv pan", KEYCODE_JOY_UP, kInvPan, SEND, CTRL_PTZ_UP},
    {"up-left inv pan", KEYCODE_JOY_UP_LEFT, kInvPan, SEND, CTRL_PTZ_UP_RIGHT},
    {"down-left inv pan", KEYCODE_JOY_DOWN_LEFT, kInvPan, SEND, CTRL_PTZ_DOWN_RIGHT},
    // Both.
    {"up-left inv both", KEYCODE_JOY_UP_LEFT, kInvBoth, SEND, CTRL_PTZ_DOWN_RIGHT},
    {"up-right inv both", KEYCODE_JOY_UP_RIGHT, kInvBoth, SEND, CTRL_PTZ_DOWN_LEFT},
    {"down inv both", KEYCODE_JOY_DOWN, kInvBoth, SEND, CTRL_PTZ_UP},
    {"right inv both", KEYCODE_JOY_RIGHT, kInvBoth, SEND, CTRL_PTZ_LEFT},
    // Disabled pan: straight pan and every diagonal refused; tilt goes.
    {"left no pan", KEYCODE_JOY_LEFT, kNoPan, NOPAN, 0},
    {"right no pan", KEYCODE_JOY_RIGHT, kNoPan, NOPAN, 0},
    {"up no pan", KEYCODE_JOY_UP, kNoPan, SEND, CTRL_PTZ_UP},
    {"down-right no pan", KEYCODE_JOY_DOWN_RIGHT, kNoPan, NOPAN, 0},
    // Disabled tilt.
    {"up no tilt", KEYCODE_JOY_UP, kNoTilt, NOTILT, 0},
    {"down no tilt", KEYCODE_JOY_DOWN, kNoTilt, NOTILT, 0},
    {"left no tilt", KEYCODE_JOY_LEFT, kNoTilt, SEND, CTRL_PTZ_LEFT},
    {"up-left no tilt", KEYCODE_JOY_UP_LEFT, kNoTilt, NOTILT, 0},
    {"left no tilt inv pan", KEYCODE_JOY_LEFT, kNoTiltInvPan, SEND, CTRL_PTZ_RIGHT},
    // Both disabled: a diagonal names pan, straight moves their own axis.
    {"up-right no both", KEYCODE_JOY_UP_RIGHT, kNoBoth, NOPAN, 0},
    {"down-left no both", KEYCODE_JOY_DOWN_LEFT, kNoBoth, NOPAN, 0},
    {"up no both", KEYCODE_JOY_UP, kNoBoth, NOTILT, 0},
    {"left no both", KEYCODE_JOY_LEFT, kNoBoth, NOPAN, 0},
    // Only the value 1 disables.
    {"left odd switch", KEYCODE_JOY_LEFT, kOddSwitch, SEND, CTRL_PTZ_LEFT},
    {"up-left odd switch", KEYCODE_JOY_UP_LEFT, kOddSwitch, SEND, CTRL_PTZ_UP_LEFT},
    // Not a direction.
    {"centre", KEYCODE_JOY_CENTER, kPlain, JOYSTICK_NOT_A_MOVE, 0},
    {"tele", KEYCODE_TELE, kNoBoth, JOYSTICK_NOT_A_MOVE, 0},
    {"zero", 0, kPlain, JOYSTICK_NOT_A_MOVE, 0},
};

TEST(JoystickDirection, InvertAndDisableTable)
{
    for (const MoveCase &c : kCases) {
        // The label is attached to both checks below, so a failure names its row and the remaining
        // rows still run.
        SCOPED_TRACE(c.label);
        JoystickMove move = resolveJoystickMove(c.keyCode, c.switches);
        EXPECT_EQ(move.outcome, c.outcome);
        EXPECT_EQ(move.cmd, c.cmd);
    }
}

} // namespace
