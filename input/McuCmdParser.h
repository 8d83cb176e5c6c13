// Maps the keypad microcontroller's key numbers and movement codes to the controller's KeyCode values,
// and a KeyCode back to the key whose light is to be switched. This base holds what every keypad
// shares and answers "no key" for the rest; variants add their key map, knobs, zoom and focus.
// Every operation is pure and may be called from any thread.
#pragma once

#include <cstdint>

// param2 of MCU_CMD_JOYSTICK.
enum McuJoystickDir {
    MCU_JOY_CENTER = 0,
    MCU_JOY_LEFT = 1,
    MCU_JOY_RIGHT = 2,
    MCU_JOY_UP = 3,
    MCU_JOY_DOWN = 4,
    MCU_JOY_UP_LEFT = 5,
    MCU_JOY_UP_RIGHT = 6,
    MCU_JOY_DOWN_LEFT = 7,
    MCU_JOY_DOWN_RIGHT = 8,
};

// param1 of MCU_CMD_KNOB_ROTATE and MCU_CMD_KNOB_PRESS.
enum McuKnob {
    MCU_KNOB_SPEED = 1,
    MCU_KNOB_EXPOSURE = 2,
    MCU_KNOB_WB_GAIN = 3,
    MCU_KNOB_FOCUS = 4,
};

// Every parse operation returns a KeyCode, 0 for no key; it is handed the frame byte it names.
class McuCmdParser {
public:
    McuCmdParser() = default;
    virtual ~McuCmdParser() = default;
    McuCmdParser(const McuCmdParser &) = delete;
    McuCmdParser &operator=(const McuCmdParser &) = delete;

    // The microcontroller's key number of a key code, -1 when it has no light.
    virtual int getMcuKey(int keyCode) const;
    virtual int parseKey(uint8_t mcuKey) const;
    virtual int parseJoystick(uint8_t direction) const;
    virtual int parseJoystickZoom(uint8_t zoom) const;
    virtual int parseJoystickButton() const;
    virtual int parseKnobRotate(uint8_t knob, uint8_t direction) const;
    virtual int parseKnobPress(uint8_t knob) const;
    virtual int parseZoomSpeed(uint8_t zoom) const;
    virtual int parseZoom(uint8_t zoom) const;
    virtual int parseFocus(uint8_t focus) const;
};
