// Keypad microcontroller simulator; see KeypadSim.h and KeypadSimProtocol.h.
#include "sim/keypad/KeypadSim.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include "input/McuFrame.h"
#include "sim/keypad/KeypadSimProtocol.h"
#include "sim/keypad/KeypadSimText.h"

namespace {
const uint8_t HEAD = 0xFF;
// Head, command, three parameters and the sum.
const int FRAME = 6;
const int MAX_KEY = 33;
const uint8_t IAP_SYNC_BYTE = 0x7F;
// What the application sends as it jumps into the boot loader; not an ACK, so a controller that
// skipped it would take it for a refused synchronisation.
const uint8_t GOTO_IAP_ANSWER = 0x00;

// The monotonic clock keeps time stamps and the boot loader's gap check independent of changes to
// the wall clock.
long long monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleepMs(int ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep stores the time still left in ts, so a signal doesn't shorten or restart the
    // pause.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The simulator sums on its own rather than through the controller's helpers, so that a fault in
// them cannot cancel out.
uint8_t sumOf(const uint8_t *bytes)
{
    // The head is left out of the sum: FF 01 02 03 04 gives 0A. The caller must supply at least
    // five bytes.
    return static_cast<uint8_t>((bytes[1] + bytes[2] + bytes[3] + bytes[4]) & 0xFF);
}



bool parseByte(const std::string &word, long *out)
{
    return keypadSimNumber(word, out) && *out >= 0 && *out <= 255;
}

// Demands exactly two hex digits, which rules out the signs, blanks and prefixes that strtol would
// accept. On failure out is untouched.
bool parseHexByte(const std::string &word, uint8_t *out)
{
    if (word.size() != 2 || !isxdigit(static_cast<unsigned char>(word[0])) ||
        !isxdigit(static_cast<unsigned char>(word[1]))) {
        return false;
    }
    *out = static_cast<uint8_t>(strtol(word.c_str(), nullptr, 16));
    return true;
}

// One row per injecting verb. argCount includes the leading numbers of split and drip, so split's
// 6 are N, MS, the command and three parameters.
struct InjectVerb {
    const char *name;
    int cmd;      // -1: taken from the arguments
    int argCount; // numbers after the verb
    // Where the arguments go: indexes into {p1, p2, p3} in order; -1 ends.
    int slots[3];
};

// The movement frames carry their code in param2 and their speed or deflection in param3; knobs
// carry the knob number in param1.
const InjectVerb INJECT_VERBS[] = {
    {"key", MCU_CMD_KEY, 2, {0, 1, -1}},
    {"joy", MCU_CMD_JOYSTICK, 2, {1, 2, -1}},
    {"jzoom", MCU_CMD_JOYSTICK_ZOOM, 2, {1, 2, -1}},
    {"jbutton", MCU_CMD_JOYSTICK_BUTTON, 1, {1, -1, -1}},
    {"zoom", MCU_CMD_ZOOM, 1, {1, -1, -1}},
    {"focus", MCU_CMD_FOCUS, 1, {1, -1, -1}},
    {"knob", MCU_CMD_KNOB_ROTATE, 2, {0, 1, -1}},
    {"knobpress", MCU_CMD_KNOB_PRESS, 2, {0, 1, -1}},
    {"rocker", MCU_CMD_ZOOM_SPEED, 2, {1, 2, -1}},
    {"hwtype", MCU_CMD_HARDWARE_TYPE, 1, {0, -1, -1}},
    {"features", MCU_CMD_FEATURES, 1, {0, -1, -1}},
    {"hello", MCU_CMD_HELLO_REQUEST, 0, {-1, -1, -1}},
    {"frame", -1, 4, {0, 1, 2}},
    {"badsum", -1, 4, {0, 1, 2}},
    {"split", -1, 6, {0, 1, 2}},
    {"drip", -1, 5, {0, 1, 2}},
};
} // namespace

// The boot loader reports its errors through addError(), so they end up in the same list and log
// as those of the application mode.
KeypadSim::KeypadSim()
    : mMaster(-1), mSlave(-1), mListen(-1), mCapture(nullptr), mLog(nullptr), mQuit(false), mCommits(0),
      mHardwareType(MCU_HW_TYPE_KEYPAD), mFeatures(0), mAnswers(true), mCalValid(true), mJoyX(515),
      mJoyY(516), mJoyZ(517), mRocker(518), mVersionEcho(true), mVersion{0, 0, 0, 0}, mTone(-1), mInBoot(false),
      mBoot([this](const char *kind, const uint8_t *bytes, size_t len) { addError(kind, bytes, len); })
{
    memset(mLit, 0, sizeof(mLit));
    memset(mPending, 0, sizeof(mPending));
}

KeypadSim::~KeypadSim()
{
    close();
}

// Sets up the pseudo-terminal, the files, the control socket and the link, in that order. On
// failure it returns -1 and leaves what was already opened to close(), which the destructor calls.
int KeypadSim::open(const char *linkPath, const char *controlPath, const char *capturePath, const char *logPath)
{
    mMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (mMaster < 0 || grantpt(mMaster) != 0 || unlockpt(mMaster) != 0) {
        perror("keypad_sim: posix_openpt");
        return -1;
    }
    const char *slaveName = ptsname(mMaster);
    if (slaveName == nullptr) {
        perror("keypad_sim: ptsname");
        return -1;
    }
    // The simulator holds the slave end open itself. On Linux, reading the master fails once no
    // one has the slave open, so without this a controller that closes and reopens its port would
    // disturb the main loop.
    mSlave = ::open(slaveName, O_RDWR | O_NOCTTY);
    if (mSlave < 0) {
        perror("keypad_sim: open slave");
        return -1;
    }
    struct termios tio;
    if (tcgetattr(mSlave, &tio) == 0) {
        // Raw mode stops the terminal layer from echoing, translating or line-buffering the binary
        // frames.
        cfmakeraw(&tio);
        tcsetattr(mSlave, TCSANOW, &tio);
    }
    if (capturePath != nullptr && (mCapture = fopen(capturePath, "ab")) == nullptr) {
        perror("keypad_sim: capture file");
        return -1;
    }
    if (logPath != nullptr && (mLog = fopen(logPath, "a")) == nullptr) {
        perror("keypad_sim: log file");
        return -1;
    }

    struct sockaddr_un addr;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // This check is what allows the strcpy below; a path that fills sun_path would leave no room
    // for the terminator.
    if (strlen(controlPath) >= sizeof(addr.sun_path)) {
        fprintf(stderr, "keypad_sim: control path too long\n");
        return -1;
    }
    strcpy(addr.sun_path, controlPath);
    mListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file left by an earlier run would make bind fail.
    unlink(controlPath);
    if (mListen < 0 || bind(mListen, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 ||
        listen(mListen, 8) != 0) {
        perror("keypad_sim: control socket");
        return -1;
    }
    // Stored only after bind and listen succeeded, as close() removes whatever path is stored
    // here.
    mControlPath = controlPath;

    // The link appears last: whoever polls for it finds the control socket ready too.
    unlink(linkPath);
    if (symlink(slaveName, linkPath) != 0) {
        perror("keypad_sim: symlink");
        return -1;
    }
    mLinkPath = linkPath;
    return 0;
}

// Can be called repeatedly and after a partly failed open(): each resource is released only if it
// is held, and then marked as gone.
void KeypadSim::close()
{
    for (Client &c : mClients) {
        ::close(c.fd);
    }
    mClients.clear();
    if (!mLinkPath.empty()) {
        unlink(mLinkPath.c_str());
        mLinkPath.clear();
    }
    if (!mControlPath.empty()) {
        unlink(mControlPath.c_str());
        mControlPath.clear();
    }
    for (int *fd : {&mListen, &mSlave, &mMaster}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    for (FILE **f : {&mCapture, &mLog}) {
        if (*f != nullptr) {
            fclose(*f);
            *f = nullptr;
        }
    }
}

// Serves the serial line and the control clients from one thread until the flag or the quit
// command ends it. Returns 0 on a normal stop and -1 when poll fails.
int KeypadSim::run(volatile sig_atomic_t *stop)
{
    while (!*stop && !mQuit) {
        // Rebuilt each round: the master at index 0, the listener at 1 and client i at i + 2.
        std::vector<struct pollfd> fds;
        fds.push_back({mMaster, POLLIN, 0});
        fds.push_back({mListen, POLLIN, 0});
        for (const Client &c : mClients) {
            fds.push_back({c.fd, POLLIN, 0});
        }
        // The timeout limits how long a stop flag can go unnoticed when nothing arrives and no
        // signal interrupts the poll.
        int n = poll(fds.data(), fds.size(), 200);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            perror("keypad_sim: poll");
            return -1;
        }
        if (fds[0].revents & POLLIN) {
            onUartReadable();
        }
        if (fds[1].revents & POLLIN) {
            int fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                mClients.push_back({fd, std::string()});
            }
        }
        // Clients that were polled sit at the same index; new ones are polled next round.
        size_t polled = fds.size() - 2;
        for (size_t i = 0; i < polled && i < mClients.size(); i++) {
            if (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) {
                onClientReadable(mClients[i]);
            }
        }
        // Closed clients are only marked with fd -1 during the loop and removed here, because
        // removing them earlier would shift the indexes shared with fds.
        mClients.erase(std::remove_if(mClients.begin(), mClients.end(), [](const Client &c) { return c.fd < 0; }),
                       mClients.end());
    }
    return 0;
}

// ---- the controller's side ----

void KeypadSim::onUartReadable()
{
    uint8_t buf[512];
    ssize_t got = read(mMaster, buf, sizeof(buf));
    if (got <= 0) {
        return;
    }
    if (mCapture != nullptr) {
        fwrite(buf, 1, static_cast<size_t>(got), mCapture);
        fflush(mCapture);
    }
    // The mode is checked for each byte, since a frame in the middle of the buffer can switch to
    // the boot loader and the bytes after it then belong there.
    for (ssize_t i = 0; i < got; i++) {
        if (mInBoot) {
            onBootByte(buf[i]);
        } else {
            onAppByte(buf[i]);
        }
    }
}

// Half-received application bytes are dropped on each switch, so they can't be joined to bytes
// that arrive after the return. Entering the boot loader also demands a new synchronisation.
void KeypadSim::setBootMode(bool on)
{
    mInBoot = on;
    mRx.clear();
    if (on) {
        mBoot.enter();
    }
}

void KeypadSim::onBootByte(uint8_t byte)
{
    std::vector<uint8_t> out;
    bool started = mBoot.onByte(byte, monotonicMs(), &out);
    // The answer is sent before the mode changes, so the ACK of a GO still reaches the controller.
    if (!out.empty()) {
        sendToController(out.data(), out.size(), static_cast<int>(out.size()), 0);
    }
    if (started) {
        setBootMode(false);
    }
}

void KeypadSim::onAppByte(uint8_t byte)
{
    // The application ignores the boot loader's synchronisation byte: that silence is how the
    // controller learns that the application runs.
    if (mRx.empty() && byte == IAP_SYNC_BYTE) {
        return;
    }
    // One byte can complete a frame, or after a bad sum start a search through several buffered
    // ones, hence the loop. It ends when the buffer is empty, a frame is incomplete or a frame
    // switched to the boot loader.
    mRx.push_back(byte);
    // The controller writes each frame whole; a frame cut short waits here for its rest.
    while (!mRx.empty() && !mInBoot) {
        if (mRx[0] != HEAD) {
            // Junk is reported one byte at a time, so three stray bytes give three errors.
            addError("junk", mRx.data(), 1);
            mRx.erase(mRx.begin());
            continue;
        }
        if (mRx.size() < FRAME) {
            break;
        }
        if (sumOf(mRx.data()) != mRx[5]) {
            // Resynchronise on the next head after this one.
            addError("sum", mRx.data(), FRAME);
            // Only the head is dropped, not six bytes, so a real frame that begins inside the bad
            // one is still found. The bytes skipped on the way are reported as junk.
            mRx.erase(mRx.begin());
            continue;
        }
        uint8_t frame[FRAME];
        // Copied out and removed before it is handled, because the handler may clear mRx through
        // setBootMode().
        memcpy(frame, mRx.data(), FRAME);
        mRx.erase(mRx.begin(), mRx.begin() + FRAME);
        onControllerFrame(frame);
    }
}

// Only records errors. The frame is still carried out by onControllerFrame(), even with bad
// parameters.
void KeypadSim::checkParams(const uint8_t *f)
{
    bool ok;
    switch (f[1]) {
    case MCU_CMD_HELLO:
    case MCU_CMD_GOTO_IAP:
    case MCU_CMD_COMMIT_LED:
    case MCU_CMD_QUERY_FEATURES:
    case MCU_CMD_QUERY_JOYSTICK_X:
    case MCU_CMD_QUERY_JOYSTICK_Y:
    case MCU_CMD_QUERY_JOYSTICK_Z:
    case MCU_CMD_QUERY_ROCKER_SWITCH:
        ok = f[2] == 0 && f[3] == 0 && f[4] == 0;
        break;
    case MCU_CMD_BUTTON_TONE:
        ok = (f[2] == MCU_TONE_ON || f[2] == MCU_TONE_OFF) && f[3] == 0 && f[4] == 0;
        break;
    case MCU_CMD_KEY_LED:
        // param3 is the caller's value and may be anything.
        ok = ((f[2] >= 1 && f[2] <= MAX_KEY) || f[2] == MCU_KEY_ALL) && f[3] <= 1;
        break;
    case MCU_CMD_PROTO_VERSION:
        // param1 carries the version and may have any value.
        ok = f[3] == 0 && f[4] == 0;
        break;
    case MCU_CMD_APP_VERSION:
        ok = true;
        break;
    default:
        addError("cmd", f, FRAME);
        return;
    }
    if (!ok) {
        addError("param", f, FRAME);
    }
}

// Each change goes to mPending; it shows in mLit at once unless the feature byte equals
// MCU_FEATURE_COMMIT_LED, when it waits for the commit frame. Keys are numbered from 1, and a
// number outside 1..33 that isn't MCU_KEY_ALL changes nothing.
void KeypadSim::applyLed(uint8_t key, bool on)
{
    for (int k = 1; k <= MAX_KEY; k++) {
        if (key == MCU_KEY_ALL || key == k) {
            mPending[k] = on;
            if (mFeatures != MCU_FEATURE_COMMIT_LED) {
                mLit[k] = on;
            }
        }
    }
}

void KeypadSim::onControllerFrame(const uint8_t *f)
{
    Frame rec;
    memcpy(rec.bytes, f, FRAME);
    rec.ms = monotonicMs();
    // Recorded before the check and the answer, so the frames command also lists unknown commands
    // and bad parameters.
    mFrames.push_back(rec);
    logLine("rx", f, FRAME);
    checkParams(f);

    switch (f[1]) {
    case MCU_CMD_HELLO:
        answer(MCU_CMD_HARDWARE_TYPE, mHardwareType, 0, 0);
        break;
    case MCU_CMD_QUERY_FEATURES:
        answer(MCU_CMD_FEATURES, mFeatures, 0, 0);
        break;
    case MCU_CMD_QUERY_JOYSTICK_X:
    case MCU_CMD_QUERY_JOYSTICK_Y:
    case MCU_CMD_QUERY_JOYSTICK_Z:
    case MCU_CMD_QUERY_ROCKER_SWITCH: {
        static const uint8_t answers[] = {MCU_CMD_JOYSTICK_X_VALUE, MCU_CMD_JOYSTICK_Y_VALUE,
                                          MCU_CMD_JOYSTICK_Z_VALUE, 0x15};
        const int values[] = {mJoyX, mJoyY, mJoyZ, mRocker};
        // The index relies on the four query codes being consecutive in the order X, Y, Z, rocker;
        // both tables above follow that order.
        int i = f[1] - MCU_CMD_QUERY_JOYSTICK_X;
        // The rocker's answer uses a command the controller does not handle.
        answer(answers[i], mCalValid ? 1 : 0, static_cast<uint8_t>(values[i] >> 8),
               static_cast<uint8_t>(values[i] & 0xFF));
        break;
    }
    case MCU_CMD_PROTO_VERSION:
        // In echo mode the controller gets back the version it sent and sees a match; otherwise it
        // gets the one given with "set version".
        answer(MCU_CMD_PROTO_VERSION, mVersionEcho ? f[2] : mVersion[0], 0, 0);
        break;
    case MCU_CMD_APP_VERSION:
        if (mVersionEcho) {
            answer(MCU_CMD_APP_VERSION, f[2], f[3], f[4]);
        } else {
            answer(MCU_CMD_APP_VERSION, mVersion[1], mVersion[2], mVersion[3]);
        }
        break;
    case MCU_CMD_BUTTON_TONE:
        mTone = f[2] == MCU_TONE_ON ? 1 : 0;
        break;
    case MCU_CMD_KEY_LED:
        // Only param2 equal to 1 lights the key. Larger values are reported by checkParams() and
        // switch it off.
        applyLed(f[2], f[3] == 1);
        break;
    case MCU_CMD_COMMIT_LED:
        mCommits++;
        // The whole pending state is copied, whatever the feature byte says. Pending is kept, so
        // later changes build on it.
        memcpy(mLit, mPending, sizeof(mLit));
        break;
    case MCU_CMD_GOTO_IAP:
        // The mode switches before the answer goes out, so a controller that reacts at once
        // already meets the boot loader. The answer bypasses answer() and is therefore sent even
        // with answers switched off.
        setBootMode(true);
        sendToController(&GOTO_IAP_ANSWER, 1, 1, 0);
        break;
    default:
        break;
    }
}

// Builds a frame with its sum and sends it in one piece. With answers off it does nothing, which
// simulates a mute keypad while incoming frames are still recorded and applied.
void KeypadSim::answer(uint8_t cmd, uint8_t p1, uint8_t p2, uint8_t p3)
{
    if (!mAnswers) {
        return;
    }
    uint8_t f[FRAME] = {HEAD, cmd, p1, p2, p3, 0};
    f[5] = sumOf(f);
    sendToController(f, FRAME, FRAME, 0);
}

// Sends in parts of at most chunk bytes with a pause between parts, none before the first or after
// the last. chunk must be at least 1, or the loop would make no progress. The pause holds up the
// whole simulator, as there is only one thread. Returns -1 on the first write error; earlier parts
// have then gone out.
int KeypadSim::sendToController(const uint8_t *bytes, size_t len, int chunk, int pauseMs)
{
    size_t done = 0;
    while (done < len) {
        size_t part = std::min(len - done, static_cast<size_t>(chunk));
        if (done > 0 && pauseMs > 0) {
            sleepMs(pauseMs);
        }
        size_t sent = 0;
        // write may accept fewer bytes than asked, so the part is repeated from where it stopped.
        while (sent < part) {
            ssize_t n = write(mMaster, bytes + done + sent, part - sent);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return -1;
            }
            sent += static_cast<size_t>(n);
        }
        // Logged per part, so a dripped frame shows as six tx lines with their own times.
        logLine("tx", bytes + done, part);
        done += part;
    }
    return 0;
}

void KeypadSim::addError(const char *kind, const uint8_t *bytes, size_t len)
{
    // The entry has no spaces, which lets the errors command separate entries with them.
    std::string e = std::string(kind) + ":" + keypadSimHexWord(bytes, len);
    mErrors.push_back(e);
    if (mLog != nullptr) {
        fprintf(mLog, "%lld err %s\n", monotonicMs(), e.c_str());
        // Flushed after each line so that the log can be followed while the simulator runs.
        fflush(mLog);
    }
}

void KeypadSim::logLine(const char *dir, const uint8_t *bytes, size_t len)
{
    if (mLog != nullptr) {
        fprintf(mLog, "%lld %s %s\n", monotonicMs(), dir, keypadSimHexWord(bytes, len).c_str());
        fflush(mLog);
    }
}

// ---- the control socket ----

void KeypadSim::onClientReadable(Client &client)
{
    char buf[512];
    ssize_t got = read(client.fd, buf, sizeof(buf));
    // End of stream and errors are treated alike. The fd of -1 tells run() to remove the client.
    if (got <= 0) {
        ::close(client.fd);
        client.fd = -1;
        return;
    }
    client.in.append(buf, static_cast<size_t>(got));
    size_t eol;
    // A read can bring several commands or just a piece of one. Complete lines are answered in
    // order, and the rest stays in client.in for the next read.
    while ((eol = client.in.find('\n')) != std::string::npos) {
        std::string line = client.in.substr(0, eol);
        client.in.erase(0, eol + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string reply = onCommand(line) + "\n";
        // A partial send counts as a failure and drops the client, since the rest of the reply
        // isn't kept. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that
        // would end the process.
        if (send(client.fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
            ::close(client.fd);
            client.fd = -1;
            return;
        }
    }
    // Only an unfinished line is left at this point, so the limit keeps a client that sends no
    // newline from growing the buffer without end.
    if (client.in.size() > KEYPAD_SIM_MAX_LINE) {
        ::close(client.fd);
        client.fd = -1;
    }
}

// The count comes first, then each frame as its hex bytes, an @ and the monotonic time in
// milliseconds.
std::string KeypadSim::listFrames() const
{
    std::string out = "ok " + std::to_string(mFrames.size());
    for (const Frame &f : mFrames) {
        out += " " + keypadSimHexWord(f.bytes, FRAME) + "@" + std::to_string(f.ms);
    }
    return out;
}

// Splits the line at white space and tries the fixed verbs, then the boot loader, then set and
// raw. Whatever is left must be an injecting verb followed by numbers only.
std::string KeypadSim::onCommand(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    if (words.empty()) {
        return "err empty";
    }
    const std::string &verb = words[0];
    if (verb == "frames") {
        return listFrames();
    }
    if (verb == "count") {
        return "ok " + std::to_string(mFrames.size());
    }
    if (verb == "errors") {
        std::string out = "ok " + std::to_string(mErrors.size());
        for (const std::string &e : mErrors) {
            out += " " + e;
        }
        return out;
    }
    if (verb == "leds") {
        std::string out = "ok";
        for (int k = 1; k <= MAX_KEY; k++) {
            if (mLit[k]) {
                out += " " + std::to_string(k);
            }
        }
        return out;
    }
    if (verb == "tone") {
        return mTone < 0 ? "ok unset" : (mTone == 1 ? "ok on" : "ok off");
    }
    if (verb == "commits") {
        return "ok " + std::to_string(mCommits);
    }
    if (verb == "clear") {
        // Clears what was recorded, not the state: LEDs, tone, settings, mode, flash and faults
        // stay as they are.
        mFrames.clear();
        mErrors.clear();
        mCommits = 0;
        mBoot.clearLog();
        return "ok";
    }
    if (verb == "mode") {
        return mInBoot ? "ok boot" : "ok app";
    }
    std::string bootReply;
    // Asked before the set verb below, because onSet() would refuse the boot loader's own settings
    // as unknown.
    if (mBoot.onCommand(words, &bootReply)) {
        return bootReply;
    }
    if (verb == "quit") {
        // run() tests the flag only at the top of its loop, so this reply is still sent.
        mQuit = true;
        return "ok";
    }
    if (verb == "set") {
        return onSet(words);
    }
    if (verb == "raw") {
        // All bytes are parsed before any is sent, so a typing error puts nothing on the line. No
        // sum is added, which allows broken or partial frames.
        std::vector<uint8_t> bytes;
        for (size_t i = 1; i < words.size(); i++) {
            uint8_t b;
            if (!parseHexByte(words[i], &b)) {
                return "err bad byte " + words[i];
            }
            bytes.push_back(b);
        }
        if (bytes.empty()) {
            return "err no bytes";
        }
        return sendToController(bytes.data(), bytes.size(), static_cast<int>(bytes.size()), 0) == 0 ? "ok"
                                                                                                     : "err write";
    }
    std::vector<long> args;
    for (size_t i = 1; i < words.size(); i++) {
        long v;
        if (!keypadSimNumber(words[i], &v)) {
            return "err bad number " + words[i];
        }
        args.push_back(v);
    }
    return onInject(verb, args);
}

std::string KeypadSim::onInject(const std::string &verb, const std::vector<long> &args)
{
    const InjectVerb *def = nullptr;
    for (const InjectVerb &v : INJECT_VERBS) {
        if (verb == v.name) {
            def = &v;
        }
    }
    if (def == nullptr) {
        return "err unknown command " + verb;
    }
    // The exact count guarantees that the leading numbers exist and that verbs without a fixed
    // command have one in frameArgs[0].
    if (static_cast<int>(args.size()) != def->argCount) {
        return "err " + verb + " takes " + std::to_string(def->argCount) + " numbers";
    }
    // split N MS and drip MS lead the frame's own numbers.
    size_t lead = verb == "split" ? 2 : (verb == "drip" ? 1 : 0);
    std::vector<long> frameArgs(args.begin() + static_cast<long>(lead), args.end());
    uint8_t f[FRAME] = {HEAD, 0, 0, 0, 0, 0};
    size_t next = 0;
    if (def->cmd < 0) {
        if (!(frameArgs[0] >= 0 && frameArgs[0] <= 255)) {
            return "err byte out of range";
        }
        f[1] = static_cast<uint8_t>(frameArgs[0]);
        next = 1;
    } else {
        f[1] = static_cast<uint8_t>(def->cmd);
    }
    // Each number goes to the parameter its slot names. "joy 3 40" has slots 1 and 2, so 3 lands
    // in param2, 40 in param3, and param1 stays 0.
    for (int s = 0; s < 3 && next < frameArgs.size(); s++, next++) {
        if (def->slots[s] < 0) {
            break;
        }
        if (frameArgs[next] < 0 || frameArgs[next] > 255) {
            return "err byte out of range";
        }
        f[2 + def->slots[s]] = static_cast<uint8_t>(frameArgs[next]);
    }
    f[5] = sumOf(f);
    int chunk = FRAME;
    int pauseMs = 0;
    if (verb == "badsum") {
        // Adding one makes the sum wrong for any frame; the cast wraps FF to 00.
        f[5] = static_cast<uint8_t>(f[5] + 1);
    } else if (verb == "split") {
        // At least one byte must go on each side of the pause, hence 1 to 5 of the 6.
        if (args[0] < 1 || args[0] > FRAME - 1 || args[1] < 0 || args[1] > 10000) {
            return "err split N 1..5, MS 0..10000";
        }
        // The first part is args[0] bytes; the rest follows in one write.
        if (sendToController(f, static_cast<size_t>(args[0]), FRAME, 0) != 0) {
            return "err write";
        }
        sleepMs(static_cast<int>(args[1]));
        return sendToController(f + args[0], FRAME - static_cast<size_t>(args[0]), FRAME, 0) == 0 ? "ok"
                                                                                                   : "err write";
    } else if (verb == "drip") {
        if (args[0] < 0 || args[0] > 10000) {
            return "err drip MS 0..10000";
        }
        // Six parts of one byte have five pauses between them, so "drip 100" takes about half a
        // second.
        chunk = 1;
        pauseMs = static_cast<int>(args[0]);
    }
    return sendToController(f, FRAME, chunk, pauseMs) == 0 ? "ok" : "err write";
}

// Handles the settings that take words first; everything after them needs a number in words[2].
// Success is "ok", and a refused name or value gives an "err" text.
std::string KeypadSim::onSet(const std::vector<std::string> &words)
{
    if (words.size() < 3) {
        return "err set NAME VALUE";
    }
    const std::string &name = words[1];
    if (name == "answers" || name == "calvalid") {
        bool on = words[2] == "on" || words[2] == "1";
        bool off = words[2] == "off" || words[2] == "0";
        if (!on && !off) {
            return "err on or off";
        }
        (name == "answers" ? mAnswers : mCalValid) = on;
        return "ok";
    }
    if (name == "mode") {
        if (words[2] != "app" && words[2] != "boot") {
            return "err set mode app|boot";
        }
        // Switches directly, without the byte that the application sends when a frame asks for the
        // jump.
        setBootMode(words[2] == "boot");
        return "ok";
    }
    if (name == "version") {
        if (words.size() == 3 && words[2] == "echo") {
            mVersionEcho = true;
            return "ok";
        }
        if (words.size() != 6) {
            return "err set version echo | PROTO MAJOR MINOR TYPE";
        }
        for (int i = 0; i < 4; i++) {
            long v;
            if (!parseByte(words[2 + i], &v)) {
                return "err bad byte " + words[2 + i];
            }
            // Stored in the order PROTO, MAJOR, MINOR, TYPE; the first answers the protocol query
            // and the other three the application version.
            mVersion[i] = static_cast<uint8_t>(v);
        }
        // Echoing ends only once all four bytes were accepted.
        mVersionEcho = false;
        return "ok";
    }
    long v;
    if (!keypadSimNumber(words[2], &v)) {
        return "err bad number " + words[2];
    }
    if (name == "hwtype" || name == "features") {
        if (v < 0 || v > 255) {
            return "err byte out of range";
        }
        (name == "hwtype" ? mHardwareType : mFeatures) = static_cast<uint8_t>(v);
        return "ok";
    }
    int *value = name == "joyx" ? &mJoyX : name == "joyy" ? &mJoyY : name == "joyz" ? &mJoyZ
                                         : name == "rocker" ? &mRocker : nullptr;
    if (value == nullptr) {
        return "err unknown setting " + name;
    }
    // The answer frame carries the value in two bytes, so 16 bits are the limit: 515 is sent as 2
    // and 3.
    if (v < 0 || v > 0xFFFF) {
        return "err value 0..65535";
    }
    *value = static_cast<int>(v);
    return "ok";
}
