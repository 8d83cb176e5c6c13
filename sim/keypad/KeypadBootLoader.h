// The keypad microcontroller's boot loader inside the keypad simulator: synchronisation, GET, the
// type query, erase by range, write in data blocks with their XOR, GO, over a simulated flash that
// holds the old application until it is erased. Checks every byte string the controller sends
// (command complements, address and block XORs, ranges, writes to unerased flash) and can be told to
// refuse or lose chosen acknowledgements. Byte-driven and single-threaded, like the simulator.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#define KEYPAD_BOOT_ACK 0x79
#define KEYPAD_BOOT_NACK 0x1F
#define KEYPAD_BOOT_APP_START 0x00009000u
// The application region, addressed from 0 by erase and write.
#define KEYPAD_BOOT_FLASH_SIZE 65536
// A controller that stops in the middle of a command for this long has given up on it.
#define KEYPAD_BOOT_GAP_MS 1000

class KeypadBootLoader {
public:
    typedef std::function<void(const char *kind, const uint8_t *bytes, size_t len)> ErrorFn;

    explicit KeypadBootLoader(ErrorFn onError);

    // The microcontroller enters the boot loader: it waits for the synchronisation byte again.
    void enter();
    // One byte from the controller at nowMs; the answer bytes are appended to out. True when the
    // byte made the boot loader start the application (GO to KEYPAD_BOOT_APP_START).
    bool onByte(uint8_t byte, long long nowMs, std::vector<uint8_t> *out);

    // Control-socket commands of the boot loader (set boottype|bootversion|getlen, fault, iap,
    // flash); false when the line is not one of them.
    bool onCommand(const std::vector<std::string> &words, std::string *reply);
    // Forgets the event log and the acknowledgement counts (not the flash or the faults).
    void clearLog();

private:
    enum Step { STEP_COMMAND, STEP_ERASE_START, STEP_ERASE_END, STEP_WRITE_ADDR, STEP_WRITE_DATA, STEP_GO_ADDR };
    enum FaultKind { FAULT_NACK, FAULT_SILENT };
    struct Fault {
        FaultKind kind;
        std::string point;
        int nth; // 0: every time
    };

    void onCommandPair(uint8_t cmd, uint8_t complement, std::vector<uint8_t> *out);
    bool onAddress(const uint8_t *bytes, std::vector<uint8_t> *out);
    void onDataBlock(std::vector<uint8_t> *out);
    // Answers at an acknowledgement point: ACK when ok, else NACK, unless a fault says otherwise.
    // True when the step takes effect (ok and not refused by a fault).
    bool reply(const char *point, bool ok, std::vector<uint8_t> *out);
    void event(const std::string &text);
    void restart();

    ErrorFn mOnError;
    bool mSynced;
    Step mStep;
    std::vector<uint8_t> mIn;
    long long mLastByteMs;
    uint32_t mEraseStart;
    uint32_t mWriteAddr;
    std::vector<uint8_t> mFlash;

    uint8_t mType;
    uint8_t mVersion;
    int mGetCount; // byte 0 of the GET answer
    std::vector<Fault> mFaults;
    std::map<std::string, int> mPointCount;
    std::vector<std::string> mEvents;
};
