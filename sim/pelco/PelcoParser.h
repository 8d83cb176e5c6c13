// Strict Pelco-D / Pelco-P frame checker of the simulated camera: resynchronises on the start byte,
// checks length, end byte and checksum of every frame, and reports every byte that belongs to no
// good frame. Written apart from the unit's encoder on purpose, so one mistake cannot hide in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum PelcoVariant {
    PELCO_VARIANT_D, // FF addr cmd1 cmd2 data1 data2 sum(1..5)
    PELCO_VARIANT_P, // A0 addr d1 d2 d3 d4 AF xor(0..6)
};

enum PelcoRecordKind {
    PELCO_RECORD_FRAME,   // a good frame
    PELCO_RECORD_STRAY,   // a byte outside any frame (before a start byte)
    PELCO_RECORD_BAD_SUM, // a frame-sized run whose checksum is wrong
    PELCO_RECORD_BAD_END, // Pelco-P: byte 6 is not AF
    PELCO_RECORD_SHORT,   // a frame that stopped before its length (the line went quiet)
};

struct PelcoRecord {
    PelcoRecordKind kind;
    std::vector<uint8_t> bytes;
    long long timeUs; // monotonic time of the record's last byte
    int baud;         // line speed the port was set to when the record completed (0: unknown)
};

const char *pelcoRecordKindName(PelcoRecordKind kind);

class PelcoParser {
public:
    explicit PelcoParser(PelcoVariant variant);

    // Feeds one received byte; appends any record it completes.
    void feed(uint8_t byte, long long timeUs, int baud, std::vector<PelcoRecord> *out);
    // A frame still open when the line has been quiet since lastByte for gapUs is reported short.
    void idle(long long nowUs, long long gapUs, std::vector<PelcoRecord> *out);
    size_t pending() const { return mBuffer.size(); }
    size_t frameSize() const;

private:
    void check(long long timeUs, int baud, std::vector<PelcoRecord> *out);

    PelcoVariant mVariant;
    std::vector<uint8_t> mBuffer;
    long long mLastByteUs;
};
