// Whole-program test helpers; see SystemHarness.h.
#include "tests/system/SystemHarness.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace harness {
namespace {
// Milliseconds on the monotonic clock, so a deadline made from it stays right when the wall clock
// is set during a test.
long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// A signal can cut the sleep short; callers loop and check their deadline again, so that does no
// harm.
void pause10ms()
{
    struct timespec d = {0, 10 * 1000000L};
    nanosleep(&d, nullptr);
}
} // namespace

std::string buildDir()
{
    const char *dir = getenv("PTZ_BUILD_DIR");
    return dir != nullptr ? dir : "build";
}

std::string unitPath() { return buildDir() + "/app/ptz_keyboard"; }

// The parent returns as soon as fork() does, so a positive pid does not prove that the program
// ran: a failed execv shows up later as exit status 127.
pid_t startProcess(const std::vector<std::string> &argv, const std::string &outFile)
{
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    if (!outFile.empty()) {
        // O_APPEND keeps what the file held before, which is why runSql empties its output file
        // first.
        int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
    }
    // The unit's signals must not be blocked or ignored by what the test runner inherited.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char *> args;
    for (const std::string &a : argv) {
        // execv wants writable pointers but leaves the strings alone; they belong to argv, which
        // outlives this loop.
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit skips the exit handlers and the stdio buffers copied from the test runner, which would
    // otherwise run or be written twice.
    _exit(127);
}

// A successful wait reaps the child, so a second wait for the same pid returns false at once
// through r < 0. The deadline is checked after the poll, so even a timeout of 0 looks once.
bool waitExit(pid_t pid, int timeoutMs, int *status)
{
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            if (status != nullptr) {
                *status = st;
            }
            return true;
        }
        if (r < 0 || nowMs() > deadline) {
            return false;
        }
        pause10ms();
    }
}

bool stopProcess(pid_t pid, int timeoutMs)
{
    // A pid of 0 or -1 means nothing was started. It must not reach kill(), where 0 addresses the
    // whole process group and -1 every process that may be signalled.
    if (pid <= 0) {
        return true;
    }
    kill(pid, SIGTERM);
    if (waitExit(pid, timeoutMs, nullptr)) {
        return true;
    }
    kill(pid, SIGKILL);
    return waitExit(pid, 2000, nullptr);
}

// Finding the child ended also reaps it: its status is gone and a later waitExit fails.
bool isRunning(pid_t pid)
{
    int st;
    return pid > 0 && waitpid(pid, &st, WNOHANG) == 0;
}

// A missing file reads as empty text, so callers can poll a log before it exists.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    return static_cast<bool>(out);
}

bool fileExists(const std::string &path)
{
    // lstat looks at the link itself, so a symbolic link counts even when its target is gone.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool waitForText(const std::string &path, const std::string &text, int timeoutMs, size_t from)
{
    long long deadline = nowMs() + timeoutMs;
    do {
        std::string data = readFile(path);
        // A match must begin at or after from; a file that has not grown past that offset is not
        // searched.
        if (data.size() > from && data.find(text, from) != std::string::npos) {
            return true;
        }
        pause10ms();
    } while (nowMs() <= deadline);
    return false;
}

bool waitForPath(const std::string &path, int timeoutMs)
{
    long long deadline = nowMs() + timeoutMs;
    do {
        if (fileExists(path)) {
            return true;
        }
        pause10ms();
    } while (nowMs() <= deadline);
    return false;
}

size_t countOf(const std::string &haystack, const std::string &needle)
{
    size_t n = 0;
    // Stepping by one character counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) {
        n++;
    }
    return n;
}

std::string runSql(const std::string &db, const std::string &sql)
{
    const std::string out = "/tmp/sqlite.out";
    writeFile(out, "");
    pid_t pid = startProcess({"/usr/bin/sqlite3", db, sql}, out);
    int status = 0;
    bool ok = pid > 0 && waitExit(pid, 10000, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The "!" makes a failed run differ from "", the result of a statement that succeeds silently.
    return ok ? readFile(out) : "!" + readFile(out);
}

bool replaceInFile(const std::string &path, const std::string &from, const std::string &to)
{
    std::string text = readFile(path);
    size_t at = text.find(from);
    if (at == std::string::npos) {
        return false;
    }
    text.replace(at, from.size(), to);
    return writeFile(path, text);
}

pid_t startPtyLink(const std::string &path, const std::string &capture)
{
    std::vector<std::string> argv = {buildDir() + "/platform/ptylink", path};
    if (!capture.empty()) {
        argv.push_back(capture);
    }
    pid_t pid = startProcess(argv);
    // The link's appearance is the ready sign, so path must not exist beforehand.
    if (pid > 0 && !waitForPath(path, 3000)) {
        stopProcess(pid);
        return -1;
    }
    return pid;
}

pid_t startKeypadSim(const std::string &path, const std::string &control, const std::string &capture)
{
    std::vector<std::string> argv = {buildDir() + "/sim/keypad/keypad_sim", "--link", path, "--control", control};
    if (!capture.empty()) {
        argv.push_back("--capture");
        argv.push_back(capture);
    }
    pid_t pid = startProcess(argv);
    // The simulator makes the link after its control socket: the link means both are ready.
    if (pid > 0 && !waitForPath(path, 3000)) {
        stopProcess(pid);
        return -1;
    }
    return pid;
}

// A link already held is kept, so a repeated call starts just what is missing. A test with its own
// camera on /dev/ttyAMA1 passes cam = false.
bool Unit::startLinks(bool mcu, bool cam)
{
    if (mcu && mcuLink <= 0) {
        mcuLink = startKeypadSim("/dev/ttyAMA2", KEYPAD_SIM_SOCK, "/tmp/ttyAMA2.out");
    }
    if (cam && camLink <= 0) {
        camLink = startPtyLink("/dev/ttyAMA1", "/tmp/ttyAMA1.out");
    }
    return (!mcu || mcuLink > 0) && (!cam || camLink > 0);
}

bool Unit::start(bool waitRunning)
{
    pid = startProcess({unitPath()}, "/tmp/unit.console");
    if (pid <= 0) {
        return false;
    }
    return !waitRunning || waitForText(APP_LOG, "controller running", 10000);
}

// The unit goes first, while its serial peers still exist. Resetting the pids makes the
// destructor's second call harmless.
void Unit::stop()
{
    if (pid > 0 && isRunning(pid)) {
        kill(pid, SIGINT);
        if (!waitExit(pid, 10000, nullptr)) {
            kill(pid, SIGKILL);
            waitExit(pid, 2000, nullptr);
        }
    }
    pid = -1;
    stopProcess(mcuLink);
    stopProcess(camLink);
    mcuLink = camLink = -1;
}

std::string xmlLeaf(const std::string &xml, const std::string &name)
{
    size_t at = xml.find("<" + name + ">");
    if (at == std::string::npos) {
        return "";
    }
    // Skips the name and its two brackets: 4 characters for "ip". The value runs to the next '<',
    // with entities left undecoded.
    at += name.size() + 2;
    return xml.substr(at, xml.find('<', at) - at);
}

ino_t inodeOf(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace harness
