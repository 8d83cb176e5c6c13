// Pelco-D and Pelco-P frames on the serial line: the two framings around the same four command
// bytes, and the write of one whole frame. Control is send-only; nothing is ever read back.
#pragma once

#include <cstddef>
#include <cstdint>

#define PELCOD_FRAME_SIZE 7 // FF, address, command 1, command 2, data 1, data 2, sum of bytes 1..5
#define PELCOP_FRAME_SIZE 8 // A0, address, data 1..4, AF, XOR of bytes 0..6
#define PELCOD_SYNC 0xFF
#define PELCOP_START 0xA0
#define PELCOP_END 0xAF
#define PELCO_FRAME_MAX 8
// A frame is tiny; a port that cannot take it within this time is stuck.
#define PELCO_WRITE_TIMEOUT_MS 1000

// Builds the frame of frameProtocol (PROTOCOL_PELCOD or PROTOCOL_PELCOP) for the low byte of address
// around body (bytes 2..5) into out (PELCO_FRAME_MAX bytes). Returns its length, or -1 for another
// protocol.
int pelcoEncodeFrame(int frameProtocol, int address, const uint8_t body[4], uint8_t out[PELCO_FRAME_MAX]);

// Writes the whole frame, continuing after partial writes and waiting a bounded time for a full
// port. 0, or -1 (after perror "write" and the log line "write fail").
int sendCmd(int fd, const uint8_t *bytes, int len);

// Frames b2..b5 (each reduced to its low byte) and sends them. -1 at once for a negative fd.
int pelcoSend(int frameProtocol, int fd, int address, int b2, int b3, int b4, int b5);
