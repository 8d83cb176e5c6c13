// Program start, signals and application log; see AppMain.h.
//
// Signals: every asynchronous signal is blocked in all threads and taken by one signal thread with
// sigwaitinfo, so the release, the reboot and the log lines run as ordinary code instead of inside a
// handler. Only the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) have handlers, which write with
// async-signal-safe calls only. Board commands run through runShellCommand, which gives them a clean
// signal mask instead of the blocked one every thread here has.
#include "app/AppMain.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/KeyboardVideoConf.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/ShellCommand.h"
#include "common/Utils.h"
#include "input/InputSystemMcu.h"

Keyboard *gKeyboard = nullptr;

namespace {
std::atomic<unsigned char> gAppLogRunning{1};
pthread_mutex_t gKeyboardMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t gLogMutex = PTHREAD_MUTEX_INITIALIZER;
off_t gCheckedLogSize = 0; // the size of app.log at the last check
sigset_t gWaitedSignals;

const char *const SEGV_CODE_NAMES[] = {"", "SEGV_MAPERR", "SEGV_ACCERR"};

bool isFaultSignal(int sig)
{
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

// Signals that are not waited for: faults are delivered to the faulting thread, SIGKILL and SIGSTOP
// cannot be caught, SIGPIPE and SIGCHLD are ignored. SIGABRT, SIGTRAP and SIGSYS sent from outside are
// only logged like the rest; abort() and synchronous traps still end the process, because they are
// directed at the calling thread, which the kernel or abort() unblocks for them.
bool isWaitedSignal(int sig)
{
    return !(isFaultSignal(sig) || sig == SIGKILL || sig == SIGSTOP || sig == SIGPIPE || sig == SIGCHLD);
}

// Async-signal-safe formatting for the fault handler.
size_t putText(char *buf, size_t pos, size_t cap, const char *text)
{
    while (*text != '\0' && pos + 1 < cap) {
        buf[pos++] = *text++;
    }
    return pos;
}

size_t putDecimal(char *buf, size_t pos, size_t cap, long value)
{
    char digits[24];
    int n = 0;
    unsigned long v = value < 0 ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 23);
    if (value < 0 && pos + 1 < cap) {
        buf[pos++] = '-';
    }
    while (n > 0 && pos + 1 < cap) {
        buf[pos++] = digits[--n];
    }
    return pos;
}

size_t putHex8(char *buf, size_t pos, size_t cap, unsigned long value)
{
    static const char hex[] = "0123456789ABCDEF";
    int width = 8;
    while (width < 16 && (value >> (width * 4)) != 0) {
        width++;
    }
    for (int i = width - 1; i >= 0 && pos + 1 < cap; i--) {
        buf[pos++] = hex[(value >> (i * 4)) & 0xF];
    }
    return pos;
}

void writeAll(const char *buf, size_t len)
{
    while (len > 0) {
        ssize_t n = write(STDOUT_FILENO, buf, len);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        buf += n;
        len -= static_cast<size_t>(n);
    }
}

void sigFaultHandler(int sig, siginfo_t *info, void *)
{
    char line[256];
    size_t pos = 0;
    if (sig == SIGSEGV) {
        int code = info != nullptr ? info->si_code : 0;
        const char *name = (code >= 0 && code <= 2) ? SEGV_CODE_NAMES[code] : "";
        pos = putText(line, pos, sizeof(line), "\033[31minfo.si_code,");
        pos = putDecimal(line, pos, sizeof(line), code);
        pos = putText(line, pos, sizeof(line), " (");
        pos = putText(line, pos, sizeof(line), name);
        pos = putText(line, pos, sizeof(line), ")\033[0m\n\033[31minfo.si_addr,0x");
        pos = putHex8(line, pos, sizeof(line), reinterpret_cast<unsigned long>(info != nullptr ? info->si_addr : nullptr));
        pos = putText(line, pos, sizeof(line), " signum = ");
        pos = putDecimal(line, pos, sizeof(line), sig);
        pos = putText(line, pos, sizeof(line), "\033[0m\n");
    }
    pos = putText(line, pos, sizeof(line), "\033[31mApplication capture signal:");
    pos = putDecimal(line, pos, sizeof(line), sig);
    pos = putText(line, pos, sizeof(line), ",pid:");
    pos = putDecimal(line, pos, sizeof(line), getpid());
    pos = putText(line, pos, sizeof(line), "\033[0m\n");
    writeAll(line, pos);
    // The wait of the board's handler; then the fault ends the process with its default action
    // (a core where enabled) instead of returning to the faulting instruction.
    sleep(30);
    signal(sig, SIG_DFL);
    raise(sig);
}

void *signalThread(void *)
{
    pthread_setname_np(pthread_self(), "SIGNAL");
    for (;;) {
        siginfo_t info;
        int sig = sigwaitinfo(&gWaitedSignals, &info);
        if (sig < 0) {
            continue;
        }
        signalHandler(sig);
    }
    return nullptr;
}
} // namespace

int writeAppLog()
{
    FILE *fp = fopen(PATH_APP_LOG, "a");
    if (fp == nullptr) {
        LOG_ERR("fopen %s fail", PATH_APP_LOG);
        return -1;
    }
    fflush(stdout);
    fflush(stderr);
    dup2(fileno(fp), STDOUT_FILENO);
    dup2(fileno(fp), STDERR_FILENO);
    fclose(fp);
    return 0;
}

int checkAppLogSize()
{
    bool dropped = logTick() > 0;
    struct stat st;
    if (stat(PATH_APP_LOG, &st) != 0) {
        return 0;
    }
    off_t grown = st.st_size - gCheckedLogSize;
    gCheckedLogSize = st.st_size;
    // A flood (lines turned away at the bound, or half the limit written within a second) keeps the
    // file as it is until the flood is over, so that the lines before it are not rotated away by it.
    if (st.st_size <= APP_LOG_MAX_SIZE || dropped || grown > APP_LOG_MAX_SIZE / 2) {
        return 0;
    }
    // Keep one old generation: with the bound on the file being written, the flash never holds more
    // than about twice APP_LOG_BOUND.
    MutexLockGuard guard(&gLogMutex);
    logFlushRepeats();
    fflush(stdout);
    if (rename(PATH_APP_LOG, PATH_APP_LOG ".1") != 0) {
        return -1;
    }
    gCheckedLogSize = 0;
    int rc = writeAppLog();
    logRestart();
    return rc;
}

void *appLogThread(void *)
{
    pthread_setname_np(pthread_self(), "APP_LOG");
    while (gAppLogRunning) {
        msleep(1000);
        if (gAppLogRunning) {
            checkAppLogSize();
        }
    }
    return nullptr;
}

void startAppLogThread()
{
    mkdir(PATH_LOG_DIR, 0755);
    // The log file is in place before anything is printed, the banner included.
    if (writeAppLog() != 0) {
        return;
    }
    // The once-a-second check cannot keep up with lines at any rate: a bound as they are written.
    logGuardFile(APP_LOG_BOUND);
    struct stat st;
    gCheckedLogSize = stat(PATH_APP_LOG, &st) == 0 ? st.st_size : 0;
    createDetachedThread(nullptr, nullptr, appLogThread);
}

void stopAppLogThread()
{
    logFlushRepeats();
    gAppLogRunning = 0;
    msleep(2000);
}

void installSignalHandlers()
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGCHLD, SIG_IGN);
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = sigFaultHandler;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGBUS, &sa, nullptr);
    sigaction(SIGFPE, &sa, nullptr);
    sigaction(SIGILL, &sa, nullptr);
    pthread_t tid;
    createDetachedThread(&tid, nullptr, signalThread);
}

void signalHandler(int sig)
{
    LOG_ERR("Application capture signal:%d,pid:%d", sig, getpid());
    if (sig == SIGUSR1) {
        {
            MutexLockGuard guard(&gKeyboardMutex);
            if (gKeyboard != nullptr) {
                // Bounded: during a long start the component lock may be held for writing; the reboot
                // must not wait for it. On the monotonic clock, since cameras set the system clock.
                struct timespec deadline;
                clock_gettime(CLOCK_MONOTONIC, &deadline);
                deadline.tv_sec += 2;
                pthread_rwlock_t *lock = gKeyboard->getComponentLock();
                if (pthread_rwlock_clockrdlock(lock, CLOCK_MONOTONIC, &deadline) == 0) {
                    InputSystemMcu *mcu = dynamic_cast<InputSystemMcu *>(gKeyboard->getInput());
                    if (mcu != nullptr) {
                        mcuAllLedsOff(mcu);
                    }
                    pthread_rwlock_unlock(lock);
                }
            }
        }
        runShellCommand("reboot");
    } else if (sig == SIGINT) {
        MutexLockGuard guard(&gKeyboardMutex);
        if (gKeyboard != nullptr && !gKeyboard->isReleaseRequested()) {
            // main releases the controller once its run loop has returned.
            gKeyboard->requestRelease();
        }
    }
}

void initPinMux()
{
    runShellCommand(PATH_HIMM " 0x120F0824 0x80");
    runShellCommand(PATH_HIMM " 0x120F0834 0x80");
    runShellCommand(PATH_HIMM " 0x120F001C 0x1");
    runShellCommand(PATH_HIMM " 0x120F0020 0x1");
    runShellCommand(PATH_HIMM " 0x120F002C 0x1");
    runShellCommand(PATH_HIMM " 0x120F0030 0x1");
}

void disableTcpTimestamps()
{
    runShellCommand("sysctl -w net.ipv4.tcp_timestamps=0");
}

int appMain()
{
    // Before any thread exists, so every thread inherits the mask and only the signal thread takes them.
    sigemptyset(&gWaitedSignals);
    for (int sig = 1; sig < 32; sig++) {
        if (isWaitedSignal(sig)) {
            sigaddset(&gWaitedSignals, sig);
        }
    }
    pthread_sigmask(SIG_BLOCK, &gWaitedSignals, nullptr);
    // An ignored signal is discarded, never pending, so sigwaitinfo would not see it: a unit started in
    // the background of a shell inherits SIGINT ignored. Restore the default action (safe while blocked).
    for (int sig = 1; sig < 32; sig++) {
        if (isWaitedSignal(sig)) {
            signal(sig, SIG_DFL);
        }
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);

    startAppLogThread();
    installSignalHandlers();
    initPinMux();
    disableTcpTimestamps();

    Keyboard *keyboard = new (std::nothrow) KeyboardVideoConf();
    if (keyboard == nullptr) {
        LOG_ERR("keyboard = NULL\r\n");
        return -1;
    }
    {
        MutexLockGuard guard(&gKeyboardMutex);
        gKeyboard = keyboard;
    }
    printf("\r\n\r\n********** Application running **********\r\n");

    int result = 0;
    if (keyboard->init() != 0) {
        LOG_ERR("init fail\r\n");
        result = -1;
    }
    {
        MutexLockGuard guard(&gKeyboardMutex);
        gKeyboard = nullptr;
    }
    // The destructor runs the release: threads joined, components deleted in order.
    delete keyboard;
    LOG_INFO("controller released");
    stopAppLogThread();
    return result;
}
