// VISCA builders of the camera group and the interface that the camera control does not call; see
// ViscaCameraCommands.h.
#include "camera/visca/ViscaCameraCommands.h"

#include "camera/visca/ViscaBuild.h"
#include "camera/visca/ViscaLink.h"

#include <cstring>

namespace {

// Builds camera and interface commands as byte sequences and returns the result of sending them.
// One-byte settings go through camera and 16-bit ones through directValue, with the macros below
// stamping out a public function per command code. Apart from VISCA_clear, which fills its own
// packet, the builders end in _VISCA_send_array, and that is where a null client is refused.
// Values are not range-checked here; they are cut to the width of their bytes.
int camera(VISCAClient_t *client, uint8_t code, int value)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, code, static_cast<uint8_t>(value)});
}

// Three lead bytes plus four nibbles make the 7 bytes sent. The value 0x1234 travels as 01 02 03
// 04, and -1 as 0F 0F 0F 0F, since the cast to unsigned keeps its low 16 bits.
int directValue(VISCAClient_t *client, uint8_t code, int value)
{
    uint8_t bytes[7] = {0x01, 0x04, code};
    _VISCA_put_nibbles16(bytes + 3, static_cast<uint32_t>(value));
    return _VISCA_send_array(client, bytes, sizeof(bytes));
}

} // namespace

// The caller supplies the parameter byte, which is sent as given, cut to 8 bits.
#define ON_OFF(name, code) \
    int name(VISCAClient_t *client, int value) { return camera(client, code, value); }
// Code and parameter are both fixed at compile time, so the generated function takes just the
// client.
#define FIXED(name, code, value) \
    int name(VISCAClient_t *client) { return camera(client, code, value); }
#define DIRECT(name, code) \
    int name(VISCAClient_t *client, int value) { return directValue(client, code, value); }

int VISCA_clear(VISCAClient_t *client)
{
    // This path bypasses _VISCA_send_array, so it needs its own null check.
    if (client == nullptr) {
        return VISCA_FAILURE;
    }
    VISCAPacket_t packet;
    memset(&packet, 0, sizeof(packet));
    packet.bytes[1] = 0x01;
    packet.bytes[2] = 0x00;
    packet.bytes[3] = 0x01;
    packet.length = 4;
    // Any result other than success is folded into VISCA_FAILURE, unlike the other builders, which
    // pass on the code they receive.
    return _VISCA_send_packet_read_reply(client, &packet) == VISCA_SUCCESS ? VISCA_SUCCESS : VISCA_FAILURE;
}

int VISCA_get_camera_info(VISCAClient_t *client)
{
    int r = _VISCA_inquire(client, {0x09, 0x00, 0x02}, 7);
    if (r != VISCA_SUCCESS) {
        return r;
    }
    // _VISCA_inquire accepts 10 bytes or more; this narrows it to exactly 10. Both checks come
    // before the first assignment, so a failed inquiry leaves the client's earlier version fields
    // untouched.
    if (_VISCA_reply_length(client) != 10) {
        return VISCA_FAILURE;
    }
    const uint8_t *b = client->resp;
    // Two-byte fields arrive high byte first: 01 and 20 (hex) combine to 0x0120.
    client->vendor = (b[2] << 8) | b[3];
    client->model = (b[4] << 8) | b[5];
    client->romVersion = (b[6] << 8) | b[7];
    client->socketCount = b[8];
    return VISCA_SUCCESS;
}

int VISCA_send_raw(VISCAClient_t *client, const VISCARawCommand_t *command)
{
    // Stricter than _VISCA_send_array, which accepts an empty message and does not set aside
    // VISCA_IP_HEADER_SIZE. The null test must stay first, because the length is read through the
    // pointer.
    if (command == nullptr || command->length <= 0 || command->length > VISCA_RAW_MAX) {
        return VISCA_FAILURE;
    }
    return _VISCA_send_array(client, command->bytes, command->length);
}

ON_OFF(VISCA_set_power, 0x00)
ON_OFF(VISCA_set_cam_17, 0x17)
ON_OFF(VISCA_set_dzoom, 0x06)
ON_OFF(VISCA_set_cam_26, 0x26)
ON_OFF(VISCA_set_cam_36, 0x36)
ON_OFF(VISCA_set_slow_shutter, 0x5A)
ON_OFF(VISCA_set_cam_01, 0x01)
ON_OFF(VISCA_set_cam_31, 0x31)
ON_OFF(VISCA_set_cam_60, 0x60)
ON_OFF(VISCA_set_mirror, 0x61)
ON_OFF(VISCA_set_cam_66, 0x66)
ON_OFF(VISCA_set_picture_effect, 0x63)
ON_OFF(VISCA_set_digital_effect, 0x64)
ON_OFF(VISCA_set_digital_effect_level, 0x65)
ON_OFF(VISCA_set_cam_34, 0x34)
ON_OFF(VISCA_set_cam_15, 0x15)
ON_OFF(VISCA_set_cam_71, 0x71)
ON_OFF(VISCA_set_cam_72, 0x72)
ON_OFF(VISCA_set_cam_74, 0x74)

int VISCA_set_freeze(VISCAClient_t *client, int value, int dialect)
{
    // Freeze has two command codes: dialect 8 selects 0x76, and every other dialect value gets
    // 0x62.
    return camera(client, dialect == 8 ? 0x76 : 0x62, value);
}

// Several functions here share a code and differ in the parameter alone, as 0x58 does with 02 and
// 03.
FIXED(VISCA_set_focus_infinity, 0x18, 0x02)
FIXED(VISCA_set_cam_58_02, 0x58, 0x02)
FIXED(VISCA_set_cam_58_03, 0x58, 0x03)
FIXED(VISCA_set_focus_mode_04, 0x38, 0x04)
FIXED(VISCA_set_cam_59_02, 0x59, 0x02)
FIXED(VISCA_set_cam_59_03, 0x59, 0x03)
FIXED(VISCA_set_cam_74_00, 0x74, 0x00)
FIXED(VISCA_set_cam_A0_10, 0xA0, 0x10)

FIXED(VISCA_set_shutter_reset, 0x0A, 0x00)
FIXED(VISCA_set_iris_reset, 0x0B, 0x00)
FIXED(VISCA_set_gain_reset, 0x0C, 0x00)
FIXED(VISCA_set_bright_reset, 0x0D, 0x00)
FIXED(VISCA_set_exp_comp_reset, 0x0E, 0x00)

FIXED(VISCA_set_aperture_up, 0x02, 0x02)
FIXED(VISCA_set_aperture_down, 0x02, 0x03)
FIXED(VISCA_set_aperture_reset, 0x02, 0x00)

FIXED(VISCA_set_whitebal_indoor, 0x35, 0x01)
FIXED(VISCA_set_whitebal_07, 0x35, 0x07)
FIXED(VISCA_set_whitebal_outdoor, 0x35, 0x02)
FIXED(VISCA_set_whitebal_08, 0x35, 0x08)
FIXED(VISCA_set_whitebal_atw, 0x35, 0x04)
FIXED(VISCA_set_whitebal_09, 0x35, 0x09)
FIXED(VISCA_set_whitebal_0A, 0x35, 0x0A)
FIXED(VISCA_set_whitebal_06, 0x35, 0x06)
FIXED(VISCA_set_whitebal_0B, 0x35, 0x0B)

DIRECT(VISCA_set_zoom_value, 0x47)
DIRECT(VISCA_set_focus_value, 0x48)
DIRECT(VISCA_set_focus_near_limit, 0x28)
DIRECT(VISCA_set_rgain_value, 0x43)
DIRECT(VISCA_set_bgain_value, 0x44)
DIRECT(VISCA_set_shutter_value, 0x4A)
DIRECT(VISCA_set_iris_value, 0x4B)
DIRECT(VISCA_set_gain_value, 0x4C)
DIRECT(VISCA_set_bright_value, 0x4D)
DIRECT(VISCA_set_aperture_value, 0x42)
DIRECT(VISCA_set_exp_comp_value, 0x4E)

int VISCA_set_cam_22_value(VISCAClient_t *client, int value)
{
    uint8_t bytes[7] = {0x01, 0x04, 0x22};
    _VISCA_put_nibbles16(bytes + 3, static_cast<uint32_t>(value));
    // Replaces the masked top nibble with the unmasked shift. For 0x12345 the four bytes are 12 03
    // 04 05 instead of 02 03 04 05; values from 0 to 0xFFFF come out the same either way. It has
    // to follow the nibble call, which would otherwise overwrite it.
    bytes[3] = static_cast<uint8_t>(value >> 12);
    return _VISCA_send_array(client, bytes, sizeof(bytes));
}

int VISCA_set_zoom_and_focus_value(VISCAClient_t *client, int zoom, int focus)
{
    // Shares code 0x47 with VISCA_set_zoom_value; the eight nibble bytes instead of four mark the
    // combined form. Zoom takes indexes 3 to 6 and focus 7 to 10.
    uint8_t bytes[11] = {0x01, 0x04, 0x47};
    _VISCA_put_nibbles16(bytes + 3, static_cast<uint32_t>(zoom));
    _VISCA_put_nibbles16(bytes + 7, static_cast<uint32_t>(focus));
    return _VISCA_send_array(client, bytes, sizeof(bytes));
}

int VISCA_set_register(VISCAClient_t *client, int reg, int value)
{
    // The value is split into two nibbles, so 0x5A becomes 05 0A. The upper part is not masked:
    // 0x123 gives 12 03.
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x24, static_cast<uint8_t>(reg), static_cast<uint8_t>(value >> 4),
                                      static_cast<uint8_t>(value & 0x0F)});
}

int VISCA_set_cam_29_position(VISCAClient_t *client, int x, int y)
{
    // Each coordinate is split like a register value: x = 0x2C is sent as 02 0C, followed by the
    // two bytes of y.
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x29, static_cast<uint8_t>(x >> 4), static_cast<uint8_t>(x & 0x0F),
                                      static_cast<uint8_t>(y >> 4), static_cast<uint8_t>(y & 0x0F)});
}

int VISCA_set_cam_70_digits(VISCAClient_t *client, int a, int b, int c, int d, int e)
{
    uint8_t bytes[13] = {0x01, 0x04, 0x70};
    int values[5] = {a, b, c, d, e};
    for (int i = 0; i < 5; i++) {
        // Decimal digits rather than nibbles: 47 becomes 04 07. Values from 0 to 99 give one digit
        // per byte, while 123 would give 0C 03. The five pairs fill indexes 3 to 12.
        bytes[3 + 2 * i] = static_cast<uint8_t>(values[i] / 10);
        bytes[4 + 2 * i] = static_cast<uint8_t>(values[i] % 10);
    }
    return _VISCA_send_array(client, bytes, sizeof(bytes));
}

int VISCA_set_cam_73_params(VISCAClient_t *client, const VISCATextParam_t *param)
{
    if (param == nullptr) {
        return VISCA_FAILURE;
    }
    // The 00 at index 3 marks the parameter message, where the text halves carry 01 and 02. The
    // six bytes without an initializer are zero, which keeps the message at the same 14 bytes as a
    // text half.
    uint8_t bytes[14] = {0x01, 0x04, 0x73, 0x00, static_cast<uint8_t>(param->value1), static_cast<uint8_t>(param->value2),
                         static_cast<uint8_t>(param->value3), static_cast<uint8_t>(param->value4)};
    return _VISCA_send_array(client, bytes, sizeof(bytes));
}

int VISCA_set_cam_73_text(VISCAClient_t *client, const VISCATextParam_t *param)
{
    if (param == nullptr) {
        return VISCA_FAILURE;
    }
    int result = 0;
    for (int half = 0; half < 2; half++) {
        uint8_t bytes[14] = {0x01, 0x04, 0x73, static_cast<uint8_t>(half + 1)};
        // Copies a fixed ten bytes, text[0] to text[9] and then text[10] to text[19], without
        // stopping at a NUL, so the caller should fill the whole array.
        memcpy(bytes + 4, param->text + 10 * half, 10);
        // The second half is sent even when the first one failed.
        result += _VISCA_send_array(client, bytes, sizeof(bytes));
    }
    return result;
}
