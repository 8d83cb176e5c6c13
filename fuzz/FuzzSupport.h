// Shared pieces of the fuzz targets: a scratch directory on a memory file system (fsync and rename
// of the settings writers stay cheap), whole-file writes, the silencing of the application log, and a
// reader that takes bytes of the input one field at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The process's scratch directory, made on first use and removed with its files at exit.
const std::string &fuzzScratchDir();
// fuzzScratchDir() + "/" + name.
std::string fuzzScratchPath(const char *name);
// Replaces path with exactly these bytes; false when it cannot.
bool fuzzWriteFile(const std::string &path, const uint8_t *data, size_t size);
// Sends the log (standard output) to /dev/null: libFuzzer reports on standard error.
void fuzzQuietLog();

// Takes the input front to back; reads past the end give zeros and empty spans.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : mData(data), mSize(size), mPos(0) {}
    uint8_t byte();
    // The next n bytes, or fewer at the end; *got says how many.
    const uint8_t *take(size_t n, size_t *got);
    // Everything left.
    const uint8_t *rest(size_t *got);
    size_t left() const { return mSize - mPos; }

private:
    const uint8_t *mData;
    size_t mSize;
    size_t mPos;
};
