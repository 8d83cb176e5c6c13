// The speed table: deflection nibbles, zoom speeds and focus grade, per protocol family, with the
// default and edited camera limits, and the family rule.
#include "app/JoystickSpeed.h"

#include <cstring>
#include <gtest/gtest.h>

#include "common/CtrlParam.h"
#include "input/KeyCode.h"
#include "input/McuFrame.h"
#include "store/DeviceInfo.h"
#include "store/SettingsRecords.h"

namespace {

const SpeedLimits kDefault = {24, 20, 7, 7};   // pan, tilt, zoom, focus grade
// Half the default pan and tilt limits, which makes the effect easy to read: the full ONVIF
// deflection drops from 1.0 to 0.5. The focus grade stays at 7.
const SpeedLimits kSmaller = {12, 10, 3, 7};
const SpeedLimits kBeyond = {48, 40, 14, 16};  // edited past what the protocols take
const SpeedLimits kZero = {0, 0, 0, 0};
// A negative limit must end at 0. Used unclamped, it would turn into a negative speed.
const SpeedLimits kNegative = {-5, -5, -5, -5};
// The largest 32-bit signed value. Multiplied by a nibble of 8 it no longer fits an int, so these
// rows expect the protocol maximum and not a wrapped product.
const SpeedLimits kHuge = {2147483647, 2147483647, 2147483647, 2147483647};

// The meaning of value depends on kind: two packed nibbles for a joystick move, a zoom speed for
// the joystick zoom and zoom speed kinds, and no influence for plain zoom and key presses. Speeds
// that a key does not set are expected as 0.
struct SpeedCase {
    const char *label;
    int keyCode;
    int kind;
    int value;
    int family;
    SpeedLimits limits;
    float pan;
    float tilt;
    float zoom;
    float focus;
};

const int J = MCU_CMD_JOYSTICK;
// The family selects both the formula and the top of the range. The same full deflection to the
// right is 24 for VISCA, 1.0 for ONVIF and about 62.86 for Pelco.
const int V = SPEED_FAMILY_VISCA;
const int O = SPEED_FAMILY_ONVIF;
const int P = SPEED_FAMILY_PELCO;

// value: high nibble pan, low nibble tilt.
const SpeedCase kCases[] = {
    // Full deflection with the default limits.
    {"onvif up 8", KEYCODE_JOY_UP, J, 0x88, O, kDefault, 0, 1.0f, 0, 0},
    {"onvif left 8", KEYCODE_JOY_LEFT, J, 0x88, O, kDefault, 1.0f, 0, 0, 0},
    {"pelco down 8", KEYCODE_JOY_DOWN, J, 0x88, P, kDefault, 0, 61.0f, 0, 0},
    {"pelco right 8", KEYCODE_JOY_RIGHT, J, 0x88, P, kDefault, static_cast<float>(8 * 24 / 3.5 + 8), 0, 0, 0},
    {"visca up 8 capped from 24", KEYCODE_JOY_UP, J, 0x88, V, kDefault, 0, 20.0f, 0, 0},
    {"visca right 8", KEYCODE_JOY_RIGHT, J, 0x88, V, kDefault, 24.0f, 0, 0, 0},
    {"visca up 7 capped from 21", KEYCODE_JOY_UP, J, 0x07, V, kDefault, 0, 20.0f, 0, 0},
    {"visca up 6", KEYCODE_JOY_UP, J, 0x06, V, kDefault, 0, 12.0f, 0, 0},
    {"visca up 0", KEYCODE_JOY_UP, J, 0x00, V, kDefault, 0, 0, 0, 0},
    {"visca left 0", KEYCODE_JOY_LEFT, J, 0x00, V, kDefault, 1.0f, 0, 0, 0},
    // Half and small deflections.
    {"onvif down 4", KEYCODE_JOY_DOWN, J, 0x44, O, kDefault, 0, 0.5f, 0, 0},
    {"onvif right 4", KEYCODE_JOY_RIGHT, J, 0x44, O, kDefault, 0.5f, 0, 0, 0},
    {"pelco up 4", KEYCODE_JOY_UP, J, 0x44, P, kDefault, 0, 30.0f, 0, 0},
    {"pelco left 4", KEYCODE_JOY_LEFT, J, 0x44, P, kDefault, static_cast<float>(4 * 24 / 3.5 + 4), 0, 0, 0},
    {"visca up 4", KEYCODE_JOY_UP, J, 0x44, V, kDefault, 0, 8.0f, 0, 0},
    {"visca left 4", KEYCODE_JOY_LEFT, J, 0x44, V, kDefault, 12.0f, 0, 0, 0},
    {"visca down 1", KEYCODE_JOY_DOWN, J, 0x11, V, kDefault, 0, 2.0f, 0, 0},
    {"visca right 1", KEYCODE_JOY_RIGHT, J, 0x11, V, kDefault, 3.0f, 0, 0, 0},
    // Straight moves take only their own nibble.
    {"visca up takes the low nibble", KEYCODE_JOY_UP, J, 0x80, V, kDefault, 0, 0, 0, 0},
    {"visca left takes the high nibble", KEYCODE_JOY_LEFT, J, 0x08, V, kDefault, 1.0f, 0, 0, 0},
    // Diagonals set both, each from its own nibble.
    {"visca up-left 8/6", KEYCODE_JOY_UP_LEFT, J, 0x86, V, kDefault, 24.0f, 12.0f, 0, 0},
    {"onvif down-right 4/8", KEYCODE_JOY_DOWN_RIGHT, J, 0x48, O, kDefault, 0.5f, 1.0f, 0, 0},
    {"pelco up-right 8/8", KEYCODE_JOY_UP_RIGHT, J, 0x88, P, kDefault, static_cast<float>(8 * 24 / 3.5 + 8), 61.0f, 0, 0},
    {"visca down-left 1/1", KEYCODE_JOY_DOWN_LEFT, J, 0x11, V, kDefault, 3.0f, 2.0f, 0, 0},
    // Edited limits within range.
    {"onvif up 8 smaller", KEYCODE_JOY_UP, J, 0x88, O, kSmaller, 0, 0.5f, 0, 0},
    {"onvif left 8 smaller", KEYCODE_JOY_LEFT, J, 0x88, O, kSmaller, 0.5f, 0, 0, 0},
    {"pelco up 8 smaller", KEYCODE_JOY_UP, J, 0x88, P, kSmaller, 0, 34.0f, 0, 0},
    {"pelco left 8 smaller", KEYCODE_JOY_LEFT, J, 0x88, P, kSmaller, static_cast<float>(8 * 12 / 3.5 + 8), 0, 0, 0},
    {"visca up 8 smaller capped", KEYCODE_JOY_UP, J, 0x88, V, kSmaller, 0, 10.0f, 0, 0},
    {"visca left 8 smaller capped", KEYCODE_JOY_LEFT, J, 0x88, V, kSmaller, 12.0f, 0, 0, 0},
    // Limits edited beyond what a protocol takes: clamped before sending.
    {"onvif up 8 beyond", KEYCODE_JOY_UP, J, 0x88, O, kBeyond, 0, 1.0f, 0, 0},
    {"onvif left 8 beyond", KEYCODE_JOY_LEFT, J, 0x88, O, kBeyond, 1.0f, 0, 0, 0},
    {"pelco up 8 beyond", KEYCODE_JOY_UP, J, 0x88, P, kBeyond, 0, 63.0f, 0, 0},
    {"pelco left 8 beyond", KEYCODE_JOY_LEFT, J, 0x88, P, kBeyond, 63.0f, 0, 0, 0},
    {"visca up 8 beyond", KEYCODE_JOY_UP, J, 0x88, V, kBeyond, 0, 20.0f, 0, 0},
    {"visca left 8 beyond", KEYCODE_JOY_LEFT, J, 0x88, V, kBeyond, 24.0f, 0, 0, 0},
    {"visca diag huge limits", KEYCODE_JOY_UP_LEFT, J, 0x88, V, kHuge, 24.0f, 20.0f, 0, 0},
    {"pelco diag huge limits", KEYCODE_JOY_UP_LEFT, J, 0x88, P, kHuge, 63.0f, 63.0f, 0, 0},
    // Zero and negative limits give a standing camera, never a negative speed.
    {"visca left zero limit", KEYCODE_JOY_LEFT, J, 0x88, V, kZero, 0, 0, 0, 0},
    {"onvif diag negative limit", KEYCODE_JOY_UP_RIGHT, J, 0x88, O, kNegative, 0, 0, 0, 0},
    {"pelco diag negative limit", KEYCODE_JOY_UP_RIGHT, J, 0x88, P, kNegative, 0, 0, 0, 0},
    {"visca diag negative limit", KEYCODE_JOY_UP_RIGHT, J, 0x88, V, kNegative, 0, 0, 0, 0},
    // Nibbles beyond the keypad's 8 count as 8; bits above the low byte are ignored.
    {"visca right nibble 15", KEYCODE_JOY_RIGHT, J, 0xFF, V, kDefault, 24.0f, 0, 0, 0},
    {"pelco up nibble 15", KEYCODE_JOY_UP, J, 0xFF, P, kDefault, 0, 61.0f, 0, 0},
    {"visca up high bits ignored", KEYCODE_JOY_UP, J, 0x7F06, V, kDefault, 0, 12.0f, 0, 0},
    // Zoom, default limit 7.
    {"visca joystick zoom 7", KEYCODE_TELE, MCU_CMD_JOYSTICK_ZOOM, 7, V, kDefault, 0, 0, 7.0f, 0},
    {"visca zoom speed 3", KEYCODE_WIDE, MCU_CMD_ZOOM_SPEED, 3, V, kDefault, 0, 0, 6.0f, 0},
    {"visca plain zoom", KEYCODE_TELE, MCU_CMD_ZOOM, 200, V, kDefault, 0, 0, 1.0f, 0},
    {"visca key press zoom", KEYCODE_WIDE, MCU_CMD_KEY, 0, V, kDefault, 0, 0, 1.0f, 0},
    {"onvif joystick zoom 7", KEYCODE_TELE, MCU_CMD_JOYSTICK_ZOOM, 7, O, kDefault, 0, 0, 49 / 64.0f, 0},
    {"onvif zoom speed 3", KEYCODE_TELE, MCU_CMD_ZOOM_SPEED, 3, O, kDefault, 0, 0, 21 / 32.0f, 0},
    {"onvif plain zoom", KEYCODE_WIDE, MCU_CMD_ZOOM, 3, O, kDefault, 0, 0, static_cast<float>(0.1), 0},
    {"pelco zoom untouched", KEYCODE_TELE, MCU_CMD_ZOOM_SPEED, 3, P, kDefault, 0, 0, 0, 0},
    {"visca zoom speed 3 smaller", KEYCODE_TELE, MCU_CMD_ZOOM_SPEED, 3, V, kSmaller, 0, 0, 3.0f, 0},
    {"visca zoom speed 8 clamped", KEYCODE_TELE, MCU_CMD_ZOOM_SPEED, 8, V, kDefault, 0, 0, 7.0f, 0},
    {"visca joystick zoom 8 clamped", KEYCODE_TELE, MCU_CMD_JOYSTICK_ZOOM, 8, V, kDefault, 0, 0, 7.0f, 0},
    {"onvif zoom speed 8 clamped", KEYCODE_TELE, MCU_CMD_ZOOM_SPEED, 8, O, kDefault, 0, 0, 1.0f, 0},
    {"visca zoom speed beyond limit", KEYCODE_TELE, MCU_CMD_ZOOM_SPEED, 255, V, kBeyond, 0, 0, 7.0f, 0},
    {"visca zoom negative limit", KEYCODE_TELE, MCU_CMD_ZOOM_SPEED, 8, V, kNegative, 0, 0, 0, 0},
    // Focus from the focus grade.
    {"visca focus grade 7", KEYCODE_FOCUS_FAR, MCU_CMD_KEY, 0, V, kDefault, 0, 0, 0, 7.0f},
    {"onvif focus grade 7", KEYCODE_FOCUS_NEAR, MCU_CMD_KEY, 0, O, kDefault, 0, 0, 0, 0},
    {"onvif focus grade 16 clamped", KEYCODE_FOCUS_NEAR, MCU_CMD_KEY, 0, O, kBeyond, 0, 0, 0, 1.0f},
    {"visca focus grade 16 clamped", KEYCODE_FOCUS_FAR, MCU_CMD_KEY, 0, V, kBeyond, 0, 0, 0, 7.0f},
    {"pelco focus untouched", KEYCODE_FOCUS_FAR, MCU_CMD_KEY, 0, P, kDefault, 0, 0, 0, 0},
};

TEST(JoystickSpeed, Table)
{
    for (const SpeedCase &c : kCases) {
        SCOPED_TRACE(c.label);
        CtrlParam param;
        // Zeroing first gives the fields that are not written a known value, which is what lets
        // the table expect 0 for them.
        memset(&param, 0, sizeof(param));
        // A return of 0 means the key has a speed computation, not that a speed was written: the
        // Pelco zoom and focus rows return 0 and leave their fields untouched. ASSERT ends the
        // test here because the speeds mean nothing after a failed call.
        ASSERT_EQ(computeSpeedsFor(c.keyCode, c.kind, c.value, c.family, c.limits, &param), 0);
        // With limit 24 the VISCA rows fit three times the high nibble, so 4 gives 12; nibble 0
        // gives 1, but a limit of 0 still wins and gives 0. ONVIF scales 4 to 0.5. Pelco fits
        // nibble * limit / 3.5 + nibble, so 8 gives 62.86, and 48 as limit would give 117.7 and is
        // cut to 63. The comparison allows for float rounding.
        EXPECT_FLOAT_EQ(param.panSpeed, c.pan);
        // Tilt uses the low nibble and is not a copy of the pan rule. VISCA doubles up to 6,
        // giving 12, then triples: 7 makes 21, capped to 20. Nibble 0 stays 0 here. The Pelco rows
        // fit nibble * limit / 3 + nibble in whole numbers: 8 * 20 / 3 is 53, plus 8 is 61.
        EXPECT_FLOAT_EQ(param.tiltSpeed, c.tilt);
        // For VISCA the joystick zoom value is taken as it is, while a zoom speed is doubled and
        // then capped: 3 gives 6, or 3 when the limit is 3. The ONVIF rows fit value * limit / 64
        // and / 32: 7 * 7 / 64 is 49/64, and 8 * 7 / 32 is 1.75, cut to 1.0. Kinds without a speed
        // give the fixed 1.0 or 0.1.
        EXPECT_FLOAT_EQ(param.zoomSpeed, c.zoom);
        // Focus comes from the grade in the limits, not from the event's value, which is 0 in each
        // of these rows. A grade of 16 is cut to 7 for VISCA and to 1.0 for ONVIF.
        EXPECT_FLOAT_EQ(param.focusSpeed, c.focus);
        // Nothing but the speed fields is written.
        CtrlParam rest = param;
        // Once the four speeds are set back to 0, any remaining non-zero byte must have been
        // written by the call. Comparing whole structures keeps this true for fields added later.
        rest.panSpeed = rest.tiltSpeed = rest.zoomSpeed = rest.focusSpeed = 0;
        CtrlParam zero;
        memset(&zero, 0, sizeof(zero));
        EXPECT_EQ(memcmp(&rest, &zero, sizeof(zero)), 0);
    }
}

// The joystick kind, the value 0x88 and the default limits would give a speed for a direction key,
// so the refusal can come from the key code alone. Stop keys belong here too: they carry no speed.
TEST(JoystickSpeed, KeysOutsideTheTableWriteNothing)
{
    const int codes[] = {0, 11, KEYCODE_JOY_CENTER, KEYCODE_ZOOM_STOP, KEYCODE_FOCUS_STOP, KEYCODE_HOME, 255};
    for (int code : codes) {
        SCOPED_TRACE(code);
        CtrlParam param;
        // A non-zero pattern is needed because a call that wrote zeros would go unnoticed in a
        // zeroed structure.
        memset(&param, 0xA5, sizeof(param));
        CtrlParam before = param;
        EXPECT_EQ(computeSpeedsFor(code, MCU_CMD_JOYSTICK, 0x88, SPEED_FAMILY_VISCA, kDefault, &param), -1);
        EXPECT_EQ(memcmp(&param, &before, sizeof(param)), 0);
    }
    // The key is a valid direction here, so the -1 is due to the null output pointer.
    EXPECT_EQ(computeSpeedsFor(KEYCODE_JOY_UP, MCU_CMD_JOYSTICK, 0x88, SPEED_FAMILY_VISCA, kDefault, nullptr), -1);
}

TEST(JoystickSpeed, TableHoldsTwelveRowsInOrder)
{
    const int rows[][2] = {
        {KEYCODE_JOY_LEFT, SPEED_COMPUTE_PAN},          {KEYCODE_JOY_RIGHT, SPEED_COMPUTE_PAN},
        {KEYCODE_JOY_UP, SPEED_COMPUTE_TILT},           {KEYCODE_JOY_DOWN, SPEED_COMPUTE_TILT},
        {KEYCODE_JOY_UP_LEFT, SPEED_COMPUTE_PAN_TILT},  {KEYCODE_JOY_DOWN_LEFT, SPEED_COMPUTE_PAN_TILT},
        {KEYCODE_JOY_UP_RIGHT, SPEED_COMPUTE_PAN_TILT}, {KEYCODE_JOY_DOWN_RIGHT, SPEED_COMPUTE_PAN_TILT},
        {KEYCODE_TELE, SPEED_COMPUTE_ZOOM},             {KEYCODE_WIDE, SPEED_COMPUTE_ZOOM},
        {KEYCODE_FOCUS_FAR, SPEED_COMPUTE_FOCUS},       {KEYCODE_FOCUS_NEAR, SPEED_COMPUTE_FOCUS},
    };
    int found = 0;
    // The sweep counts the codes that have a computation, and the rows below name twelve different
    // ones. Both together prove that no other code from 0 to 255 has one; a new key needs a row
    // and a higher count.
    for (int code = 0; code <= 255; code++) {
        if (speedComputationOf(code) != SPEED_COMPUTE_NONE) {
            found++;
        }
    }
    EXPECT_EQ(found, 12);
    for (const auto &row : rows) {
        EXPECT_EQ(speedComputationOf(row[0]), row[1]) << row[0];
    }
}

// Both protocols are given in every case, so the one that is not in use acts as a decoy and
// picking the wrong field shows up as a wrong family.
struct FamilyCase {
    int activeInterface;
    int networkProtocol;
    int analogProtocol;
    int family;
};

// The first two cases differ in nothing but the interface: network follows ONVIF, analog follows
// Pelco-D. The choice is by interface and not by which protocol is valid, so network protocol 0
// gives VISCA even with ONVIF on the analog side.
TEST(JoystickSpeed, FamilyFollowsTheActiveInterface)
{
    const int NET = ACTIVE_INTERFACE_NETWORK;
    const int ANA = ACTIVE_INTERFACE_ANALOG;
    // VISCA is also the answer for protocol values that are not known, here 0, 99 and -1, so the
    // caller gets a usable family for unset or damaged settings.
    const FamilyCase cases[] = {
        {NET, PROTOCOL_ONVIF, PROTOCOL_PELCOD, SPEED_FAMILY_ONVIF},
        {ANA, PROTOCOL_ONVIF, PROTOCOL_PELCOD, SPEED_FAMILY_PELCO},
        {ANA, PROTOCOL_ONVIF, PROTOCOL_PELCOP, SPEED_FAMILY_PELCO},
        {ANA, PROTOCOL_ONVIF, PROTOCOL_VISCA, SPEED_FAMILY_VISCA},
        {NET, PROTOCOL_VISCA_UDP, PROTOCOL_PELCOD, SPEED_FAMILY_VISCA},
        {NET, PROTOCOL_VISCA_TCP, PROTOCOL_PELCOD, SPEED_FAMILY_VISCA},
        {NET, PROTOCOL_SONY_VISCA_UDP, PROTOCOL_PELCOD, SPEED_FAMILY_VISCA},
        {NET, PROTOCOL_VISCA_WEBSOCKET, PROTOCOL_PELCOD, SPEED_FAMILY_VISCA},
        {NET, PROTOCOL_PELCOD, PROTOCOL_VISCA, SPEED_FAMILY_PELCO},
        {NET, 0, PROTOCOL_ONVIF, SPEED_FAMILY_VISCA},
        {NET, 99, PROTOCOL_ONVIF, SPEED_FAMILY_VISCA},
        {ANA, PROTOCOL_PELCOD, -1, SPEED_FAMILY_VISCA},
        {ANA, PROTOCOL_PELCOD, PROTOCOL_ONVIF, SPEED_FAMILY_ONVIF},
        {7, PROTOCOL_ONVIF, PROTOCOL_PELCOP, SPEED_FAMILY_PELCO}, // any other interface value reads as analog
    };
    for (const FamilyCase &c : cases) {
        EXPECT_EQ(speedFamilyOf(c.activeInterface, c.networkProtocol, c.analogProtocol), c.family)
            << c.activeInterface << " " << c.networkProtocol << " " << c.analogProtocol;
    }
}

} // namespace
