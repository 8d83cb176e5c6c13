// Pelco frame building and writing; see PelcoFrame.h.
#include "camera/PelcoFrame.h"

#include <cstdio>

#include "common/Log.h"
#include "common/Uart.h"
#include "store/DeviceInfo.h"

// Wraps four command bytes in a Pelco-D or Pelco-P frame and writes it to a serial descriptor.
// pelcoSend narrows the arguments to bytes, pelcoEncodeFrame adds the address, fixed bytes and
// check byte, and sendCmd writes the result. An unknown protocol ends in -1 with nothing written.
int pelcoEncodeFrame(int frameProtocol, int address, const uint8_t body[4], uint8_t out[PELCO_FRAME_MAX])
{
    if (frameProtocol == PROTOCOL_PELCOD) {
        out[0] = PELCOD_SYNC;
        out[1] = static_cast<uint8_t>(address);
        unsigned sum = out[1];
        for (int i = 0; i < 4; i++) {
            out[2 + i] = body[i];
            sum += body[i];
        }
        // The sync byte stays out of the sum, which keeps its low 8 bits: address 1 with body 00
        // 08 00 20 gives 0x29.
        out[6] = static_cast<uint8_t>(sum);
        return PELCOD_FRAME_SIZE;
    }
    if (frameProtocol == PROTOCOL_PELCOP) {
        out[0] = PELCOP_START;
        out[1] = static_cast<uint8_t>(address);
        for (int i = 0; i < 4; i++) {
            out[2 + i] = body[i];
        }
        out[6] = PELCOP_END;
        // Start and end bytes count here, so out[6] must be set first: address 1 with body 00 08
        // 00 20 gives 0x26.
        uint8_t x = 0;
        for (int i = 0; i < 7; i++) {
            x ^= out[i];
        }
        out[7] = x;
        return PELCOP_FRAME_SIZE;
    }
    return -1;
}

int sendCmd(int fd, const uint8_t *bytes, int len)
{
    if (fd < 0 || bytes == nullptr || len <= 0) {
        return -1;
    }
    if (uartWriteAll(fd, bytes, static_cast<size_t>(len), PELCO_WRITE_TIMEOUT_MS) != len) {
        perror("write");
        LOG_ERR("write fail");
        return -1;
    }
    return 0;
}

int pelcoSend(int frameProtocol, int fd, int address, int b2, int b3, int b4, int b5)
{
    if (fd < 0) {
        return -1;
    }
    const uint8_t body[4] = {static_cast<uint8_t>(b2), static_cast<uint8_t>(b3), static_cast<uint8_t>(b4),
                             static_cast<uint8_t>(b5)};
    uint8_t frame[PELCO_FRAME_MAX];
    int len = pelcoEncodeFrame(frameProtocol, address, body, frame);
    if (len < 0) {
        return -1;
    }
    return sendCmd(fd, frame, len);
}
