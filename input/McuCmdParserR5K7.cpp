// Key map and movement codes of the product's keypad; see McuCmdParserR5K7.h.
#include "input/McuCmdParserR5K7.h"

#include "input/KeyCode.h"

// Key numbers 22 and 27 have no key on this keypad. The joystick, knob, zoom and focus codes never
// appear: they come only from movement frames, so their lights cannot be switched.
const McuKeyMapRow MCU_KEY_MAP[MCU_KEY_MAP_ROWS] = {
    {KEYCODE_AE_MODE, 1},
    {KEYCODE_WB_MODE, 2},
    {KEYCODE_ONE_PUSH_AF, 3},
    {KEYCODE_CAM_ID, 4},
    {KEYCODE_CAM_1, 5},
    {KEYCODE_CAM_2, 6},
    {KEYCODE_CAM_3, 7},
    {KEYCODE_CAM_4, 8},
    {KEYCODE_CAM_5, 9},
    {KEYCODE_CAM_6, 10},
    {KEYCODE_SETUP, 11},
    {KEYCODE_SET_PRESET, 12},
    {KEYCODE_DIGIT_1, 13},
    {KEYCODE_DIGIT_2, 14},
    {KEYCODE_DIGIT_3, 15},
    {KEYCODE_BACKLIGHT, 16},
    {KEYCODE_GOTO_PRESET, 17},
    {KEYCODE_DIGIT_4, 18},
    {KEYCODE_DIGIT_5, 19},
    {KEYCODE_DIGIT_6, 20},
    {KEYCODE_WB_ONE_PUSH_TRIGGER, 21},
    {KEYCODE_DIGIT_7, 23},
    {KEYCODE_DIGIT_8, 24},
    {KEYCODE_DIGIT_9, 25},
    {KEYCODE_AF_LOCK, 26},
    {KEYCODE_BACK, 28},
    {KEYCODE_DIGIT_0, 29},
    {KEYCODE_ENTER, 30},
    {KEYCODE_CAM_MENU, 31},
    {KEYCODE_CAM_MENU_ENTER, 32},
    {KEYCODE_CAM_MENU_BACK, 33},
};

int McuCmdParserR5K7::getMcuKey(int keyCode) const
{
    for (const McuKeyMapRow &row : MCU_KEY_MAP) {
        if (row.keyCode == keyCode) {
            return row.mcuKey;
        }
    }
    return -1;
}

int McuCmdParserR5K7::parseKey(uint8_t mcuKey) const
{
    for (const McuKeyMapRow &row : MCU_KEY_MAP) {
        if (row.mcuKey == mcuKey) {
            return row.keyCode;
        }
    }
    return KEYCODE_NONE;
}

int McuCmdParserR5K7::parseKnobRotate(uint8_t knob, uint8_t direction) const
{
    // 1 is a turn up; the firmware reports every other value for a turn down.
    bool up = direction == 1;
    switch (knob) {
    case MCU_KNOB_SPEED: return up ? KEYCODE_SPEED_ITEM_UP : KEYCODE_SPEED_ITEM_DOWN;
    case MCU_KNOB_EXPOSURE: return up ? KEYCODE_EXPOSURE_ITEM_UP : KEYCODE_EXPOSURE_ITEM_DOWN;
    case MCU_KNOB_WB_GAIN: return up ? KEYCODE_COLOR_GAIN_UP : KEYCODE_COLOR_GAIN_DOWN;
    case MCU_KNOB_FOCUS: return up ? KEYCODE_FOCUS_FAR : KEYCODE_FOCUS_NEAR;
    default: return KEYCODE_NONE;
    }
}

int McuCmdParserR5K7::parseKnobPress(uint8_t knob) const
{
    switch (knob) {
    case MCU_KNOB_SPEED: return KEYCODE_SPEED_SELECT;
    case MCU_KNOB_EXPOSURE: return KEYCODE_EXPOSURE_SELECT;
    case MCU_KNOB_WB_GAIN: return KEYCODE_COLOR_GAIN_SELECT;
    case MCU_KNOB_FOCUS: return KEYCODE_FOCUS_MODE;
    default: return KEYCODE_NONE;
    }
}

int McuCmdParserR5K7::parseZoom(uint8_t zoom) const
{
    // The zoom frames of this keypad carry the codes of the zoom-speed frames: 1 tele, 2 wide, any
    // other value a stop.
    return McuCmdParser::parseZoomSpeed(zoom);
}

int McuCmdParserR5K7::parseFocus(uint8_t focus) const
{
    return focus == 2 ? KEYCODE_FOCUS_NEAR : KEYCODE_FOCUS_FAR;
}
