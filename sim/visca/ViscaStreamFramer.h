// Cuts a VISCA byte stream (serial line, TCP connection) into messages: a message starts with a byte
// that has its top bit set and ends with the terminator 0xFF. Junk in front is dropped and recorded;
// a message longer than VISCA allows is dropped up to its terminator.
#pragma once

#include <cstdint>
#include <functional>

class SimRecord;

class ViscaStreamFramer {
public:
    using MessageFn = std::function<void(const uint8_t *msg, int length)>;

    void feed(const uint8_t *data, int length, SimRecord *record, const MessageFn &onMessage);
    // Bytes of an unfinished message.
    int pending() const { return mLength; }

private:
    static const int kMaxMessage = 16;
    uint8_t mBuf[kMaxMessage];
    int mLength = 0;
    bool mSkipping = false; // dropping an overlong message up to its terminator
};
