// VISCA builders of the pan-tilt, menu, 07 and vendor groups that the camera control does not call;
// see ViscaMotionCommands.h.
#include "camera/visca/ViscaMotionCommands.h"

#include "camera/visca/ViscaBuild.h"

#include <cstdint>

namespace {

// Shared body of the absolute and relative moves, which differ only in code, 0x02 or 0x03. The
// header byte and terminator are not part of the array; the sending side adds them.
int position(VISCAClient_t *client, uint8_t code, int panSpeed, int tiltSpeed, int pan, int tilt)
{
    // The braces set the first five bytes and the language zeroes the other eight until the two
    // calls below fill offsets 5 to 8 with pan and 9 to 12 with tilt. Each speed keeps only its
    // low byte and no range is checked here.
    uint8_t bytes[13] = {0x01, 0x06, code, static_cast<uint8_t>(panSpeed), static_cast<uint8_t>(tiltSpeed)};
    // Negative positions are valid input: the cast wraps them modulo 2^32, so -1 is handed on as
    // 0xFFFFFFFF.
    _VISCA_put_nibbles16(bytes + 5, static_cast<uint32_t>(pan));
    _VISCA_put_nibbles16(bytes + 9, static_cast<uint32_t>(tilt));
    return _VISCA_send_array(client, bytes, sizeof(bytes));
}

// Sets one corner of the movement range. The fourth byte, 0x00, makes this the setting form;
// clearLimit puts 0x01 in the same place. Corner 1 is up-right and corner 0 is down-left.
int limit(VISCAClient_t *client, uint8_t corner, int pan, int tilt)
{
    uint8_t bytes[13] = {0x01, 0x06, 0x07, 0x00, corner};
    _VISCA_put_nibbles16(bytes + 5, static_cast<uint32_t>(pan));
    _VISCA_put_nibbles16(bytes + 9, static_cast<uint32_t>(tilt));
    return _VISCA_send_array(client, bytes, sizeof(bytes));
}

int clearLimit(VISCAClient_t *client, uint8_t corner)
{
    // A clear message is as long as a set message, so the places of pan and tilt must still be
    // filled. Both get 07 0F 0F 0F, the nibble form of 0x7FFF.
    return _VISCA_send_bytes(client, {0x01, 0x06, 0x07, 0x01, corner, 0x07, 0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x0F, 0x0F});
}

// Only the low byte of value reaches the message, so 256 is sent as 0; callers have to keep to one
// byte.
int group07(VISCAClient_t *client, uint8_t code, int value)
{
    return _VISCA_send_bytes(client, {0x01, 0x07, code, static_cast<uint8_t>(value)});
}

// The extra 0x00 is constant and not the high half of value: 0x123 goes out as 00 23.
int group07Wide(VISCAClient_t *client, uint8_t code, int value)
{
    return _VISCA_send_bytes(client, {0x01, 0x07, code, 0x00, static_cast<uint8_t>(value)});
}

// Fallback of the vendor builders for dialects that lack the command. It is a real send of a
// one-byte body, so the caller gets the outcome of that send and not a fixed success.
int shortMessage(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01});
}

// The four 0A builders differ only in the last two bytes, and the dialect test is kept here so
// that they cannot drift apart.
int vendor0A(VISCAClient_t *client, int dialect, uint8_t b1, uint8_t b2)
{
    if (dialect != 11) {
        return shortMessage(client);
    }
    return _VISCA_send_bytes(client, {0x01, 0x7E, 0x01, 0x0A, 0x00, b1, b2});
}

} // namespace

// The parameter is variadic because the commas of the byte list would otherwise split it into
// separate macro arguments. These macros are used outside the unnamed namespace, so the functions
// they define have external linkage and match the header's declarations.
#define FIXED(name, ...) \
    int name(VISCAClient_t *client) { return _VISCA_send_bytes(client, {__VA_ARGS__}); }
#define SET07(name, code) \
    int name(VISCAClient_t *client, int value) { return group07(client, code, value); }
// A toggle is a group 07 message with the fixed value 0x10, so VISCA_toggle_07_01(client) and
// VISCA_set_07_01(client, 0x10) send identical bytes.
#define TOGGLE07(name, code) \
    int name(VISCAClient_t *client) { return group07(client, code, 0x10); }
#define WIDE07(name, code) \
    int name(VISCAClient_t *client, int value) { return group07Wide(client, code, value); }

int VISCA_set_pantilt_absolute_position(VISCAClient_t *client, int panSpeed, int tiltSpeed, int pan, int tilt)
{
    return position(client, 0x02, panSpeed, tiltSpeed, pan, tilt);
}

int VISCA_set_pantilt_relative_position(VISCAClient_t *client, int panSpeed, int tiltSpeed, int pan, int tilt)
{
    return position(client, 0x03, panSpeed, tiltSpeed, pan, tilt);
}

FIXED(VISCA_set_pantilt_reset, 0x01, 0x06, 0x05)

int VISCA_set_pantilt_limit_upright(VISCAClient_t *client, int pan, int tilt)
{
    return limit(client, 0x01, pan, tilt);
}

int VISCA_set_pantilt_limit_downleft(VISCAClient_t *client, int pan, int tilt)
{
    return limit(client, 0x00, pan, tilt);
}

int VISCA_clear_pantilt_limit_downleft(VISCAClient_t *client)
{
    return clearLimit(client, 0x00);
}

int VISCA_clear_pantilt_limit_upright(VISCAClient_t *client)
{
    return clearLimit(client, 0x01);
}

// The first 01 01 after the code are the pan and tilt speeds. The last two bytes are the pan and
// tilt directions, where 03 leaves an axis still: 03 01 is up only, 01 03 is left only.
FIXED(VISCA_set_pantilt_up_slow, 0x01, 0x06, 0x01, 0x01, 0x01, 0x03, 0x01)
FIXED(VISCA_set_pantilt_down_slow, 0x01, 0x06, 0x01, 0x01, 0x01, 0x03, 0x02)
FIXED(VISCA_set_pantilt_left_slow, 0x01, 0x06, 0x01, 0x01, 0x01, 0x01, 0x03)
FIXED(VISCA_set_pantilt_right_slow, 0x01, 0x06, 0x01, 0x01, 0x01, 0x02, 0x03)
FIXED(VISCA_set_pantilt_08_02, 0x01, 0x06, 0x08, 0x02)
FIXED(VISCA_set_pantilt_08_03, 0x01, 0x06, 0x08, 0x03)
FIXED(VISCA_set_pantilt_08_10, 0x01, 0x06, 0x08, 0x10)
FIXED(VISCA_set_pantilt_20_07_20, 0x01, 0x06, 0x20, 0x07, 0x20)
FIXED(VISCA_set_pantilt_20_07_21, 0x01, 0x06, 0x20, 0x07, 0x21)

FIXED(VISCA_set_menu_on, 0x01, 0x06, 0x06, 0x02)
FIXED(VISCA_set_menu_off, 0x01, 0x06, 0x06, 0x03)
FIXED(VISCA_set_menu_onoff, 0x01, 0x06, 0x06, 0x10)

int VISCA_set_menu_toggle(VISCAClient_t *client, int dialect)
{
    // Dialect 2 gets a message of another group here; every other value sends the same bytes as
    // VISCA_set_menu_onoff.
    if (dialect == 2) {
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x3F, 0x02, 0x5F});
    }
    return _VISCA_send_bytes(client, {0x01, 0x06, 0x06, 0x10});
}

// The setters and toggles do not cover the same codes: 06 and 0A have only a toggle, 10 and 15
// only a setter.
SET07(VISCA_set_07_01, 0x01)
SET07(VISCA_set_07_02, 0x02)
SET07(VISCA_set_07_03, 0x03)
SET07(VISCA_set_07_04, 0x04)
SET07(VISCA_set_07_05, 0x05)
SET07(VISCA_set_07_07, 0x07)
SET07(VISCA_set_07_08, 0x08)
SET07(VISCA_set_07_15, 0x15)
SET07(VISCA_set_07_10, 0x10)
SET07(VISCA_set_07_27, 0x27)
SET07(VISCA_set_07_28, 0x28)

TOGGLE07(VISCA_toggle_07_01, 0x01)
TOGGLE07(VISCA_toggle_07_02, 0x02)
TOGGLE07(VISCA_toggle_07_03, 0x03)
TOGGLE07(VISCA_toggle_07_04, 0x04)
TOGGLE07(VISCA_toggle_07_05, 0x05)
TOGGLE07(VISCA_toggle_07_06, 0x06)
TOGGLE07(VISCA_toggle_07_07, 0x07)
TOGGLE07(VISCA_toggle_07_08, 0x08)
TOGGLE07(VISCA_toggle_07_0A, 0x0A)
TOGGLE07(VISCA_toggle_07_27, 0x27)
TOGGLE07(VISCA_toggle_07_28, 0x28)

WIDE07(VISCA_set_07_0B, 0x0B)
WIDE07(VISCA_set_07_0C, 0x0C)
WIDE07(VISCA_set_07_0D, 0x0D)
WIDE07(VISCA_set_07_0F, 0x0F)
WIDE07(VISCA_set_07_26, 0x26)
FIXED(VISCA_set_07_09, 0x01, 0x07, 0x09)

FIXED(VISCA_set_vendor_7E_02, 0x01, 0x7E, 0x01, 0x02, 0x00, 0x01)

int VISCA_set_vendor_1B_02(VISCAClient_t *client, int dialect)
{
    return dialect == 8 ? _VISCA_send_bytes(client, {0x01, 0x7E, 0x01, 0x1B, 0x02}) : shortMessage(client);
}

int VISCA_set_vendor_1B_03(VISCAClient_t *client, int dialect)
{
    return dialect == 8 ? _VISCA_send_bytes(client, {0x01, 0x7E, 0x01, 0x1B, 0x03}) : shortMessage(client);
}

int VISCA_set_vendor_0A_0200(VISCAClient_t *client, int dialect)
{
    return vendor0A(client, dialect, 0x02, 0x00);
}

int VISCA_set_vendor_0A_0300(VISCAClient_t *client, int dialect)
{
    return vendor0A(client, dialect, 0x03, 0x00);
}

int VISCA_set_vendor_0A_0002(VISCAClient_t *client, int dialect)
{
    return vendor0A(client, dialect, 0x00, 0x02);
}

int VISCA_set_vendor_0A_0003(VISCAClient_t *client, int dialect)
{
    return vendor0A(client, dialect, 0x00, 0x03);
}

int VISCA_set_ext_02(VISCAClient_t *client, int dialect)
{
    // Both branches send a full command, so there is no unsupported dialect here. The 0x02 that
    // sets this builder apart from VISCA_set_ext_03 is the sixth byte in the long form and the
    // last in the short one.
    if (dialect == 11) {
        return _VISCA_send_bytes(client, {0x0A, 0x01, 0x32, 0x00, 0x00, 0x02, 0x00});
    }
    return _VISCA_send_bytes(client, {0x0A, 0x11, 0x54, 0x02});
}

int VISCA_set_ext_03(VISCAClient_t *client, int dialect)
{
    if (dialect == 11) {
        return _VISCA_send_bytes(client, {0x0A, 0x01, 0x32, 0x00, 0x00, 0x03, 0x00});
    }
    return _VISCA_send_bytes(client, {0x0A, 0x11, 0x54, 0x03});
}

int VISCA_set_ext_0204_01(VISCAClient_t *client, int dialect)
{
    if (dialect == 14) {
        return _VISCA_send_bytes(client, {0x0A, 0x02, 0x04, 0x01});
    }
    // A null pointer is passed together with length 0, so there is no body to read. The message
    // still takes the normal send path and can fail, unlike the skipped sends of the builders
    // below.
    return _VISCA_send_array(client, nullptr, 0);
}

int VISCA_set_ext_0204_02(VISCAClient_t *client, int dialect)
{
    // On other dialects the client is not touched, so a caller cannot tell a skipped command from
    // a completed one by the result.
    return dialect == 14 ? _VISCA_send_bytes(client, {0x0A, 0x02, 0x04, 0x02}) : VISCA_SUCCESS;
}

int VISCA_set_ext_0202(VISCAClient_t *client, int dialect)
{
    return dialect == 14 ? _VISCA_send_bytes(client, {0x0A, 0x02, 0x02, 0x00}) : VISCA_SUCCESS;
}

int VISCA_set_ext_0203(VISCAClient_t *client, int dialect)
{
    return dialect == 14 ? _VISCA_send_bytes(client, {0x0A, 0x02, 0x03, 0x00}) : VISCA_SUCCESS;
}

int VISCA_set_ext_0201(VISCAClient_t *client, int dialect)
{
    return dialect == 14 ? _VISCA_send_bytes(client, {0x0A, 0x02, 0x01, 0x00}) : VISCA_SUCCESS;
}
