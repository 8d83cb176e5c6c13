// Keypad firmware update; see McuUpgrade.h.
#include "input/McuUpgrade.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Uart.h"
#include "common/Utils.h"

namespace {
// The boot loader needs a moment before it can acknowledge an erase at all.
const int ERASE_SETTLE_MS = 250;
// A write the port cannot take within this long has failed.
const int WRITE_WAIT_MS = 1000;

// With all three parameters zero the checksum equals the command byte, which is why
// MCU_CMD_GOTO_IAP stands at both ends.
const uint8_t MCU_GOTO_IAP_CMD[MCU_FRAME_LEN] = {MCU_FRAME_HEAD, MCU_CMD_GOTO_IAP, 0x00, 0x00, 0x00, MCU_CMD_GOTO_IAP};

// The monotonic clock keeps deadlines right when the system time is set. Seconds are widened
// before the multiplication so that it cannot overflow a 32-bit time_t.
long long monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A command byte and its complement.
int writeIapCmd(int fd, uint8_t cmd)
{
    // The complement is computed as an int and must be cut back to a byte: 0x21 goes out as 0x21
    // 0xDE.
    uint8_t bytes[2] = {cmd, static_cast<uint8_t>(~cmd)};
    return writeCmd(fd, bytes, sizeof(bytes));
}

int writeIapAddress(int fd, uint32_t address)
{
    uint8_t bytes[IAP_ADDRESS_LEN];
    makeIapAddress(address, bytes);
    return writeCmd(fd, bytes, sizeof(bytes));
}

int writeMcuFrame(int fd, uint8_t cmd, uint8_t p1, uint8_t p2, uint8_t p3)
{
    McuFrame frame = makeMcuFrame(cmd, p1, p2, p3);
    uint8_t bytes[MCU_FRAME_LEN];
    mcuFrameToBytes(&frame, bytes);
    return writeCmd(fd, bytes, sizeof(bytes));
}

// Failure of an acknowledgement awaited after a step; the step's own line.
int expectAck(int fd, const char *what)
{
    if (isReplyAck(fd) == 1) {
        return 0;
    }
    LOG_ERR("%s", what);
    return -1;
}

// Steps 6 to 10 of the update: the microcontroller is in its boot loader.
int runBootLoader(FILE *image, uint32_t size, const McuUpdateInfo &info, int fd)
{
    // Each step writes and then waits for its acknowledgement before the next one starts. The
    // first failure returns -1 with no retry, and nothing is erased until both the boot loader
    // version and the chip type have matched.
    uint8_t answer[IAP_ANSWER_LEN];

    if (writeIapCmd(fd, IAP_CMD_GET) != 0) {
        LOG_ERR("write GT fail");
        return -1;
    }
    if (expectAck(fd, "not ACK") != 0) {
        return -1;
    }
    // This read goes on until the buffer is full or the wait is over, so a short answer is normal
    // and got tells how much of the buffer counts.
    int got = readWithTimeout(fd, answer, sizeof(answer));
    if (got < 0) {
        return -1;
    }
    // Byte 0 counts the command bytes after the version; the closing ACK must be among what came.
    int ackAt = answer[0] + 2;
    // With a count of 11 in byte 0 the closing ACK is at index 13, so at least 14 bytes must have
    // come. The range test stands before answer[ackAt] because the count comes off the wire and
    // could point past the buffer.
    if (got < 2 || answer[1] != IAP_BOOT_VERSION || ackAt >= got || answer[ackAt] != IAP_ACK) {
        LOG_ERR("check fail");
        return -1;
    }

    if (writeIapCmd(fd, IAP_CMD_GET_TYPE) != 0) {
        return -1;
    }
    if (expectAck(fd, "not ACK") != 0) {
        return -1;
    }
    got = readWithTimeout(fd, answer, sizeof(answer));
    if (got < 0) {
        LOG_ERR("readAckPack fail");
        return -1;
    }
    // Only the first byte is compared with the update info. Asking for the whole buffer also takes
    // in bytes that follow it, which would otherwise be read as the reply to the erase command.
    if (got < 1 || answer[0] != info.mcuType) {
        LOG_ERR("IAP Version not matched");
        return -1;
    }

    if (writeIapCmd(fd, IAP_CMD_ERASE) != 0) {
        LOG_ERR("write GT fail");
        return -1;
    }
    if (expectAck(fd, "not ACK") != 0) {
        return -1;
    }
    if (writeIapAddress(fd, 0) != 0) {
        LOG_ERR("write addr and addr checksum fail");
        return -1;
    }
    if (expectAck(fd, "not ACK") != 0) {
        return -1;
    }
    // The erase range is inclusive, so the last address is size - 1: an image of 0x1000 bytes
    // sends 0 and 0xFFF.
    if (writeIapAddress(fd, size - 1) != 0) {
        LOG_ERR("write addr and addr checksum fail");
        return -1;
    }
    if (expectAck(fd, "not ACK") != 0) {
        return -1;
    }
    // The range itself is already acknowledged; the acknowledgement awaited after this pause is a
    // further one, for the erase. Skipping it would leave it to be taken as the reply to the first
    // write command.
    msleep(ERASE_SETTLE_MS);
    if (expectAck(fd, "not ACK") != 0) {
        return -1;
    }

    // Exactly the size the erase covered goes out; a file that ends early (or a read error) fails
    // the update before GO, so a half-written application is never started.
    uint32_t offset = 0;
    // Each pass sends command, address and data block, with an acknowledgement after each. An
    // image of IAP_BLOCK_SIZE + 10 bytes takes two passes, at offsets 0 and IAP_BLOCK_SIZE, the
    // second carrying 10 bytes.
    while (offset < size) {
        uint8_t data[IAP_BLOCK_SIZE];
        uint32_t rest = size - offset;
        size_t want = rest < IAP_BLOCK_SIZE ? rest : IAP_BLOCK_SIZE;
        size_t n = fread(data, 1, want, image);
        if (n != want) {
            LOG_ERR("read image fail at %u", static_cast<unsigned>(offset));
            return -1;
        }
        if (writeIapCmd(fd, IAP_CMD_WRITE_MEMORY) != 0) {
            LOG_ERR("write WM fail");
            return -1;
        }
        if (expectAck(fd, "not ACK") != 0) {
            return -1;
        }
        if (writeIapAddress(fd, offset) != 0) {
            LOG_ERR("write addr and addr checksum fail");
            return -1;
        }
        if (expectAck(fd, "not ACK") != 0) {
            return -1;
        }
        uint8_t block[IAP_DATA_BLOCK_MAX];
        int blockLen = makeIapDataBlock(data, static_cast<int>(n), block);
        if (writeCmd(fd, block, blockLen) != 0) {
            LOG_ERR("write fail");
            return -1;
        }
        if (expectAck(fd, "not ACK") != 0) {
            return -1;
        }
        // The offset advances only after the block is acknowledged, and serves as both file
        // position and write address.
        offset += static_cast<uint32_t>(n);
    }
    return 0;
}

// Sends GO and then the start address, each acknowledged. It is kept apart from runBootLoader so
// that it runs only once the complete image has been accepted.
int startApplication(int fd)
{
    if (writeIapCmd(fd, IAP_CMD_GO) != 0) {
        LOG_ERR("write GO fail");
        return -1;
    }
    if (expectAck(fd, "not ACK") != 0) {
        return -1;
    }
    if (writeIapAddress(fd, IAP_APP_START_ADDR) != 0) {
        LOG_ERR("write fail");
        return -1;
    }
    return expectAck(fd, "not ACK");
}
} // namespace

uint8_t byteSum(const void *data, int len)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    unsigned sum = 0;
    for (int i = 0; i < len; i++) {
        sum += p[i];
    }
    return static_cast<uint8_t>(sum & 0xFF);
}

// Most significant byte first, then the XOR of the four: 0x00012345 becomes 00 01 23 45 67.
int makeIapAddress(uint32_t address, uint8_t out[IAP_ADDRESS_LEN])
{
    out[0] = static_cast<uint8_t>(address >> 24);
    out[1] = static_cast<uint8_t>(address >> 16);
    out[2] = static_cast<uint8_t>(address >> 8);
    out[3] = static_cast<uint8_t>(address);
    out[4] = static_cast<uint8_t>(out[0] ^ out[1] ^ out[2] ^ out[3]);
    return IAP_ADDRESS_LEN;
}

int makeIapDataBlock(const uint8_t *data, int count, uint8_t out[IAP_DATA_BLOCK_MAX])
{
    if (data == nullptr || count < 1 || count > IAP_BLOCK_SIZE) {
        return -1;
    }
    // The XOR starts from the count, so the closing byte covers the count as well as the data.
    // Data 10 20 (hex) gives 02 10 20 32 and a length of 4.
    uint8_t x = static_cast<uint8_t>(count);
    out[0] = x;
    for (int i = 0; i < count; i++) {
        out[1 + i] = data[i];
        x ^= data[i];
    }
    out[1 + count] = x;
    return count + 2;
}

// Succeeds only when the whole length went out; a partial write is a failure. A length of zero or
// less writes nothing and counts as success.
int writeCmd(int fd, const void *data, int len)
{
    if (len <= 0) {
        return 0;
    }
    if (uartWriteAll(fd, data, static_cast<size_t>(len), WRITE_WAIT_MS) != len) {
        perror("write");
        LOG_ERR("write fail");
        return -1;
    }
    return 0;
}

// Returns the number of bytes read, which is below len when time runs out and 0 when nothing came;
// -1 means a bad descriptor, a port error or a hang-up, even if some bytes had already arrived.
// The buffer is zeroed first, so unread bytes are 0.
int readWithTimeout(int fd, void *buf, int len)
{
    if (buf == nullptr || len <= 0) {
        return 0;
    }
    memset(buf, 0, static_cast<size_t>(len));
    if (fd < 0) {
        return -1;
    }
    uint8_t *p = static_cast<uint8_t *>(buf);
    int got = 0;
    // One deadline covers the whole read, so bytes that trickle in do not extend it.
    long long deadline = monotonicMs() + MCU_UPGRADE_WAIT_MS;
    while (got < len) {
        long long left = deadline - monotonicMs();
        if (left <= 0) {
            break;
        }
        // select changes both the set and the timeout, so they are rebuilt on each pass from the
        // time left: 1500 ms becomes 1 s and 500000 us.
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        struct timeval tv = {static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
        int ready = select(fd + 1, &fds, nullptr, nullptr, &tv);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            break;
        }
        if (ready < 0 || !FD_ISSET(fd, &fds)) {
            return -1;
        }
        int waiting = 0;
        if (ioctl(fd, FIONREAD, &waiting) != 0) {
            return -1;
        }
        // Readable with nothing waiting: the read below sees the hang-up.
        int want = len - got;
        // Asking for no more than what is waiting keeps the read from blocking past the deadline
        // on a port set to wait for more bytes.
        if (waiting > 0 && waiting < want) {
            want = waiting;
        }
        ssize_t n = read(fd, p + got, static_cast<size_t>(want));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return -1;
        }
        got += static_cast<int>(n);
    }
    return got;
}

// Returns 1 for an ACK and 0 for everything else, so callers cannot tell silence, a different byte
// and a port error apart.
int isReplyAck(int fd)
{
    uint8_t byte = 0;
    int got = readWithTimeout(fd, &byte, 1);
    if (got < 0) {
        return 0;
    }
    if (got == 1 && byte == IAP_ACK) {
        return 1;
    }
    LOG_ERR("is not ACK");
    return 0;
}

int findMcuFrame(int fd, McuFrame *out, int cmd)
{
    uint8_t buf[MCU_FRAME_SEARCH_LEN];
    int got = readWithTimeout(fd, buf, sizeof(buf));
    if (got < 0) {
        return -1;
    }
    // The frame may start at any offset, so other traffic before the answer is skipped. With 8
    // bytes read, offsets 0 to 2 are tried; head, command and sum must all fit, since the head
    // value can also occur inside a frame.
    for (int i = 0; i + MCU_FRAME_LEN <= got; i++) {
        if (buf[i] == MCU_FRAME_HEAD && buf[i + 1] == cmd && buf[i + 5] == byteSum(buf + i + 1, 4)) {
            mcuFrameFromBytes(buf + i, out);
            return 1;
        }
    }
    return 0;
}

int readUpdateInfo(const char *path, McuUpdateInfo *out)
{
    if (path == nullptr || out == nullptr) {
        return -1;
    }
    FILE *f = fopen(path, "rb");
    if (f == nullptr) {
        LOG_ERR("fopen %s fail", path);
        return -1;
    }
    char *text = static_cast<char *>(malloc(MCU_UPDATE_INFO_MAX + 1));
    if (text == nullptr) {
        fclose(f);
        return -1;
    }
    // One byte more than the limit is requested so that an oversized file shows itself by its
    // length instead of being cut off unnoticed.
    size_t len = fread(text, 1, MCU_UPDATE_INFO_MAX + 1, f);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed || len > MCU_UPDATE_INFO_MAX) {
        LOG_ERR("read %s fail", path);
        free(text);
        return -1;
    }
    // Terminated before it is searched: the file is text of any length, not a C string.
    text[len] = '\0';
    struct Tag {
        const char *name;
        uint8_t *value;
    };
    const Tag tags[] = {
        {"<ProtoVersion>", &out->protoVersion},
        {"<MajorVersion>", &out->majorVersion},
        {"<MinorVersion>", &out->minorVersion},
        {"<McuType>", &out->mcuType},
    };
    // Values are hexadecimal and end at the first other character: "<McuType>1A<" gives 26. A
    // missing tag leaves its field as the caller set it, so upgradeMcu zeroes the struct
    // beforehand.
    for (const Tag &tag : tags) {
        const char *at = strstr(text, tag.name);
        if (at != nullptr) {
            *tag.value = static_cast<uint8_t>(strtol(at + strlen(tag.name), nullptr, 16) & 0xFF);
        }
    }
    free(text);
    return 0;
}

// Returns 1 when both answers equal the update info, -1 when they came but differ, and 0 when a
// write, a read or an answer failed. The caller deletes the image on -1 only, so a silent line
// must stay 0.
int checkAppVersion(McuUpdateInfo info, int fd)
{
    McuFrame proto;
    McuFrame app;
    memset(&proto, 0, sizeof(proto));
    memset(&app, 0, sizeof(app));
    if (writeMcuFrame(fd, MCU_CMD_PROTO_VERSION, info.protoVersion, 0, 0) != 0) {
        return 0;
    }
    int foundProto = findMcuFrame(fd, &proto, MCU_CMD_PROTO_VERSION);
    if (foundProto < 0) {
        return 0;
    }
    if (writeMcuFrame(fd, MCU_CMD_APP_VERSION, info.majorVersion, info.minorVersion, info.mcuType) != 0) {
        return 0;
    }
    int foundApp = findMcuFrame(fd, &app, MCU_CMD_APP_VERSION);
    if (foundApp < 0) {
        return 0;
    }
    // An answer that never came matches nothing, also an update-info file of zeros.
    if (foundProto == 0 || foundApp == 0) {
        LOG_ERR("MCU Version not answered: ProtoVersion %s, AppVersion %s", foundProto ? "answered" : "missing",
                foundApp ? "answered" : "missing");
        return 0;
    }
    if (app.param1 == info.majorVersion && app.param2 == info.minorVersion && app.param3 == info.mcuType &&
        proto.param1 == info.protoVersion) {
        return 1;
    }
    LOG_ERR("Upgrade failed MCU Version info: MajorVersion=%x, MinorVersion=%x, McuType=%x, ProtoVersion=%x\n",
            app.param1, app.param2, app.param3, proto.param1);
    return -1;
}

// Loads the update info and sizes the image, then brings the microcontroller into its boot loader,
// writes the image and starts it. It returns 0 only if all of that was acknowledged, otherwise -1.
// The caller keeps ownership of uartFd, and nothing else may read from it meanwhile, or
// acknowledgements would be lost.
int upgradeMcu(const char *imagePath, const char *updateInfoPath, int uartFd)
{
    if (imagePath == nullptr || updateInfoPath == nullptr || uartFd < 0) {
        return -1;
    }
    McuUpdateInfo info;
    memset(&info, 0, sizeof(info));
    if (readUpdateInfo(updateInfoPath, &info) != 0) {
        return -1;
    }
    FILE *image = fopen(imagePath, "rb");
    if (image == nullptr) {
        LOG_ERR("fopen %s fail", imagePath);
        return -1;
    }
    long end = -1;
    if (fseek(image, 0, SEEK_END) == 0) {
        end = ftell(image);
    }
    // An empty image would erase up to 0xFFFFFFFF; one beyond 32-bit addresses cannot be written.
    if (end <= 0 || static_cast<unsigned long long>(end) > 0xFFFFFFFFull || fseek(image, 0, SEEK_SET) != 0) {
        LOG_ERR("image %s unusable (size %ld)", imagePath, end);
        fclose(image);
        return -1;
    }
    uint32_t size = static_cast<uint32_t>(end);

    int rc = -1;
    uint8_t ident = IAP_IDENT;
    // The loop runs once; break is the way out for failures, leaving rc at -1 and the file to be
    // closed below.
    do {
        if (writeCmd(uartFd, &ident, 1) != 0) {
            LOG_ERR("write IDENT fail");
            break;
        }
        // An acknowledged IDENT: an earlier update was cut short and the boot loader still runs.
        if (isReplyAck(uartFd) != 1) {
            LOG_INFO("not in iap");
            int check = checkAppVersion(info, uartFd);
            if (check < 0) {
                LOG_ERR("APP Version not matched");
                fclose(image);
                // Cleared so that the closing code below does not close the file a second time.
                image = nullptr;
                remove(imagePath);
                break;
            }
            if (check == 0) {
                break;
            }
            if (writeCmd(uartFd, MCU_GOTO_IAP_CMD, sizeof(MCU_GOTO_IAP_CMD)) != 0) {
                LOG_ERR("write mcuGotoIapCmd fail");
                break;
            }
            uint8_t discard;
            // Takes up to one byte sent in response to the jump command and otherwise gives the
            // microcontroller time to change over. Silence is accepted; only a port error ends the
            // update.
            if (readWithTimeout(uartFd, &discard, 1) < 0) {
                break;
            }
            if (writeCmd(uartFd, &ident, 1) != 0) {
                LOG_ERR("write IDENT fail");
                break;
            }
            if (expectAck(uartFd, "not ACK") != 0) {
                break;
            }
        }
        if (runBootLoader(image, size, info, uartFd) != 0) {
            break;
        }
        fclose(image);
        image = nullptr;
        if (startApplication(uartFd) != 0) {
            break;
        }
        rc = 0;
    } while (false);

    if (image != nullptr) {
        fclose(image);
    }
    return rc;
}
