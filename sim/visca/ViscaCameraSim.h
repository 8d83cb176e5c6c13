// A stateful VISCA camera: checks each received message as strictly as the controller checks the
// replies, changes its state by the set commands, answers inquiries from that state, and shapes its
// replies by the scripted misbehaviour of sim/common/ViscaSimModes.h.
#pragma once

#include "sim/common/HexText.h"
#include "sim/common/ViscaSimModes.h"

#include <cstdint>
#include <string>
#include <vector>

class SimRecord;

// One write of the camera: bytes due at a monotonic time.
struct SimOutput {
    long long dueMs;
    std::vector<uint8_t> bytes;
};

struct ViscaCameraState {
    int address = 1;
    int power = 0x02;
    int zoom = 0;            // position 0..0x4000
    int zoomMotion = 0;      // 0 stopped, +1 tele, -1 wide
    int focusMode = 0x02;    // 02 auto, 03 manual
    int focusLock = 0x03;
    int focusMotion = 0;
    int ae = 0x00;           // exposure mode
    int wb = 0x00;           // white-balance mode
    int backlight = 0x03;
    int menu = 0x03;
    int expComp = 0x03;      // compensation power
    int expCompLevel = 7;
    int iris = 8;
    int shutter = 8;
    int gain = 4;
    int bright = 8;
    int rgain = 0x80;
    int bgain = 0x80;
    int aperture = 5;
    int panMotion = 0;       // direction bytes of the last drive, 0x33 when stopped
    int panSpeed = 0;
    int tiltSpeed = 0;
    int presetSpeed = 0x18;
    int lastRecalled = -1;
    bool presets[256] = {};
};

struct ViscaSimConfig {
    int defaultReply = SIM_REPLY_NORMAL;
    std::vector<int> script;  // modes for the first messages, in order; then defaultReply
    int delayMs = 20;         // acknowledge to completion
    int lateMs = 1500;        // completion of SIM_REPLY_LATE
    int chain = 1;            // cameras on the serial chain answering an address set
    bool greet = false;       // 9x 38 FF before the replies of every message (and 88 38 FF per TCP connection)
    int replyHead = 0;        // address byte of every reply, whatever the camera's address; 0: 8x by address
    int presets = 256;        // presets 0..presets-1 exist; others are refused with a syntax error
};

class ViscaCameraSim {
public:
    ViscaCameraSim(const ViscaSimConfig &config, SimRecord *record);

    // Sets an initial state value by name ("ae", "wb", "focus", "backlight", "menu", "expcomp",
    // "address", "power"); false for an unknown name.
    bool setState(const std::string &name, int value);
    const ViscaCameraState &state() const { return mState; }

    // Takes one complete message (header byte .. terminator) received at nowMs and appends the
    // camera's writes to out. Returns the reply mode used, so a transport can act on SIM_REPLY_CLOSE.
    int handle(const uint8_t *msg, int length, long long nowMs, std::vector<SimOutput> *out);

private:
    struct Logical {
        int delayMs;
        std::vector<uint8_t> bytes;
        bool ack;
        bool answer; // completion or inquiry answer
    };

    int nextMode();
    int takeSocket(long long nowMs, long long busyUntil);
    bool execute(const uint8_t *cmd, int length, int *notExecutable);
    bool inquire(const uint8_t *cmd, int length, std::vector<uint8_t> *data);
    void shape(int mode, const std::vector<Logical> &logical, long long nowMs, std::vector<SimOutput> *out);
    uint8_t replyHeader() const;

    ViscaSimConfig mConfig;
    SimRecord *mRecord;
    ViscaCameraState mState;
    size_t mScriptPos = 0;
    long long mSocketBusyUntil[3] = {0, 0, 0}; // sockets 1 and 2
};
