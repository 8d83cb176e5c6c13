// Parser of the keypad this product is built with: its key map, four push knobs, zoom and focus.
#pragma once

#include <cstdint>

#include "input/McuCmdParser.h"

// One row of the key map: a key code and the microcontroller's number of that key.
struct McuKeyMapRow {
    int32_t keyCode;
    int32_t mcuKey;
};

#define MCU_KEY_MAP_ROWS 31
// Ordered by key number; every key code and key number stands in one row only.
extern const McuKeyMapRow MCU_KEY_MAP[MCU_KEY_MAP_ROWS];

class McuCmdParserR5K7 : public McuCmdParser {
public:
    int getMcuKey(int keyCode) const override;
    int parseKey(uint8_t mcuKey) const override;
    int parseKnobRotate(uint8_t knob, uint8_t direction) const override;
    int parseKnobPress(uint8_t knob) const override;
    int parseZoom(uint8_t zoom) const override;
    int parseFocus(uint8_t focus) const override;
};
