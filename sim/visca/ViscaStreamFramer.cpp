// Cuts a VISCA byte stream into messages; see ViscaStreamFramer.h.
#include "sim/visca/ViscaStreamFramer.h"

#include "sim/common/ViscaSimModes.h"
#include "sim/visca/SimRecord.h"

#include <cstdio>

// Collects bytes until a terminator completes a message and hands it to the callback; unfinished
// bytes and the skipping state carry over between calls.
void ViscaStreamFramer::feed(const uint8_t *data, int length, SimRecord *record, const MessageFn &onMessage)
{
    for (int i = 0; i < length; i++) {
        uint8_t b = data[i];
        if (mSkipping) {
            mSkipping = b != 0xFF;
            continue;
        }
        if (mLength == 0 && ((b & 0x80) == 0 || b == 0xFF)) {
            char text[32];
            snprintf(text, sizeof(text), "junk %02X", b);
            record->write(VISCA_SIM_REJECT, text);
            continue;
        }
        // Sixteen bytes without a terminator are too many. If the next byte is the terminator,
        // skipping ends at once.
        if (mLength == kMaxMessage) {
            record->write(VISCA_SIM_REJECT, "message too long");
            mLength = 0;
            mSkipping = b != 0xFF;
            continue;
        }
        mBuf[mLength++] = b;
        if (b == 0xFF) {
            int n = mLength;
            // Cleared before the callback, so pending() reads 0 there.
            mLength = 0;
            onMessage(mBuf, n);
        }
    }
}
