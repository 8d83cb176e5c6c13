// The keypad simulator's boot loader; see KeypadBootLoader.h and KeypadSimProtocol.h.
#include "sim/keypad/KeypadBootLoader.h"

#include <cstdio>

#include "sim/keypad/KeypadSimText.h"

namespace {
const uint8_t SYNC = 0x7F;
const uint8_t CMD_GET = 0x00;
const uint8_t CMD_GET_TYPE = 0x53;
const uint8_t CMD_ERASE = 0x43;
const uint8_t CMD_WRITE = 0x31;
const uint8_t CMD_GO = 0x21;
// Four address bytes, most significant first, then their XOR.
const int ADDRESS_LEN = 5;
const int BLOCK_MAX = 16;
const int ANSWER_LEN = 16;
// The commands the GET answer lists after the version: 13 of them fill the 16-byte answer exactly.
const uint8_t COMMAND_LIST[] = {0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43, 0x44, 0x53, 0x63, 0x73, 0x82, 0x92};
// The old application: programmed bytes that a write must not land on before an erase.
const uint8_t OLD_APP_BYTE = 0x00;
const uint8_t ERASED = 0xFF;

// The names the fault command accepts. They must match the strings passed to reply(), since a name
// missing here is refused by onCommand() and one that reply() never gets would have no effect.
const char *const POINTS[] = {"ident",      "get",   "gettype",    "erase",      "erase-start", "erase-end",
                              "erase-done", "write", "write-addr", "write-data", "go",          "go-addr"};



std::string hex32(uint32_t v)
{
    // Eight hex digits and the terminator fill the buffer exactly.
    char buf[9];
    snprintf(buf, sizeof(buf), "%08x", v);
    return buf;
}
} // namespace

KeypadBootLoader::KeypadBootLoader(ErrorFn onError)
    : mOnError(onError), mSynced(false), mStep(STEP_COMMAND), mLastByteMs(0), mEraseStart(0), mWriteAddr(0),
      mFlash(KEYPAD_BOOT_FLASH_SIZE, OLD_APP_BYTE), mType(0x1A), mVersion(0x10),
      mGetCount(static_cast<int>(sizeof(COMMAND_LIST)))
{
}

// Only the synchronisation and the command in progress are reset. Flash contents, faults, settings
// and the event log survive a re-entry, so a test can prepare them beforehand.
void KeypadBootLoader::enter()
{
    mSynced = false;
    restart();
}

// Drops a half-received command but keeps mSynced, so the next byte is read as a command without a
// new SYNC.
void KeypadBootLoader::restart()
{
    mStep = STEP_COMMAND;
    mIn.clear();
}

void KeypadBootLoader::event(const std::string &text)
{
    mEvents.push_back(text);
}

void KeypadBootLoader::clearLog()
{
    mEvents.clear();
    // Fault numbering starts over with the counts: after a clear, a fault with N = 2 waits for the
    // second pass through its point again.
    mPointCount.clear();
}

// Counts the visit, then lets the first fault that matches the point and the count decide; later
// matches are ignored. Faults aren't used up, so one with nth 0 hits on every visit until "fault
// clear". The caller must act on the result and not on the bytes sent, because a silent fault
// returns ok with nothing appended.
bool KeypadBootLoader::reply(const char *point, bool ok, std::vector<uint8_t> *out)
{
    int count = ++mPointCount[point];
    for (const Fault &f : mFaults) {
        if (f.point != point || (f.nth != 0 && f.nth != count)) {
            continue;
        }
        if (f.kind == FAULT_SILENT) {
            // Lost on the line: the boot loader acted, the controller never hears of it.
            event(std::string("lost:") + point);
            return ok;
        }
        event(std::string("nack:") + point);
        out->push_back(KEYPAD_BOOT_NACK);
        return false;
    }
    out->push_back(ok ? KEYPAD_BOOT_ACK : KEYPAD_BOOT_NACK);
    return ok;
}

bool KeypadBootLoader::onByte(uint8_t byte, long long nowMs, std::vector<uint8_t> *out)
{
    // The gap matters only in the middle of a command, which includes waiting for an address or
    // data block with mIn still empty. Exactly 1000 ms is accepted, 1001 ms is not. After the
    // restart the late byte is handled below as the first byte of a new command.
    if (!mIn.empty() || mStep != STEP_COMMAND) {
        if (nowMs - mLastByteMs > KEYPAD_BOOT_GAP_MS) {
            mOnError("iapgap", mIn.data(), mIn.size());
            restart();
        }
    }
    mLastByteMs = nowMs;
    mIn.push_back(byte);

    switch (mStep) {
    case STEP_COMMAND:
        if (mIn.size() == 1) {
            // SYNC is recognised only as the first byte of a pair, and is acknowledged again even
            // when already synchronised.
            if (byte == SYNC) {
                mIn.clear();
                mSynced = true;
                event("ident");
                reply("ident", true, out);
            } else if (!mSynced) {
                // Before synchronisation the boot loader listens for nothing else.
                mOnError("iapjunk", &byte, 1);
                mIn.clear();
            }
            return false;
        }
        {
            uint8_t cmd = mIn[0];
            uint8_t complement = mIn[1];
            // The pair is copied out first, because onCommandPair() may move to a step that
            // collects its own bytes from an empty mIn.
            mIn.clear();
            onCommandPair(cmd, complement, out);
        }
        return false;
    case STEP_WRITE_DATA:
        // The length is checked as soon as it arrives, so a bad one is refused at once instead of
        // waiting for data whose end is unknown.
        if (mIn[0] < 1 || mIn[0] > BLOCK_MAX) {
            mOnError("iaplen", mIn.data(), mIn.size());
            out->push_back(KEYPAD_BOOT_NACK);
            restart();
            return false;
        }
        // A block is the length byte, that many data bytes and the XOR: with length 2 it is
        // complete at 4 bytes.
        if (mIn.size() == static_cast<size_t>(mIn[0]) + 2) {
            onDataBlock(out);
        }
        return false;
    default:
        // The remaining steps all take an address. Only the GO address can make onAddress() return
        // true.
        if (mIn.size() < static_cast<size_t>(ADDRESS_LEN)) {
            return false;
        }
        return onAddress(mIn.data(), out);
    }
}

void KeypadBootLoader::onCommandPair(uint8_t cmd, uint8_t complement, std::vector<uint8_t> *out)
{
    uint8_t pair[2] = {cmd, complement};
    // The cast is needed because ~ works on an int: for 0x43 it gives a negative number, which cut
    // to a byte is the expected 0xBC.
    if (complement != static_cast<uint8_t>(~cmd)) {
        mOnError("iapcmd", pair, 2);
        out->push_back(KEYPAD_BOOT_NACK);
        return;
    }
    switch (cmd) {
    case CMD_GET:
        event("get");
        // A nack fault suppresses the whole answer; a silent one drops just the leading ACK, and
        // the rest still goes out.
        if (reply("get", true, out)) {
            out->push_back(static_cast<uint8_t>(mGetCount));
            out->push_back(mVersion);
            // mGetCount can be set from 0 to 255, so the loop pads with zeros past the end of
            // COMMAND_LIST and the count byte always agrees with the number of bytes that follow
            // the version.
            for (int i = 0; i < mGetCount; i++) {
                out->push_back(i < static_cast<int>(sizeof(COMMAND_LIST)) ? COMMAND_LIST[i] : 0x00);
            }
            out->push_back(KEYPAD_BOOT_ACK);
        }
        break;
    case CMD_GET_TYPE:
        event("gettype");
        if (reply("gettype", true, out)) {
            // The type, then filler up to the 16 bytes the controller reads, closed by an ACK.
            out->push_back(mType);
            for (int i = 1; i < ANSWER_LEN - 1; i++) {
                out->push_back(0x00);
            }
            out->push_back(KEYPAD_BOOT_ACK);
        }
        break;
    case CMD_ERASE:
        // The step advances only if the command was accepted; after a nack fault the next byte is
        // a command again.
        if (reply("erase", true, out)) {
            mStep = STEP_ERASE_START;
        }
        break;
    case CMD_WRITE:
        if (reply("write", true, out)) {
            mStep = STEP_WRITE_ADDR;
        }
        break;
    case CMD_GO:
        if (reply("go", true, out)) {
            mStep = STEP_GO_ADDR;
        }
        break;
    default:
        mOnError("iapcmd", pair, 2);
        out->push_back(KEYPAD_BOOT_NACK);
        break;
    }
}

bool KeypadBootLoader::onAddress(const uint8_t *b, std::vector<uint8_t> *out)
{
    uint32_t addr = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                    (static_cast<uint32_t>(b[2]) << 8) | b[3];
    // For the address 0x00009000 the bytes are 00 00 90 00, so the fifth must be 0x90.
    bool sumOk = static_cast<uint8_t>(b[0] ^ b[1] ^ b[2] ^ b[3]) == b[4];
    Step step = mStep;
    if (!sumOk) {
        mOnError("iapaddr", b, ADDRESS_LEN);
        out->push_back(KEYPAD_BOOT_NACK);
        restart();
        return false;
    }
    mIn.clear();
    // Falling back to STEP_COMMAND first means that a refused address ends the command; only the
    // accepted cases below set a further step. The old step is kept in a local for the switch.
    mStep = STEP_COMMAND;
    switch (step) {
    case STEP_ERASE_START: {
        bool ok = addr < KEYPAD_BOOT_FLASH_SIZE;
        if (!ok) {
            mOnError("iaprange", b, ADDRESS_LEN);
        }
        if (reply("erase-start", ok, out)) {
            mEraseStart = addr;
            mStep = STEP_ERASE_END;
        }
        return false;
    }
    case STEP_ERASE_END: {
        // The end address is inclusive, so start 0 and end 0xFFFF erase all 65536 bytes, and equal
        // addresses erase one byte.
        bool ok = addr >= mEraseStart && addr < KEYPAD_BOOT_FLASH_SIZE;
        if (!ok) {
            mOnError("iaprange", b, ADDRESS_LEN);
        }
        if (reply("erase-end", ok, out)) {
            for (uint32_t a = mEraseStart; a <= addr; a++) {
                mFlash[a] = ERASED;
            }
            event("erase:" + hex32(mEraseStart) + "-" + hex32(addr));
            // A second acknowledgement follows the one for the address. The flash is already
            // erased here, so a fault at this point changes only what the controller hears.
            reply("erase-done", true, out);
        }
        return false;
    }
    case STEP_WRITE_ADDR: {
        bool ok = addr < KEYPAD_BOOT_FLASH_SIZE;
        if (!ok) {
            mOnError("iaprange", b, ADDRESS_LEN);
        }
        if (reply("write-addr", ok, out)) {
            mWriteAddr = addr;
            mStep = STEP_WRITE_DATA;
        }
        return false;
    }
    case STEP_GO_ADDR:
        if (reply("go-addr", true, out)) {
            event("go:" + hex32(addr));
            // GO to another address is acknowledged and logged, but the simulator stays in the
            // boot loader.
            return addr == KEYPAD_BOOT_APP_START;
        }
        return false;
    default:
        return false;
    }
}

// Verifies the XOR, then the range and the erased state of the target, and only then writes. A
// block is stored whole or not at all.
void KeypadBootLoader::onDataBlock(std::vector<uint8_t> *out)
{
    int n = mIn[0];
    uint8_t x = 0;
    // The XOR covers the length byte too: 02 AA 55 must be followed by FD.
    for (int i = 0; i <= n; i++) {
        x ^= mIn[static_cast<size_t>(i)];
    }
    // Copied because restart() clears mIn, while the bytes are still needed for the error report
    // and the write.
    std::vector<uint8_t> block(mIn);
    restart();
    if (x != block[static_cast<size_t>(n) + 1]) {
        mOnError("iapxor", block.data(), block.size());
        out->push_back(KEYPAD_BOOT_NACK);
        return;
    }
    // The start was checked with the write address, the end can be checked only now: 16 bytes at
    // 65530 would end at 65546 and are refused.
    bool ok = mWriteAddr + static_cast<uint32_t>(n) <= KEYPAD_BOOT_FLASH_SIZE;
    for (int i = 0; ok && i < n; i++) {
        ok = mFlash[mWriteAddr + static_cast<uint32_t>(i)] == ERASED;
    }
    if (!ok) {
        mOnError("unerased", block.data(), block.size());
    }
    if (reply("write-data", ok, out)) {
        for (int i = 0; i < n; i++) {
            mFlash[mWriteAddr + static_cast<uint32_t>(i)] = block[static_cast<size_t>(i) + 1];
        }
        event("write:" + hex32(mWriteAddr) + ":" + std::to_string(n));
    }
}

// The caller must pass at least one word. The parameter named reply hides the method of that name
// in here.
bool KeypadBootLoader::onCommand(const std::vector<std::string> &words, std::string *reply)
{
    const std::string &verb = words[0];
    if (verb == "iap") {
        *reply = "ok " + std::to_string(mEvents.size());
        for (const std::string &e : mEvents) {
            *reply += " " + e;
        }
        return true;
    }
    if (verb == "flash") {
        long offset;
        long len;
        if (words.size() != 3 || !keypadSimNumber(words[1], &offset) || !keypadSimNumber(words[2], &len) ||
            offset < 0 || len < 1 || len > 4096 || offset + len > KEYPAD_BOOT_FLASH_SIZE) {
            *reply = "err flash OFFSET LEN (LEN 1..4096, inside the flash)";
            return true;
        }
        *reply = "ok " + keypadSimHexWord(mFlash.data() + offset, static_cast<size_t>(len));
        return true;
    }
    if (verb == "fault") {
        if (words.size() == 2 && words[1] == "clear") {
            mFaults.clear();
            *reply = "ok";
            return true;
        }
        long nth = 0;
        bool known = false;
        for (const char *p : POINTS) {
            known = known || (words.size() >= 3 && words[2] == p);
        }
        // The size checks come before words[1] is read, and known is false with fewer than three
        // words. Without N, nth stays 0 and the fault applies every time; "fault nack write 2"
        // refuses only the second write command.
        if ((words.size() != 3 && words.size() != 4) || (words[1] != "nack" && words[1] != "silent") || !known ||
            (words.size() == 4 && (!keypadSimNumber(words[3], &nth) || nth < 1))) {
            *reply = "err fault nack|silent POINT [N] | fault clear";
            return true;
        }
        mFaults.push_back({words[1] == "nack" ? FAULT_NACK : FAULT_SILENT, words[2], static_cast<int>(nth)});
        *reply = "ok";
        return true;
    }
    // Other set names fall through to false, which leaves them to the simulator's own settings.
    if (verb == "set" && words.size() == 3 &&
        (words[1] == "boottype" || words[1] == "bootversion" || words[1] == "getlen")) {
        long v;
        if (!keypadSimNumber(words[2], &v) || v < 0 || v > 255) {
            *reply = "err byte out of range";
            return true;
        }
        if (words[1] == "boottype") {
            mType = static_cast<uint8_t>(v);
        } else if (words[1] == "bootversion") {
            mVersion = static_cast<uint8_t>(v);
        } else {
            mGetCount = static_cast<int>(v);
        }
        *reply = "ok";
        return true;
    }
    return false;
}
