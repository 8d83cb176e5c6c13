// Keypad microcontroller frames; see McuFrame.h.
#include "input/McuFrame.h"

// Adds in unsigned and keeps the low byte: 0x85 + 0xFF + 0x01 + 0x02 is 0x187, which gives 0x87.
uint8_t mcuFrameSum(const McuFrame *frame)
{
    unsigned sum = frame->cmd + frame->param1 + frame->param2 + frame->param3;
    return static_cast<uint8_t>(sum & 0xFF);
}

void setMcuFrameChecksum(McuFrame *frame)
{
    frame->checksum = mcuFrameSum(frame);
}

McuFrame makeMcuFrame(uint8_t cmd, uint8_t param1, uint8_t param2, uint8_t param3)
{
    // The checksum starts as 0 and is filled in next; the sum skips that field, so its earlier
    // value has no effect.
    McuFrame frame = {MCU_FRAME_HEAD, cmd, param1, param2, param3, 0};
    setMcuFrameChecksum(&frame);
    return frame;
}

// Copies without checking head or sum, so callers must do that.
void mcuFrameFromBytes(const uint8_t bytes[MCU_FRAME_LEN], McuFrame *out)
{
    out->head = bytes[0];
    out->cmd = bytes[1];
    out->param1 = bytes[2];
    out->param2 = bytes[3];
    out->param3 = bytes[4];
    out->checksum = bytes[5];
}

void mcuFrameToBytes(const McuFrame *frame, uint8_t out[MCU_FRAME_LEN])
{
    out[0] = frame->head;
    out[1] = frame->cmd;
    out[2] = frame->param1;
    out[3] = frame->param2;
    out[4] = frame->param3;
    out[5] = frame->checksum;
}
