// Helpers of the whole-program key tests; see KeysSystem.h.
#include "tests/system/KeysSystem.h"

#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace harness;

namespace keystest {


// Starts a camera simulator and the unit, passes key commands to a keypad simulator and reads back
// what the camera recorded. The camera starters edit the device table and the configuration before
// they launch the process. KeysUnit::start must succeed before send, as it alone creates the
// keypad client and waits until the log shows the cameras as connected. The line builders make
// commands for send, and waitRecords polls a record file from a byte offset.
std::vector<std::string> recordLines(const std::string &path, size_t from)
{
    std::string text = readFile(path);
    std::vector<std::string> out;
    // An offset beyond the end would make substr throw; with no new text the result is simply
    // empty.
    if (from >= text.size()) {
        return out;
    }
    std::istringstream lines(text.substr(from));
    std::string line;
    while (std::getline(lines, line)) {
        size_t space = line.find(' ');
        // The first word of a record line is dropped, so "12 stop 1" becomes "stop 1"; a line
        // without a blank stays whole.
        out.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return out;
}

namespace {
std::vector<std::string> withPrefix(const std::vector<std::string> &lines, const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &l : lines) {
        // A line shorter than the prefix just compares as different, so it needs no length check.
        if (l.compare(0, prefix.size(), prefix) == 0) {
            out.push_back(l.substr(prefix.size()));
        }
    }
    return out;
}
} // namespace

// Returns as soon as at least n records match, and possibly more than n. After the timeout it
// returns what there is, so the caller has to check the size.
std::vector<std::string> waitRecords(const std::string &path, size_t from, const std::string &prefix, size_t n,
                                     int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        std::vector<std::string> r = withPrefix(recordLines(path, from), prefix);
        if (r.size() >= n) {
            return r;
        }
        usleep(20 * 1000);
    }
    return withPrefix(recordLines(path, from), prefix);
}

// For example, joy(3, 50) gives "joy 3 50".
std::string joy(int direction, int deflection)
{
    return "joy " + std::to_string(direction) + " " + std::to_string(deflection);
}

std::string key(int mcuKey, int state)
{
    return "key " + std::to_string(mcuKey) + " " + std::to_string(state);
}

std::string knob(int number, int up)
{
    return "knob " + std::to_string(number) + " " + std::to_string(up);
}

std::string knobPress(int number, int state)
{
    return "knobpress " + std::to_string(number) + " " + std::to_string(state);
}

pid_t startPelcoCamera(const std::string &record)
{
    // The conditions stop at the first failure, so the configuration stays untouched when the
    // insert reports anything but an empty text.
    if (runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, BAUDRATE, "
                           "NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) "
                           "VALUES ('192.168.5.171', 1259, '554', 5, 2400, 'onvif', 'pelcod', 1, 'ip');") != "" ||
        !replaceInFile(CONFIG_XML, "<activeInterface>NETWORK</activeInterface>",
                       "<activeInterface>ANALOG</activeInterface>")) {
        return -1;
    }
    pid_t camera =
        startProcess({buildDir() + "/sim/pelco/pelco_sim", "-p", "d", "-l", "/dev/ttyAMA1", "-o", record},
                     "/tmp/pelco_sim.out");
    // Waits until the device path exists before handing over the process; if it does not appear in
    // time, the simulator is stopped so that it does not keep running after a -1.
    if (camera > 0 && !waitForPath("/dev/ttyAMA1", 3000)) {
        stopProcess(camera);
        return -1;
    }
    return camera;
}

pid_t startSerialViscaCamera(const std::string &record, const std::vector<std::string> &simArgs)
{
    if (runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, BAUDRATE, "
                           "NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) "
                           "VALUES ('192.168.5.171', 1259, '554', 1, 9600, 'onvif', 'visca', 1, 'ip');") != "" ||
        !replaceInFile(CONFIG_XML, "<activeInterface>NETWORK</activeInterface>",
                       "<activeInterface>ANALOG</activeInterface>")) {
        return -1;
    }
    std::vector<std::string> argv = {buildDir() + "/sim/visca/visca_sim", "--transport", "pty", "--link", "/dev/ttyAMA1",
                                     "--record", record};
    argv.insert(argv.end(), simArgs.begin(), simArgs.end());
    pid_t camera = startProcess(argv, "/tmp/visca_sim.out");
    if (camera > 0 && !waitForPath("/dev/ttyAMA1", 3000)) {
        stopProcess(camera);
        return -1;
    }
    return camera;
}

pid_t startSlowViscaCamera(const std::string &record, int lateMs)
{
    if (!replaceInFile(CONFIG_XML, "<viscaResponse>DISABLE</viscaResponse>", "<viscaResponse>ENABLE</viscaResponse>")) {
        return -1;
    }
    return startSerialViscaCamera(record, {"--reply", "slow", "--late-ms", std::to_string(lateMs)});
}

bool KeysUnit::start(int connections)
{
    if (!unit.startLinks(true, false)) {
        return false;
    }
    // Taken before the unit starts, so that connection messages of an earlier run are not counted.
    size_t logFrom = readFile(APP_LOG).size();
    if (!unit.start()) {
        return false;
    }
    const std::string connected = "camera 1 connected (";
    size_t seen = 0;
    for (int waited = 0; waited < 10000; waited += 20) {
        // The unit starts a fresh log once the old one has grown too long.
        std::string log = readFile(APP_LOG);
        // With logFrom at 5000, a log of 6200 bytes is searched in its last 1200, while one of 800
        // must be a fresh log and is searched whole.
        seen = countOf(log.size() >= logFrom ? log.substr(logFrom) : log, connected);
        if (seen >= static_cast<size_t>(connections)) {
            break;
        }
        usleep(20 * 1000);
    }
    if (seen < static_cast<size_t>(connections)) {
        return false;
    }
    keypad.reset(new KeypadSimClient());
    return keypad->attach(KEYPAD_SIM_SOCK) == 0;
}

void KeysUnit::stop()
{
    keypad.reset();
    unit.stop();
}

bool KeysUnit::send(const std::string &line)
{
    return keypad && keypad->command(line) == 0;
}

std::vector<std::string> KeysUnit::keypadErrors()
{
    std::vector<std::string> errors;
    // Without a keypad the list is empty, just as without errors; a failed query adds an entry so
    // that it cannot pass for a clean result.
    if (keypad && keypad->errors(&errors) != 0) {
        errors.push_back("keypad simulator did not answer");
    }
    return errors;
}

} // namespace keystest
