// Shared steps of the command builders: a message from its command bytes, values as nibbles, and
// inquiries whose answers are checked against their layout before a byte of them is read.
#pragma once

#include "camera/visca/ViscaClient.h"

#include <cstdint>
#include <initializer_list>

// Sends the command bytes (category first) through the reply-waiting road of the library.
int _VISCA_send_bytes(VISCAClient_t *client, std::initializer_list<uint8_t> bytes);
// Sends the bytes of an array the same way; length must leave room for header and terminator.
int _VISCA_send_array(VISCAClient_t *client, const uint8_t *bytes, int length);
// Sends an inquiry and checks that its answer carries at least dataBytes data bytes; the data then
// start at client->resp[2]. An answer shorter than its layout is a failure, never zeros.
int _VISCA_inquire(VISCAClient_t *client, std::initializer_list<uint8_t> bytes, int dataBytes);

// Four nibble bytes of a 16-bit value, most significant first, written at out.
void _VISCA_put_nibbles16(uint8_t *out, uint32_t value);
// The 16-bit value of four nibble bytes: b0 x 4096 + b1 x 256 + b2 x 16 + b3, cut to 16 bits.
uint32_t _VISCA_get_nibbles16(const uint8_t *in);
