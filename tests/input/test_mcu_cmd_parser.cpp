// Keypad parsers: the key map both ways, movement codes, and what the plain base answers.
#include "input/McuCmdParserR5K7.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

#include "input/KeyCode.h"
#include "input/McuFrame.h"

// Checks the keypad's translation layer in three steps, from table to parser to wire frame.
// MCU_KEY_MAP is first checked for its shape, and its rows are then sent through McuCmdParserR5K7
// in both directions. Movement codes are compared on the base parser and the derived one, while
// keys, knobs, zoom and focus are checked to give codes only on the derived one. The last test
// turns frames into bytes and back. Each test builds its own objects, so they can run in any
// order.
TEST(McuKeyMap, RowsAreUniqueOrderedAndSkip22And27)
{
    std::set<int> codes;
    std::set<int> keys;
    // Starting at 0 makes the first row pass the same strictly rising check as the later ones.
    int previous = 0;
    for (const McuKeyMapRow &row : MCU_KEY_MAP) {
        EXPECT_TRUE(codes.insert(row.keyCode).second) << row.keyCode;
        EXPECT_TRUE(keys.insert(row.mcuKey).second) << row.mcuKey;
        EXPECT_GT(row.mcuKey, previous);
        EXPECT_GE(row.mcuKey, 1);
        EXPECT_LE(row.mcuKey, 33);
        previous = row.mcuKey;
    }
    // The range 1 to 33 holds 33 numbers; without 22 and 27 that leaves 31. With the uniqueness
    // and range checks above, this size proves that no other number is missing.
    EXPECT_EQ(keys.size(), 31u);
    EXPECT_EQ(keys.count(22), 0u);
    EXPECT_EQ(keys.count(27), 0u);
}

// The way back works only while key codes are unique: two rows sharing a code could not both get
// their own key number back.
TEST(McuKeyMap, EveryRowMapsBothWays)
{
    McuCmdParserR5K7 parser;
    for (const McuKeyMapRow &row : MCU_KEY_MAP) {
        EXPECT_EQ(parser.parseKey(static_cast<uint8_t>(row.mcuKey)), row.keyCode);
        EXPECT_EQ(parser.getMcuKey(row.keyCode), row.mcuKey);
    }
}

TEST(McuCmdParserR5K7, Keys)
{
    McuCmdParserR5K7 p;
    // The zero rows cover the two gaps inside the map, the numbers just outside it (0 and 34) and
    // the largest byte.
    struct Case {
        int mcuKey;
        int keyCode;
    } cases[] = {
        {29, KEYCODE_DIGIT_0}, {13, KEYCODE_DIGIT_1}, {25, KEYCODE_DIGIT_9}, {1, KEYCODE_AE_MODE},
        {33, KEYCODE_CAM_MENU_BACK}, {30, KEYCODE_ENTER}, {28, KEYCODE_BACK},
        {22, 0}, {27, 0}, {0, 0}, {34, 0}, {255, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(p.parseKey(static_cast<uint8_t>(c.mcuKey)), c.keyCode) << "key " << c.mcuKey;
    }
    // Here a miss is -1, not the 0 that parseKey gives. The code 30 + 256 is 286, whose low byte
    // is 30, so a lookup that narrowed the code to a byte would confuse the two.
    struct Back {
        int keyCode;
        int mcuKey;
    } back[] = {
        {KEYCODE_ENTER, 30}, {KEYCODE_JOY_UP, -1}, {KEYCODE_JOY_BUTTON, -1}, {KEYCODE_FOCUS_FAR, -1},
        {KEYCODE_TELE, -1}, {0, -1}, {11, -1}, {-30, -1}, {30 + 256, -1}, {KEYCODE_HOME, -1},
    };
    for (const Back &b : back) {
        EXPECT_EQ(p.getMcuKey(b.keyCode), b.mcuKey) << "code " << b.keyCode;
    }
}

TEST(McuCmdParser, Movements)
{
    McuCmdParser base;
    McuCmdParserR5K7 r5k7;
    const McuCmdParser *parsers[] = {&base, &r5k7};
    // Shared by every keypad.
    const int joystick[] = {KEYCODE_JOY_CENTER,    KEYCODE_JOY_LEFT,     KEYCODE_JOY_RIGHT,
                            KEYCODE_JOY_UP,        KEYCODE_JOY_DOWN,     KEYCODE_JOY_UP_LEFT,
                            KEYCODE_JOY_UP_RIGHT,  KEYCODE_JOY_DOWN_LEFT, KEYCODE_JOY_DOWN_RIGHT};
    for (const McuCmdParser *p : parsers) {
        // The direction number is the index into joystick, so the array order is part of the
        // check: 0 is the centre and 5 is up-left.
        for (int dir = 0; dir <= 8; dir++) {
            EXPECT_EQ(p->parseJoystick(static_cast<uint8_t>(dir)), joystick[dir]) << dir;
        }
        EXPECT_EQ(p->parseJoystick(9), 0);
        EXPECT_EQ(p->parseJoystick(255), 0);
        EXPECT_EQ(p->parseJoystickZoom(0), KEYCODE_ZOOM_STOP);
        EXPECT_EQ(p->parseJoystickZoom(1), KEYCODE_TELE);
        EXPECT_EQ(p->parseJoystickZoom(2), KEYCODE_WIDE);
        EXPECT_EQ(p->parseJoystickZoom(3), 0);
        EXPECT_EQ(p->parseJoystickButton(), KEYCODE_JOY_BUTTON);
        EXPECT_EQ(p->parseZoomSpeed(1), KEYCODE_TELE);
        EXPECT_EQ(p->parseZoomSpeed(2), KEYCODE_WIDE);
        // Unlike parseJoystickZoom, which answers 0 for 3, the zoom speed turns values other than
        // 1 and 2 into a stop.
        EXPECT_EQ(p->parseZoomSpeed(0), KEYCODE_ZOOM_STOP);
        EXPECT_EQ(p->parseZoomSpeed(3), KEYCODE_ZOOM_STOP);
    }
    EXPECT_EQ(r5k7.parseZoom(1), KEYCODE_TELE);
    EXPECT_EQ(r5k7.parseZoom(2), KEYCODE_WIDE);
    EXPECT_EQ(r5k7.parseZoom(3), KEYCODE_ZOOM_STOP);
    EXPECT_EQ(r5k7.parseZoom(0), KEYCODE_ZOOM_STOP);
    EXPECT_EQ(r5k7.parseFocus(2), KEYCODE_FOCUS_NEAR);
    // Only 2 means near; even 0 gives far, so focus has no stop value here.
    for (int v : {0, 1, 3, 255}) {
        EXPECT_EQ(r5k7.parseFocus(static_cast<uint8_t>(v)), KEYCODE_FOCUS_FAR) << v;
    }
}

TEST(McuCmdParserR5K7, Knobs)
{
    McuCmdParserR5K7 p;
    struct Case {
        int knob;
        int up;
        int down;
        int pressed;
    } cases[] = {
        {1, KEYCODE_SPEED_ITEM_UP, KEYCODE_SPEED_ITEM_DOWN, KEYCODE_SPEED_SELECT},
        {2, KEYCODE_EXPOSURE_ITEM_UP, KEYCODE_EXPOSURE_ITEM_DOWN, KEYCODE_EXPOSURE_SELECT},
        {3, KEYCODE_COLOR_GAIN_UP, KEYCODE_COLOR_GAIN_DOWN, KEYCODE_COLOR_GAIN_SELECT},
        {4, KEYCODE_FOCUS_FAR, KEYCODE_FOCUS_NEAR, KEYCODE_FOCUS_MODE},
        {0, 0, 0, 0},
        {5, 0, 0, 0},
    };
    for (const Case &c : cases) {
        uint8_t knob = static_cast<uint8_t>(c.knob);
        EXPECT_EQ(p.parseKnobRotate(knob, 1), c.up) << c.knob;
        // Every direction other than 1 is a turn down.
        EXPECT_EQ(p.parseKnobRotate(knob, 0), c.down) << c.knob;
        EXPECT_EQ(p.parseKnobRotate(knob, 2), c.down) << c.knob;
        EXPECT_EQ(p.parseKnobPress(knob), c.pressed) << c.knob;
    }
}

TEST(McuCmdParser, BaseKnowsNoKeysKnobsZoomOrFocus)
{
    McuCmdParser p;
    // Values such as 13 and 29 are real keys for McuCmdParserR5K7, so the zeroes show that the key
    // map belongs to the derived parser.
    for (int v : {0, 1, 2, 13, 29, 30, 255}) {
        uint8_t b = static_cast<uint8_t>(v);
        EXPECT_EQ(p.parseKey(b), 0);
        EXPECT_EQ(p.parseKnobRotate(b, 1), 0);
        EXPECT_EQ(p.parseKnobPress(b), 0);
        EXPECT_EQ(p.parseZoom(b), 0);
        EXPECT_EQ(p.parseFocus(b), 0);
    }
    for (int code : {0, int(KEYCODE_ENTER), int(KEYCODE_DIGIT_0), int(KEYCODE_JOY_UP)}) {
        EXPECT_EQ(p.getMcuKey(code), -1);
    }
}

TEST(McuFrame, ChecksumAndWireOrder)
{
    // The sum is the low byte of the command plus the three parameters, without the leading 0xFF.
    // For example, 0x85 + 0xFF is 0x184, which leaves 0x84, and four times 0xFF is 0x3FC, which
    // leaves 0xFC.
    struct Case {
        uint8_t cmd, p1, p2, p3, sum;
    } cases[] = {
        {0x01, 0x0D, 0x01, 0x00, 0x0F}, {0x02, 0x00, 0x03, 0x35, 0x3A}, {0x80, 0, 0, 0, 0x80},
        {0x85, 0xFF, 0x00, 0x00, 0x84}, {0x12, 0x01, 0x02, 0x03, 0x18}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFC},
    };
    for (const Case &c : cases) {
        McuFrame f = makeMcuFrame(c.cmd, c.p1, c.p2, c.p3);
        uint8_t bytes[MCU_FRAME_LEN];
        mcuFrameToBytes(&f, bytes);
        const uint8_t expected[MCU_FRAME_LEN] = {0xFF, c.cmd, c.p1, c.p2, c.p3, c.sum};
        EXPECT_EQ(memcmp(bytes, expected, sizeof(bytes)), 0) << int(c.cmd);
        McuFrame back;
        mcuFrameFromBytes(expected, &back);
        EXPECT_EQ(back.cmd, c.cmd);
        EXPECT_EQ(back.param3, c.p3);
        EXPECT_EQ(mcuFrameSum(&back), c.sum);
        // No expected sum is 0, so after this clearing the last check passes only if
        // setMcuFrameChecksum really stores a new value.
        back.checksum = 0;
        setMcuFrameChecksum(&back);
        EXPECT_EQ(back.checksum, c.sum);
    }
}
