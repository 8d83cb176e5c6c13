// Framing, sending and reply reading of VISCA messages on every transport; the one road every
// command of the command set takes to the camera.
#pragma once

#include "camera/visca/ViscaClient.h"

// VISCA-over-IP payload types (big-endian on the wire).
#define VISCA_IP_TYPE_COMMAND 0x0100
#define VISCA_IP_TYPE_INQUIRY 0x0110
#define VISCA_IP_TYPE_REPLY 0x0111
#define VISCA_IP_TYPE_CONTROL 0x0200
#define VISCA_IP_TYPE_CONTROL_REPLY 0x0201
#define VISCA_IP_CONTROL_RESET 0x01

// Sends one command and, when the client waits for replies or the message is an inquiry, waits for
// its completion and classifies the reply. TCP connects for this one command.
int _VISCA_send_packet_with_reply(VISCAClient_t *client, VISCAPacket_t *packet);
// As above with the reply always read and no draining of old input first (address set, interface
// clear: their replies are the point of the message).
int _VISCA_send_packet_read_reply(VISCAClient_t *client, VISCAPacket_t *packet);
// Completes the message (header byte, terminator, VISCA-over-IP header) and writes it: 0 or 255.
int _VISCA_send_packet(VISCAClient_t *client, VISCAPacket_t *packet);
// Writes the bytes on the transport: 0 or 255.
int _VISCA_write_packet_data(VISCAClient_t *client, VISCAPacket_t *packet);
// Reads replies until the message in front of resp is the completion (or address-set reply, or an
// error) of the message in flight: 0, 253, 254 or 255. The wait ends at the client's deadline.
int _VISCA_get_reply(VISCAClient_t *client);
// Appends the next bytes from the transport to resp, waiting until the deadline: 0, 254 or 255.
int _VISCA_get_packet(VISCAClient_t *client);
// Drops unread input; always 0.
int _VISCA_clear_input(VISCAClient_t *client);
// Sends the VISCA-over-IP reset control message that starts the sequence numbers afresh.
int _VISCA_send_ip_reset(VISCAClient_t *client);

// Length of the reply message in front of resp, terminator included; 0 when there is none.
int _VISCA_reply_length(const VISCAClient_t *client);
