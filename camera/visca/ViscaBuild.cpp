// Shared steps of the command builders; see ViscaBuild.h.
#include "camera/visca/ViscaBuild.h"

#include "camera/visca/ViscaLink.h"
#include "common/Log.h"

#include <cstring>

// Puts command bytes into packets and vets inquiry answers before callers read them.
// _VISCA_inquire sends through _VISCA_send_bytes, which passes its list to _VISCA_send_array, so
// the null and length checks there cover all three. Bytes are copied from index 1, leaving index 0
// for the header, and the limit keeps one more byte for the terminator.
int _VISCA_send_array(VISCAClient_t *client, const uint8_t *bytes, int length)
{
    if (client == nullptr || length < 0 || length > VISCA_PACKET_SIZE - 2 || (length > 0 && bytes == nullptr)) {
        return VISCA_FAILURE;
    }
    VISCAPacket_t packet;
    memset(&packet, 0, sizeof(packet));
    if (length > 0) {
        memcpy(packet.bytes + 1, bytes, length);
    }
    packet.length = length + 1;
    return _VISCA_send_packet_with_reply(client, &packet);
}

int _VISCA_send_bytes(VISCAClient_t *client, std::initializer_list<uint8_t> bytes)
{
    return _VISCA_send_array(client, bytes.begin(), static_cast<int>(bytes.size()));
}

int _VISCA_inquire(VISCAClient_t *client, std::initializer_list<uint8_t> bytes, int dataBytes)
{
    int result = _VISCA_send_bytes(client, bytes);
    if (result != VISCA_SUCCESS) {
        return result;
    }
    int length = _VISCA_reply_length(client);
    // Two leading bytes, the data and the terminator: dataBytes 4 needs at least 7 bytes, and
    // longer answers pass.
    if (length < 3 + dataBytes) {
        LOG_ERR("inquiry answer of %d bytes, %d expected", length, 3 + dataBytes);
        return VISCA_FAILURE;
    }
    return VISCA_SUCCESS;
}

void _VISCA_put_nibbles16(uint8_t *out, uint32_t value)
{
    out[0] = static_cast<uint8_t>((value >> 12) & 0x0F);
    out[1] = static_cast<uint8_t>((value >> 8) & 0x0F);
    out[2] = static_cast<uint8_t>((value >> 4) & 0x0F);
    out[3] = static_cast<uint8_t>(value & 0x0F);
}

uint32_t _VISCA_get_nibbles16(const uint8_t *in)
{
    // Input bytes are not masked: 1F 00 00 00 sums to 0x1F000 and is cut to 0xF000.
    return ((static_cast<uint32_t>(in[0]) << 12) + (static_cast<uint32_t>(in[1]) << 8) +
            (static_cast<uint32_t>(in[2]) << 4) + in[3]) & 0xFFFFu;
}
