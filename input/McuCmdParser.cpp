// Mapping shared by every keypad; see McuCmdParser.h.
#include "input/McuCmdParser.h"

#include "input/KeyCode.h"

// The base holds no key table, so each key code comes back as -1; a variant such as
// McuCmdParserR5K7 overrides this with a search of its own map.
int McuCmdParser::getMcuKey(int keyCode) const
{
    return -1;
}

int McuCmdParser::parseKey(uint8_t mcuKey) const
{
    return KEYCODE_NONE;
}

// Diagonals have codes of their own: 5 gives KEYCODE_JOY_UP_LEFT, not an up and a left. A byte
// above 8 is no key, which differs from a return to centre.
int McuCmdParser::parseJoystick(uint8_t direction) const
{
    switch (direction) {
    case MCU_JOY_CENTER: return KEYCODE_JOY_CENTER;
    case MCU_JOY_LEFT: return KEYCODE_JOY_LEFT;
    case MCU_JOY_RIGHT: return KEYCODE_JOY_RIGHT;
    case MCU_JOY_UP: return KEYCODE_JOY_UP;
    case MCU_JOY_DOWN: return KEYCODE_JOY_DOWN;
    case MCU_JOY_UP_LEFT: return KEYCODE_JOY_UP_LEFT;
    case MCU_JOY_UP_RIGHT: return KEYCODE_JOY_UP_RIGHT;
    case MCU_JOY_DOWN_LEFT: return KEYCODE_JOY_DOWN_LEFT;
    case MCU_JOY_DOWN_RIGHT: return KEYCODE_JOY_DOWN_RIGHT;
    default: return KEYCODE_NONE;
    }
}

int McuCmdParser::parseJoystickZoom(uint8_t zoom) const
{
    // Unlike the zoom and zoom-speed frames, an unknown code here is no key rather than a stop.
    switch (zoom) {
    case 0: return KEYCODE_ZOOM_STOP;
    case 1: return KEYCODE_TELE;
    case 2: return KEYCODE_WIDE;
    default: return KEYCODE_NONE;
    }
}

int McuCmdParser::parseJoystickButton() const
{
    return KEYCODE_JOY_BUTTON;
}

int McuCmdParser::parseKnobRotate(uint8_t knob, uint8_t direction) const
{
    return KEYCODE_NONE;
}

int McuCmdParser::parseKnobPress(uint8_t knob) const
{
    return KEYCODE_NONE;
}

// Bytes other than 1 and 2 are a stop, so 0 and 7 both end a zoom.
int McuCmdParser::parseZoomSpeed(uint8_t zoom) const
{
    switch (zoom) {
    case 1: return KEYCODE_TELE;
    case 2: return KEYCODE_WIDE;
    default: return KEYCODE_ZOOM_STOP;
    }
}

// There is no fallback to parseZoomSpeed here; a variant whose zoom frames share those codes has
// to forward the byte itself.
int McuCmdParser::parseZoom(uint8_t zoom) const
{
    return KEYCODE_NONE;
}

int McuCmdParser::parseFocus(uint8_t focus) const
{
    return KEYCODE_NONE;
}
