// Which move a joystick direction becomes under the disable and invert settings. A pure rule, shared
// by the straight and diagonal handlers and tested as one table.
#pragma once

struct JoystickSwitches {
    int disablePan;  // 1 refuses every move with a pan part
    int disableTilt; // 1 refuses every move with a tilt part
    bool invertPan;  // mirrors left and right
    bool invertTilt; // mirrors up and down
};

enum JoystickOutcome {
    JOYSTICK_SEND = 0,       // send cmd
    JOYSTICK_PAN_DISABLED,   // refused: pan is disabled
    JOYSTICK_TILT_DISABLED,  // refused: tilt is disabled
    JOYSTICK_NOT_A_MOVE,     // the key code is no joystick direction
};

struct JoystickMove {
    int outcome; // JoystickOutcome
    int cmd;     // CtrlCmd CTRL_PTZ_UP .. CTRL_PTZ_DOWN_RIGHT when outcome is JOYSTICK_SEND, else 0
};

// Straight directions check only their own axis; diagonals check pan first, then tilt.
JoystickMove resolveJoystickMove(int keyCode, const JoystickSwitches &switches);
