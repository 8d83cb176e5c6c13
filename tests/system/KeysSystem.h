// Helpers of the whole-program key tests: the unit with the keypad simulator, started and waited for
// until its camera connections are over, the device store and config.xml of the sandbox, and the
// record files of the camera simulators read line by line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/keypad/KeypadSimClient.h"
#include "tests/system/SystemHarness.h"

namespace keystest {

constexpr const char *CONFIG_XML = "/mnt/mtd/param/config/config.xml";
constexpr const char *DEVICES_DB = "/mnt/mtd/param/config/devices.db";


// The lines of a simulator's record file after byte offset `from`, each without its leading time
// stamp ("FRAME 2400 ff 05 ...", "RX 81 01 ...").
std::vector<std::string> recordLines(const std::string &path, size_t from);
// The lines after `from` that start with prefix, with the prefix taken off; polls until there are
// at least n of them (at most timeoutMs).
std::vector<std::string> waitRecords(const std::string &path, size_t from, const std::string &prefix, size_t n,
                                     int timeoutMs = 5000);

// Joystick directions and knobs as the keypad's frames carry them.
enum KeypadJoystick {
    JOY_CENTER = 0,
    JOY_LEFT = 1,
    JOY_RIGHT = 2,
    JOY_UP = 3,
    JOY_DOWN = 4,
    JOY_UP_LEFT = 5,
    JOY_UP_RIGHT = 6,
    JOY_DOWN_LEFT = 7,
    JOY_DOWN_RIGHT = 8,
};
enum KeypadKnob { KNOB_SPEED = 1, KNOB_EXPOSURE = 2, KNOB_WB_GAIN = 3, KNOB_FOCUS = 4 };

// Control lines of the keypad simulator: a joystick position (deflection: pan << 4 | tilt), a key
// of the keypad's key map pressed (1) or released (0), a knob turned (up 1) or pushed (1) / let go.
std::string joy(int direction, int deflection);
std::string key(int mcuKey, int state);
std::string knob(int number, int up);
std::string knobPress(int number, int state);

// Camera 1 as a serial Pelco-D camera (address 5, 2400 baud) on the analog interface, answered by the
// receiver simulator on /dev/ttyAMA1, which records every frame in record. Its pid, or -1 when the
// camera could not be set up.
pid_t startPelcoCamera(const std::string &record);
// The same for a VISCA camera (onvif on the network side, address 1, 9600 baud) answered by the VISCA
// camera simulator on /dev/ttyAMA1, started with the extra arguments simArgs. The pid, or -1.
pid_t startSerialViscaCamera(const std::string &record, const std::vector<std::string> &simArgs = {});
// A VISCA camera on the serial line that completes every command lateMs late, with the
// unit waiting for completions (viscaResponse on); its record at record. The pid, or -1.
pid_t startSlowViscaCamera(const std::string &record, int lateMs);

// The unit with the keypad simulator on /dev/ttyAMA2; the camera line is the test's.
struct KeysUnit {
    harness::Unit unit;
    std::unique_ptr<KeypadSimClient> keypad;

    // Starts the keypad simulator and the unit and waits until `connections` lines "camera 1
    // connected" were logged (start-up, then again once the network is set up: keys that come
    // while a connection is being made are dropped). False when that does not happen in time.
    bool start(int connections);
    void stop();
    // One control line to the keypad simulator; false when it was refused.
    bool send(const std::string &line);
    // The simulator's findings on what the unit sent it ("sum:..."); empty when all was well.
    std::vector<std::string> keypadErrors();
};

} // namespace keystest
