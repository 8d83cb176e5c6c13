// Keypad frames from the microcontroller's line: the keypad link's own reader (head hunt, frame rest,
// sum check) and the dispatch of every checked frame through the keypad parser, on a real pty. The
// calibration answers write a config.xml of the scratch directory.
#include "fuzz/FuzzSupport.h"
#include "input/InputSystemMcu.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

InputSystemMcu *gLink = nullptr;
int gMaster = -1;

// The link reads a frame only once the microcontroller side has written it; the pty never holds more
// than its buffer, so the input goes across in slices.
const size_t kSlice = 512;

void drainMaster()
{
    uint8_t scratch[512];
    while (read(gMaster, scratch, sizeof(scratch)) > 0) {
    }
}

void writeMaster(const uint8_t *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(gMaster, data + done, size - done);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            drainMaster();
            usleep(100);
            continue;
        }
        if (n <= 0) {
            abort();
        }
        done += static_cast<size_t>(n);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    std::string config = fuzzScratchPath("config.xml");
    FILE *in = fopen(PTZ_SOURCE_DIR "/platform/factory/mtd/param/config/config.xml", "rb");
    if (in != nullptr) {
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), in)) > 0) {
            text.append(buf, n);
        }
        fclose(in);
        fuzzWriteFile(config, reinterpret_cast<const uint8_t *>(text.data()), text.size());
    }
    gMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (gMaster < 0 || grantpt(gMaster) != 0 || unlockpt(gMaster) != 0) {
        perror("posix_openpt");
        abort();
    }
    gLink = new InputSystemMcu(config.c_str());
    if (gLink->init(ptsname(gMaster), MCU_UART_BAUDRATE) != 0) {
        abort();
    }
    // The fuzzer is the input thread: onInput is called here, one frame or dropped byte at a time.
    gLink->stop();
    drainMaster();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Zeros after the input complete a frame started near its end; they are then dropped as junk.
    std::string bytes(reinterpret_cast<const char *>(data), size);
    bytes.append(MCU_FRAME_LEN - 1, '\0');
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t slice = bytes.size() - pos < kSlice ? bytes.size() - pos : kSlice;
        // Whole frames only in a slice, so the reader's own steps decide where frames start.
        size_t end = pos;
        while (end < pos + slice) {
            end += static_cast<uint8_t>(bytes[end]) == MCU_FRAME_HEAD ? MCU_FRAME_LEN : 1;
        }
        if (end > bytes.size()) {
            abort();
        }
        writeMaster(reinterpret_cast<const uint8_t *>(bytes.data()) + pos, end - pos);
        // Each call takes one byte that is not a head, or a head and the five bytes after it.
        while (pos < end) {
            InputEvent event;
            clearInputEvent(&event);
            gLink->onInput(&event);
            pos += static_cast<uint8_t>(bytes[pos]) == MCU_FRAME_HEAD ? MCU_FRAME_LEN : 1;
        }
        drainMaster();
    }
    return 0;
}
