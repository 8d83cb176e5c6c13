// VISCA inquiries that the camera control does not call; see ViscaInquiries.h.
#include "camera/visca/ViscaInquiries.h"

#include "camera/visca/ViscaBuild.h"

namespace {

// The data begins at resp[2], because resp[0] holds the address byte and resp[1] the reply kind
// and socket. The last argument of the inquiry matches the number of data bytes the layout has
// from resp[2] on, so it must grow with the highest index read here.
int byteValue(VISCAClient_t *client, uint8_t group, uint8_t code, uint8_t *value)
{
    // A null value skips only the store: the inquiry is still sent and its result returned, so a
    // caller can pass null to learn just whether the camera answers.
    int r = _VISCA_inquire(client, {0x09, group, code}, 1);
    if (r == VISCA_SUCCESS && value != nullptr) {
        *value = client->resp[2];
    }
    return r;
}

// The group is fixed at 0x04, so only the code varies. Data bytes 01 02 03 04 give 0x1234, one hex
// digit from each byte.
int nibbleValue(VISCAClient_t *client, uint8_t code, uint16_t *value)
{
    int r = _VISCA_inquire(client, {0x09, 0x04, code}, 4);
    if (r == VISCA_SUCCESS && value != nullptr) {
        *value = static_cast<uint16_t>(_VISCA_get_nibbles16(client->resp + 2));
    }
    return r;
}

// All four data bytes are demanded although the first two are ignored, since the wanted pair sits
// at the end of the layout. Data 00 00 01 05 gives 1 * 16 + 5 = 21.
int lowPairValue(VISCAClient_t *client, uint8_t code, uint16_t *value)
{
    int r = _VISCA_inquire(client, {0x09, 0x04, code}, 4);
    if (r == VISCA_SUCCESS && value != nullptr) {
        *value = static_cast<uint16_t>(client->resp[4] * 16 + client->resp[5]);
    }
    return r;
}

// Unlike the nibble layouts, both bytes count in full: data 12 34 gives 0x1234, which is 4660.
int be16Value(VISCAClient_t *client, uint8_t group, uint8_t code, uint16_t *value)
{
    int r = _VISCA_inquire(client, {0x09, group, code}, 2);
    if (r == VISCA_SUCCESS && value != nullptr) {
        *value = static_cast<uint16_t>((client->resp[2] << 8) | client->resp[3]);
    }
    return r;
}

// Group 0x07 is fixed here. resp[2] must be present but is ignored, and the mask keeps the upper
// half of resp[3] out of the result: 0x35 gives 5.
int lowNibbleValue(VISCAClient_t *client, uint8_t code, uint8_t *value)
{
    int r = _VISCA_inquire(client, {0x09, 0x07, code}, 2);
    if (r == VISCA_SUCCESS && value != nullptr) {
        *value = client->resp[3] & 0x0F;
    }
    return r;
}

// The three outputs are written together or not at all; a single null pointer leaves the other two
// untouched while the result still reports success.
int tripleValue(VISCAClient_t *client, uint8_t code, uint8_t *a, uint8_t *b, uint8_t *c)
{
    int r = _VISCA_inquire(client, {0x09, 0x07, code}, 3);
    if (r == VISCA_SUCCESS && a != nullptr && b != nullptr && c != nullptr) {
        *a = client->resp[2];
        *b = client->resp[3];
        *c = client->resp[4] & 0x0F;
    }
    return r;
}

} // namespace

// These macros sit outside the unnamed namespace so that the functions they define can be linked
// from other sources. Each use is a whole definition, takes no semicolon, and must match a
// declaration in the header. Only BYTE and BE16 take a group, because the other helpers have
// theirs built in.
#define BYTE(name, group, code) \
    int name(VISCAClient_t *client, uint8_t *value) { return byteValue(client, group, code, value); }
#define NIBBLES(name, code) \
    int name(VISCAClient_t *client, uint16_t *value) { return nibbleValue(client, code, value); }
#define LOW_PAIR(name, code) \
    int name(VISCAClient_t *client, uint16_t *value) { return lowPairValue(client, code, value); }
#define BE16(name, group, code) \
    int name(VISCAClient_t *client, uint16_t *value) { return be16Value(client, group, code, value); }
#define LOW_NIBBLE(name, code) \
    int name(VISCAClient_t *client, uint8_t *value) { return lowNibbleValue(client, code, value); }

BYTE(VISCA_get_power, 0x04, 0x00)
BYTE(VISCA_get_dzoom, 0x04, 0x06)
BYTE(VISCA_get_cam_58, 0x04, 0x58)
BYTE(VISCA_get_slow_shutter, 0x04, 0x5A)
BYTE(VISCA_get_exp_comp_power, 0x04, 0x3E)
BYTE(VISCA_get_cam_01, 0x04, 0x01)
BYTE(VISCA_get_cam_31, 0x04, 0x31)
BYTE(VISCA_get_cam_60, 0x04, 0x60)
BYTE(VISCA_get_mirror, 0x04, 0x61)
BYTE(VISCA_get_cam_66, 0x04, 0x66)
BYTE(VISCA_get_freeze, 0x04, 0x62)
BYTE(VISCA_get_picture_effect, 0x04, 0x63)
BYTE(VISCA_get_digital_effect, 0x04, 0x64)
BYTE(VISCA_get_memory, 0x04, 0x3F)
BYTE(VISCA_get_cam_15, 0x04, 0x15)
BYTE(VISCA_get_cam_17, 0x04, 0x17)
BYTE(VISCA_get_cam_26, 0x04, 0x26)
BYTE(VISCA_get_pantilt_23, 0x06, 0x23)
BYTE(VISCA_get_07_22, 0x07, 0x22)
BYTE(VISCA_get_07_15, 0x07, 0x15)
BYTE(VISCA_get_07_10, 0x07, 0x10)

int VISCA_get_cam_0C(VISCAClient_t *client, uint16_t *value)
{
    // The caller's output is 16 bits wide while byteValue stores 8, so the byte goes through a
    // local and is widened; both halves of the output are then defined.
    uint8_t byte = 0;
    int r = byteValue(client, 0x04, 0x0C, &byte);
    if (r == VISCA_SUCCESS && value != nullptr) {
        *value = byte;
    }
    return r;
}

NIBBLES(VISCA_get_zoom_value, 0x47)
NIBBLES(VISCA_get_focus_value, 0x48)
NIBBLES(VISCA_get_focus_near_limit, 0x28)
NIBBLES(VISCA_get_rgain_value, 0x43)
NIBBLES(VISCA_get_bgain_value, 0x44)
NIBBLES(VISCA_get_bright_value, 0x4D)
NIBBLES(VISCA_get_exp_comp_value, 0x4E)
NIBBLES(VISCA_get_aperture_value, 0x42)
NIBBLES(VISCA_get_digital_effect_level, 0x65)
NIBBLES(VISCA_get_cam_22_value, 0x22)

LOW_PAIR(VISCA_get_shutter_value, 0x4A)
LOW_PAIR(VISCA_get_iris_value, 0x4B)
LOW_PAIR(VISCA_get_gain_value, 0x4C)

BE16(VISCA_get_pantilt_status, 0x06, 0x10)
BE16(VISCA_get_07_23, 0x07, 0x23)
BE16(VISCA_get_07_24, 0x07, 0x24)

int VISCA_get_pantilt_maxspeed(VISCAClient_t *client, uint8_t *panSpeed, uint8_t *tiltSpeed)
{
    // Two separate bytes, not one 16-bit number, so be16Value does not suit this answer although
    // its length is the same.
    int r = _VISCA_inquire(client, {0x09, 0x06, 0x11}, 2);
    if (r == VISCA_SUCCESS && panSpeed != nullptr && tiltSpeed != nullptr) {
        *panSpeed = client->resp[2];
        *tiltSpeed = client->resp[3];
    }
    return r;
}

LOW_NIBBLE(VISCA_get_07_0B, 0x0B)
LOW_NIBBLE(VISCA_get_07_0C, 0x0C)
LOW_NIBBLE(VISCA_get_07_0D, 0x0D)
LOW_NIBBLE(VISCA_get_07_0F, 0x0F)
LOW_NIBBLE(VISCA_get_07_11, 0x11)

int VISCA_get_07_20(VISCAClient_t *client, uint8_t *a, uint8_t *b, uint8_t *c)
{
    return tripleValue(client, 0x20, a, b, c);
}

int VISCA_get_07_21(VISCAClient_t *client, uint8_t *a, uint8_t *b, uint8_t *c)
{
    return tripleValue(client, 0x21, a, b, c);
}

int VISCA_get_register(VISCAClient_t *client, int reg, uint8_t *value)
{
    // The register number travels as an extra byte behind the code. The cast keeps its low 8 bits,
    // so 0x105 asks for register 0x05.
    int r = _VISCA_inquire(client, {0x09, 0x04, 0x24, static_cast<uint8_t>(reg)}, 2);
    // Data 0A 05 gives 0xA5.
    if (r == VISCA_SUCCESS && value != nullptr) {
        *value = static_cast<uint8_t>((client->resp[2] << 4) + client->resp[3]);
    }
    return r;
}

int VISCA_get_pantilt_position(VISCAClient_t *client, int *pan, int *tilt)
{
    // Nine data bytes: one sign byte for pan at resp[2], four pan nibbles at resp[3], then four
    // tilt nibbles at resp[7].
    int r = _VISCA_inquire(client, {0x09, 0x06, 0x12}, 9);
    if (r != VISCA_SUCCESS || pan == nullptr || tilt == nullptr) {
        return r;
    }
    // The two signs are coded differently. Pan has a separate sign byte, so its nibbles can use
    // all 16 bits; tilt carries its sign in bit 15. Nibbles 0F 0F 0F 0E are 65534: as tilt that
    // becomes -2, as pan it becomes -2 only when resp[2] is nonzero.
    int p = static_cast<int>(_VISCA_get_nibbles16(client->resp + 3));
    int t = static_cast<int>(_VISCA_get_nibbles16(client->resp + 7));
    *pan = client->resp[2] != 0 ? p - 65536 : p;
    *tilt = (t & 0x8000) != 0 ? t - 65536 : t;
    return r;
}
