// Pelco frame checker; see PelcoParser.h.
#include "sim/pelco/PelcoParser.h"

namespace {
// Cuts a byte stream into fixed-length frames and appends one record for each frame, stray byte or
// cut-off remainder. feed collects bytes from a start byte onwards and calls check once the buffer
// is full; after a bad frame, check passes the later bytes back through feed. idle closes a
// partial frame once the line has been quiet long enough.
const uint8_t D_SYNC = 0xFF;
const uint8_t P_START = 0xA0;
const uint8_t P_END = 0xAF;
} // namespace

const char *pelcoRecordKindName(PelcoRecordKind kind)
{
    switch (kind) {
    case PELCO_RECORD_FRAME:
        return "FRAME";
    case PELCO_RECORD_STRAY:
        return "STRAY";
    case PELCO_RECORD_BAD_SUM:
        return "BAD_SUM";
    case PELCO_RECORD_BAD_END:
        return "BAD_END";
    case PELCO_RECORD_SHORT:
        return "SHORT";
    }
    return "?";
}

PelcoParser::PelcoParser(PelcoVariant variant) : mVariant(variant), mLastByteUs(0)
{
}

size_t PelcoParser::frameSize() const
{
    return mVariant == PELCO_VARIANT_D ? 7 : 8;
}

void PelcoParser::feed(uint8_t byte, long long timeUs, int baud, std::vector<PelcoRecord> *out)
{
    mLastByteUs = timeUs;
    const uint8_t start = mVariant == PELCO_VARIANT_D ? D_SYNC : P_START;
    // The start value is tested only on an empty buffer; inside a frame the same value is kept as
    // data.
    if (mBuffer.empty() && byte != start) {
        out->push_back(PelcoRecord{PELCO_RECORD_STRAY, {byte}, timeUs, baud});
        return;
    }
    mBuffer.push_back(byte);
    if (mBuffer.size() == frameSize()) {
        check(timeUs, baud, out);
    }
}

void PelcoParser::check(long long timeUs, int baud, std::vector<PelcoRecord> *out)
{
    std::vector<uint8_t> frame;
    // Empties mBuffer before any bytes are fed back, so resynchronising starts a new frame.
    frame.swap(mBuffer);
    PelcoRecordKind kind = PELCO_RECORD_FRAME;
    if (mVariant == PELCO_VARIANT_D) {
        unsigned sum = 0;
        // The sum leaves out the start byte: FF 01 00 08 00 20 29 passes because 01 + 08 + 20 is
        // 29 in hex.
        for (int i = 1; i <= 5; i++) {
            sum += frame[i];
        }
        if ((sum & 0xFF) != frame[6]) {
            kind = PELCO_RECORD_BAD_SUM;
        }
    } else {
        uint8_t x = 0;
        for (int i = 0; i <= 6; i++) {
            x ^= frame[i];
        }
        // The end byte is tested first, so a frame with both faults is reported as BAD_END.
        if (frame[6] != P_END) {
            kind = PELCO_RECORD_BAD_END;
        } else if (x != frame[7]) {
            kind = PELCO_RECORD_BAD_SUM;
        }
    }
    out->push_back(PelcoRecord{kind, frame, timeUs, baud});
    if (kind != PELCO_RECORD_FRAME) {
        // Resynchronise: the start byte was false or the frame was cut by the next one, so look for
        // the next start byte among the bytes after it.
        for (size_t i = 1; i < frame.size(); i++) {
            // One byte fewer than a frame is fed back, so this cannot fill the buffer and enter
            // check again.
            feed(frame[i], timeUs, baud, out);
        }
    }
}

void PelcoParser::idle(long long nowUs, long long gapUs, std::vector<PelcoRecord> *out)
{
    if (!mBuffer.empty() && nowUs - mLastByteUs >= gapUs) {
        // The record carries the last byte's arrival time, not the time of this call, and a baud
        // of 0.
        out->push_back(PelcoRecord{PELCO_RECORD_SHORT, mBuffer, mLastByteUs, 0});
        mBuffer.clear();
    }
}
