// Keypad simulator control client; see KeypadSimClient.h.
#include "sim/keypad/KeypadSimClient.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/keypad/KeypadSimProtocol.h"

namespace {
// A reply that does not come within this time means the simulator is stuck.
const int REPLY_TIMEOUT_MS = 15000;
const int POLL_STEP_MS = 10;

// CLOCK_MONOTONIC keeps the deadlines built on this value right when the wall clock is changed.
long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void pause(int ms)
{
    // tv_nsec must stay below one second, hence the split: 1500 ms becomes 1 s and 500000000 ns.
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}
} // namespace

std::string keypadSimHex(const uint8_t *bytes, size_t len)
{
    std::string out;
    // Room for a space, two hex digits and the terminating zero.
    char b[4];
    for (size_t i = 0; i < len; i++) {
        snprintf(b, sizeof(b), i == 0 ? "%02x" : " %02x", bytes[i]);
        out += b;
    }
    return out;
}

KeypadSimClient::KeypadSimClient() : mPid(-1), mFd(-1) {}

KeypadSimClient::~KeypadSimClient()
{
    stop();
    if (mFd >= 0) {
        close(mFd);
    }
}

int KeypadSimClient::start(const std::string &program, const std::string &linkPath, const std::string &controlPath,
                           const std::vector<std::string> &extraArgs, int timeoutMs)
{
    std::vector<std::string> args = {program, "--link", linkPath, "--control", controlPath};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char *> argv;
    // The pointers refer into the strings of args, so args must not change between here and execv.
    for (std::string &a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        execv(argv[0], argv.data());
        // _exit skips the atexit handlers and stdio buffers copied from the parent, which exit
        // would run and flush a second time.
        _exit(127);
    }
    // Set before polling, because pollConnect watches this pid for an early end and stop needs it
    // to end the child.
    mPid = pid;
    if (pollConnect(controlPath, timeoutMs) != 0) {
        stop();
        return -1;
    }
    // The link is made after the control socket, in the same start step: wait for it too.
    long long deadline = nowMs() + timeoutMs;
    while (access(linkPath.c_str(), F_OK) != 0) {
        if (nowMs() > deadline) {
            stop();
            return -1;
        }
        pause(POLL_STEP_MS);
    }
    return 0;
}

int KeypadSimClient::attach(const std::string &controlPath, int timeoutMs)
{
    // On a client that started nothing mPid is -1, so the polling skips its child check and stop
    // later only closes the socket.
    return pollConnect(controlPath, timeoutMs);
}

int KeypadSimClient::connectOnce(const std::string &controlPath)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // Refusing an equal length as well leaves one byte of the zeroed sun_path as terminator.
    if (controlPath.size() >= sizeof(addr.sun_path)) {
        return -1;
    }
    memcpy(addr.sun_path, controlPath.c_str(), controlPath.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    mFd = fd;
    // Bytes left from an earlier connection would otherwise be read as the first reply on this
    // one.
    mIn.clear();
    return 0;
}

int KeypadSimClient::pollConnect(const std::string &controlPath, int timeoutMs)
{
    long long deadline = nowMs() + timeoutMs;
    while (connectOnce(controlPath) != 0) {
        // WNOHANG returns 0 while the child runs and its pid once it has ended, which also reaps
        // it. Clearing mPid then keeps stop from signalling a pid the system may have reused.
        if (mPid > 0 && waitpid(mPid, nullptr, WNOHANG) == mPid) {
            mPid = -1; // it ended before it was ready
            return -1;
        }
        if (nowMs() > deadline) {
            return -1;
        }
        pause(POLL_STEP_MS);
    }
    return 0;
}

int KeypadSimClient::stop()
{
    if (mFd >= 0) {
        close(mFd);
        mFd = -1;
    }
    // The guard matters: kill with pid -1 would signal every process the caller may signal. The
    // wait has no time limit, so this returns only after the child has ended.
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    return 0;
}

int KeypadSimClient::command(const std::string &line, std::string *reply)
{
    if (mFd < 0) {
        return -1;
    }
    std::string out = line + "\n";
    // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that could end the
    // caller. A partial send counts as failure.
    if (send(mFd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) {
        return -1;
    }
    long long deadline = nowMs() + REPLY_TIMEOUT_MS;
    size_t eol;
    while ((eol = mIn.find('\n')) == std::string::npos) {
        // Recomputed on each pass, so interrupted polls and replies arriving in pieces share one
        // time limit.
        long long left = deadline - nowMs();
        if (left <= 0) {
            return -1;
        }
        struct pollfd pfd = {mFd, POLLIN, 0};
        int n = poll(&pfd, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return -1;
        }
        char buf[4096];
        ssize_t got = read(mFd, buf, sizeof(buf));
        if (got <= 0) {
            return -1;
        }
        mIn.append(buf, static_cast<size_t>(got));
    }
    std::string line1 = mIn.substr(0, eol);
    // Only the line and its newline go; bytes behind them stay for the next call.
    mIn.erase(0, eol + 1);
    if (reply != nullptr) {
        *reply = line1;
    }
    return line1.compare(0, 2, "ok") == 0 ? 0 : -1;
}

// Splits a reply at white space and drops the leading "ok": "ok 2 A B" gives "2", "A", "B", so for
// counted lists the first word is the count.
int KeypadSimClient::listReply(const std::string &line, std::vector<std::string> *words)
{
    std::string reply;
    if (command(line, &reply) != 0) {
        return -1;
    }
    std::istringstream in(reply);
    std::string w;
    in >> w; // "ok"
    words->clear();
    while (in >> w) {
        words->push_back(w);
    }
    return 0;
}

int KeypadSimClient::frames(std::vector<KeypadSimFrame> *out)
{
    std::vector<std::string> words;
    if (listReply("frames", &words) != 0 || words.empty()) {
        return -1;
    }
    out->clear();
    for (size_t i = 1; i < words.size(); i++) {
        const std::string &w = words[i];
        size_t at = w.find('@');
        // Six bytes at two digits each put the '@' at index 12: "ff0101010003@250" gives ff 01 01
        // 01 00 03 at 250 ms. A missing '@' fails here too, and out then keeps the frames parsed
        // before it.
        if (at != 12) {
            return -1;
        }
        KeypadSimFrame f;
        for (int b = 0; b < 6; b++) {
            f.bytes[b] = static_cast<uint8_t>(strtol(w.substr(static_cast<size_t>(b) * 2, 2).c_str(), nullptr, 16));
        }
        f.ms = atoll(w.c_str() + at + 1);
        out->push_back(f);
    }
    return 0;
}

int KeypadSimClient::errors(std::vector<std::string> *out)
{
    std::vector<std::string> words;
    if (listReply("errors", &words) != 0 || words.empty()) {
        return -1;
    }
    // Skips the count, so "ok 0" succeeds with an empty list.
    out->assign(words.begin() + 1, words.end());
    return 0;
}

int KeypadSimClient::frameCount()
{
    std::vector<std::string> words;
    if (listReply("count", &words) != 0 || words.size() != 1) {
        return -1;
    }
    return atoi(words[0].c_str());
}

// n is a total since the simulator's start or last "clear", not a number of further frames: with 3
// already counted, waiting for 2 more takes n = 5. The count is read before the deadline is
// tested, so even a zero timeout checks once.
int KeypadSimClient::waitFrames(int n, int timeoutMs)
{
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        int count = frameCount();
        if (count < 0) {
            return -1;
        }
        if (count >= n) {
            return 0;
        }
        if (nowMs() > deadline) {
            return -1;
        }
        pause(POLL_STEP_MS);
    }
}
