// VISCA builders the camera control uses; see ViscaCommands.h.
#include "camera/visca/ViscaCommands.h"

#include "camera/visca/ViscaBuild.h"
#include "camera/visca/ViscaLink.h"
#include "common/Log.h"

#include <cstring>

namespace {

// Turns camera operations into VISCA command bytes and hands them to the link layer, whose result
// code goes back to the caller. The byte lists start after the header byte and leave out the FF
// terminator, both of which belong to sending. Drives and menu cursor moves share one builder, and
// single-byte mode inquiries share another that reads the answer from client->resp. Some commands
// take a dialect number that picks the byte sequence for a camera family. The address broadcast
// builds its packet by hand because it must switch the client to broadcast and check the reply
// itself.
int pantilt(VISCAClient_t *client, int panSpeed, int tiltSpeed, uint8_t pan, uint8_t tilt)
{
    return _VISCA_send_bytes(client, {0x01, 0x06, 0x01, static_cast<uint8_t>(panSpeed),
                                      static_cast<uint8_t>(tiltSpeed), pan, tilt});
}

// Asks for one data byte. An answer such as 90 50 02 FF has its header and kind byte first, so the
// value 02 is at resp[2]. A null result is allowed: the inquiry is still sent and its code
// returned.
int byteInquiry(VISCAClient_t *client, uint8_t group, uint8_t code, uint8_t *result)
{
    int r = _VISCA_inquire(client, {0x09, group, code}, 1);
    if (r == VISCA_SUCCESS && result != nullptr) {
        *result = client->resp[2];
    }
    return r;
}

} // namespace

// The last two bytes give the directions. Pan is 01 left, 02 right, 03 still; tilt is 01 up, 02
// down, 03 still. Up is therefore 03 01. Speeds are not range-checked: 0x118 goes out as 0x18.
int VISCA_set_pantilt_up(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x03, 0x01);
}

int VISCA_set_pantilt_down(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x03, 0x02);
}

int VISCA_set_pantilt_left(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x01, 0x03);
}

int VISCA_set_pantilt_right(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x02, 0x03);
}

// A diagonal sets both axes at once, and each axis keeps its own speed.
int VISCA_set_pantilt_upleft(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x01, 0x01);
}

int VISCA_set_pantilt_upright(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x02, 0x01);
}

int VISCA_set_pantilt_downleft(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x01, 0x02);
}

int VISCA_set_pantilt_downright(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x02, 0x02);
}

// Stopping is a drive with both axes still, so it carries speed bytes like the others.
int VISCA_set_pantilt_stop(VISCAClient_t *client, int panSpeed, int tiltSpeed)
{
    return pantilt(client, panSpeed, tiltSpeed, 0x03, 0x03);
}

int VISCA_set_pantilt_home(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x06, 0x04});
}

int VISCA_set_zoom_tele(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x07, 0x02});
}

int VISCA_set_zoom_wide(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x07, 0x03});
}

int VISCA_set_zoom_stop(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x07, 0x00});
}

// The high nibble selects tele and the low three bits the speed: 5 gives 0x25. Larger values wrap
// rather than saturate, so 8 gives 0x20, the same as speed 0.
int VISCA_set_zoom_tele_speed(VISCAClient_t *client, int speed)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x07, static_cast<uint8_t>(0x20 | (speed & 0x07))});
}

int VISCA_set_zoom_wide_speed(VISCAClient_t *client, int speed)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x07, static_cast<uint8_t>(0x30 | (speed & 0x07))});
}

int VISCA_set_focus_far(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x08, 0x02});
}

int VISCA_set_focus_near(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x08, 0x03});
}

int VISCA_set_focus_stop(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x08, 0x00});
}

int VISCA_set_focus_far_speed(VISCAClient_t *client, int speed)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x08, static_cast<uint8_t>(0x20 | (speed & 0x07))});
}

// Near uses the 3p form: speed 5 gives 0x35, where far gives 0x25.
int VISCA_set_focus_near_speed(VISCAClient_t *client, int speed)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x08, static_cast<uint8_t>(0x30 | (speed & 0x07))});
}

int VISCA_set_focus_auto(VISCAClient_t *client, int mode)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x38, static_cast<uint8_t>(mode)});
}

int VISCA_set_focus_one_push(VISCAClient_t *client, int dialect)
{
    // Dialects 2 and 5 treat one-push as a further value, 04, of the focus mode command in
    // VISCA_set_focus_auto. The others have a separate trigger command.
    if (dialect == 2 || dialect == 5) {
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x38, 0x04});
    }
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x18, 0x01});
}

// This command starts with 0A where the other setters start with 01.
int VISCA_set_focus_lock(VISCAClient_t *client, int mode)
{
    return _VISCA_send_bytes(client, {0x0A, 0x04, 0x68, static_cast<uint8_t>(mode)});
}

int VISCA_memory_set(VISCAClient_t *client, int preset)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x3F, 0x01, static_cast<uint8_t>(preset)});
}

// Preset numbers can collide with menu control: recalling preset 95 (0x5F) sends the same bytes
// that VISCA_set_menu_mode uses for dialects 3, 5 and 7, and dialect 7 also uses 96 (0x60).
int VISCA_memory_recall(VISCAClient_t *client, int preset)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x3F, 0x02, static_cast<uint8_t>(preset)});
}

int VISCA_memory_reset(VISCAClient_t *client, int preset)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x3F, 0x00, static_cast<uint8_t>(preset)});
}

int VISCA_set_preset_speed(VISCAClient_t *client, int preset, int speed, int dialect)
{
    // This form has no preset field, so the speed is not tied to the preset argument.
    if (dialect == 2) {
        return _VISCA_send_bytes(client, {0x01, 0x06, 0x01, static_cast<uint8_t>(speed)});
    }
    if (dialect == 4) {
        // The preset is cut to four bits, so 17 is sent as 1.
        return _VISCA_send_bytes(client, {0x01, 0x7E, 0x01, 0x0B, static_cast<uint8_t>(preset & 0x0F),
                                          static_cast<uint8_t>(speed)});
    }
    // Other dialects still send a message, holding 01 alone, so the result code comes from the
    // link here as well.
    return _VISCA_send_bytes(client, {0x01});
}

int VISCA_set_auto_exp_mode(VISCAClient_t *client, int mode)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x39, static_cast<uint8_t>(mode)});
}

// The stepping commands from here on share one pattern: the last byte is 02 for up and 03 for
// down, and the red and blue gains add 00 for reset.
int VISCA_set_iris_up(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0B, 0x02});
}

int VISCA_set_iris_down(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0B, 0x03});
}

int VISCA_set_shutter_up(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0A, 0x02});
}

int VISCA_set_shutter_down(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0A, 0x03});
}

int VISCA_set_gain_up(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0C, 0x02});
}

int VISCA_set_gain_down(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0C, 0x03});
}

int VISCA_set_bright_up(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0D, 0x02});
}

int VISCA_set_bright_down(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0D, 0x03});
}

// Switching compensation uses code 3E, whereas stepping its level uses 0E.
int VISCA_set_exp_comp_power(VISCAClient_t *client, int mode)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x3E, static_cast<uint8_t>(mode)});
}

int VISCA_set_exp_comp_up(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0E, 0x02});
}

int VISCA_set_exp_comp_down(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x0E, 0x03});
}

int VISCA_set_backlight_comp(VISCAClient_t *client, int mode)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x33, static_cast<uint8_t>(mode)});
}

int VISCA_set_whitebal_mode(VISCAClient_t *client, int mode)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x35, static_cast<uint8_t>(mode)});
}

int VISCA_set_whitebal_trigger(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x10, 0x05});
}

int VISCA_set_rgain_up(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x03, 0x02});
}

int VISCA_set_rgain_down(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x03, 0x03});
}

int VISCA_set_rgain_reset(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x03, 0x00});
}

int VISCA_set_bgain_up(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x04, 0x02});
}

int VISCA_set_bgain_down(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x04, 0x03});
}

int VISCA_set_bgain_reset(VISCAClient_t *client)
{
    return _VISCA_send_bytes(client, {0x01, 0x04, 0x04, 0x00});
}

int VISCA_set_menu_mode(VISCAClient_t *client, int mode, int dialect)
{
    // The cast keeps the low byte, but dialects 7 and 13 compare the full mode: 0x102 matches
    // neither 02 nor 03 there, while the default branch sends it as 02.
    uint8_t pp = static_cast<uint8_t>(mode);
    switch (dialect) {
    case 1:
        return _VISCA_send_bytes(client, {0x01, 0x09, pp});
    // These families reach the menu by recalling preset 0x5F. The mode is not read, so 02 and 03
    // send identical bytes.
    case 3:
    case 5:
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x3F, 0x02, 0x5F});
    // Opening and closing are two different presets here, 0x5F for 02 and 0x60 for 03.
    case 7:
        if (mode == 0x02) {
            return _VISCA_send_bytes(client, {0x01, 0x04, 0x3F, 0x02, 0x5F});
        }
        if (mode == 0x03) {
            return _VISCA_send_bytes(client, {0x01, 0x04, 0x3F, 0x02, 0x60});
        }
        return _VISCA_send_bytes(client, {0x01});
    case 13:
        if (mode != 0x02 && mode != 0x03) {
            return _VISCA_send_bytes(client, {0x01});
        }
        return _VISCA_send_bytes(client, {0x01, 0x06, 0x06, pp});
    default:
        return _VISCA_send_bytes(client, {0x01, 0x06, 0x06, pp});
    }
}

// Several families reuse an ordinary command as the enter key, so the menu should be open when
// this is sent. Dialect 7 sends exposure compensation up, dialect 9 pan-tilt home, and the default
// iris up; with the menu closed those bytes are the normal commands.
int VISCA_set_menu_enter(VISCAClient_t *client, int dialect)
{
    switch (dialect) {
    case 2:
    case 13:
        return _VISCA_send_bytes(client, {0x01, 0x06, 0x06, 0x05});
    case 4:
    case 6:
    case 8:
    case 10:
        return _VISCA_send_bytes(client, {0x01, 0x7E, 0x01, 0x02, 0x00, 0x01});
    case 7:
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x0E, 0x02});
    case 9:
        return _VISCA_send_bytes(client, {0x01, 0x06, 0x04});
    default: // 0, 1, 3, 5, 11, 12, 14 and above
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x0B, 0x02});
    }
}

// The grouping differs from VISCA_set_menu_enter, so a dialect has to be looked up in both.
// Dialect 4, for example, has its own enter sequence but falls to the default here, which is iris
// down.
int VISCA_set_menu_back(VISCAClient_t *client, int dialect)
{
    switch (dialect) {
    case 2:
    case 13:
        return _VISCA_send_bytes(client, {0x01, 0x06, 0x06, 0x04});
    case 6:
    case 8:
    case 9:
    case 10:
        return _VISCA_send_bytes(client, {0x01, 0x06, 0x06, 0x10});
    case 7:
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x0E, 0x03});
    case 12:
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x0B, 0x02});
    default: // 0, 1, 3, 4, 5, 11, 14 and above
        return _VISCA_send_bytes(client, {0x01, 0x04, 0x0B, 0x03});
    }
}

// Speed 0x0E is 14 on both axes. The bytes equal VISCA_set_pantilt_up at that speed, so the same
// message is a normal drive when no menu is open.
int VISCA_set_menu_up(VISCAClient_t *client)
{
    return pantilt(client, 0x0E, 0x0E, 0x03, 0x01);
}

int VISCA_set_menu_down(VISCAClient_t *client)
{
    return pantilt(client, 0x0E, 0x0E, 0x03, 0x02);
}

int VISCA_set_menu_left(VISCAClient_t *client)
{
    return pantilt(client, 0x0E, 0x0E, 0x01, 0x03);
}

int VISCA_set_menu_right(VISCAClient_t *client)
{
    return pantilt(client, 0x0E, 0x0E, 0x02, 0x03);
}

// The inquiry repeats the group and code of the matching setter, 04 38, after 09 in place of 01.
int VISCA_get_focus_auto(VISCAClient_t *client, uint8_t *result)
{
    return byteInquiry(client, 0x04, 0x38, result);
}

int VISCA_get_auto_exp_mode(VISCAClient_t *client, uint8_t *result)
{
    return byteInquiry(client, 0x04, 0x39, result);
}

int VISCA_get_whitebal_mode(VISCAClient_t *client, uint8_t *result)
{
    return byteInquiry(client, 0x04, 0x35, result);
}

int VISCA_get_backlight_comp(VISCAClient_t *client, uint8_t *result)
{
    return byteInquiry(client, 0x04, 0x33, result);
}

// Takes no dialect: it asks with 06 06, the code of the default branch in VISCA_set_menu_mode.
int VISCA_get_menu_mode(VISCAClient_t *client, uint8_t *result)
{
    return byteInquiry(client, 0x06, 0x06, result);
}

int VISCA_get_camera_block(VISCAClient_t *client, uint8_t result[VISCA_CAMERA_BLOCK_SIZE])
{
    int r = _VISCA_inquire(client, {0x09, 0x7E, 0x7E, 0x01}, VISCA_CAMERA_BLOCK_SIZE);
    if (r == VISCA_SUCCESS && result != nullptr) {
        // The data starts after the header and kind bytes, so resp[2] to resp[14] are copied. The
        // caller's array needs room for 13 bytes.
        memcpy(result, client->resp + 2, VISCA_CAMERA_BLOCK_SIZE);
    }
    return r;
}

int VISCA_set_address(VISCAClient_t *client, int address)
{
    // The null check is needed here because broadcast is accessed directly below.
    if (client == nullptr || address < 1 || address > 7) {
        return VISCA_FAILURE;
    }
    VISCAPacket_t packet;
    memset(&packet, 0, sizeof(packet));
    packet.bytes[1] = 0x30;
    packet.bytes[2] = static_cast<uint8_t>(address);
    // The length counts bytes[0], which sending fills in, plus 30 and the address.
    packet.length = 3;
    int broadcast = client->broadcast;
    client->broadcast = 1;
    int r = _VISCA_send_packet_read_reply(client, &packet);
    // Restored before the result is examined, so a failed send does not leave the client in
    // broadcast mode.
    client->broadcast = broadcast;
    if (r != VISCA_SUCCESS) {
        // A timeout or other link error is reported as plain VISCA_FAILURE.
        return VISCA_FAILURE;
    }
    int length = _VISCA_reply_length(client);
    // The reply must consist of whole 4-byte messages, and the last one is judged by the byte
    // before its FF. For 88 30 02 FF the length is 4 and resp[2] is 2, which is accepted. Testing
    // length < 4 first keeps the index from going negative. client->address is left unchanged, so
    // later commands still use the old address.
    if (length < 4 || length % 4 != 0 || client->resp[length - 2] < 2 || client->resp[length - 2] > 8) {
        LOG_ERR("address reply of %d bytes refused", length);
        return VISCA_FAILURE;
    }
    return VISCA_SUCCESS;
}
