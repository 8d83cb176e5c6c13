// Simulated Pelco camera on a pty; see PelcoReceiver.h.
#include "sim/pelco/PelcoReceiver.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// A reader thread takes bytes from the pty master, feeds them one by one to a PelcoParser and
// publishes the completed records under mMutex, where other threads copy them, clear them or wait
// for them. start() opens both pty ends before it creates the thread, and stop() joins the thread
// before it closes them, because the reader uses the descriptors without the lock. Each reader
// pass ends by raising mPasses and waking the waiters. settle() counts those passes to know that
// bytes read earlier have also been checked.
long long monotonicUs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// A speed_t is a code, not a rate: on Linux B9600 is 13, and the table turns it into 9600. A speed
// outside the table gives 0, which the records use for unknown.
int baudOf(speed_t s)
{
    static const struct {
        speed_t constant;
        int rate;
    } rates[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},   {B19200, 19200},
                 {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
    for (const auto &r : rates) {
        if (r.constant == s) {
            return r.rate;
        }
    }
    return 0;
}

void sleepMs(int ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time left back into ts when a signal interrupts it, so each retry
    // sleeps only the remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace

PelcoReceiver::PelcoReceiver(PelcoVariant variant, long long gapMs)
    : mVariant(variant), mGapUs(gapMs * 1000), mMaster(-1), mSlave(-1), mThreadStarted(false),
      mMode(SIM_MODE_NORMAL), mStop(false), mOpenBytes(0), mPasses(0)
{
    pthread_mutex_init(&mMutex, nullptr);
    pthread_cond_init(&mCond, nullptr);
}

PelcoReceiver::~PelcoReceiver()
{
    stop();
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

int PelcoReceiver::start()
{
    mMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Every failure path leaves through stop(), which closes only what is already open, so a
    // failed start leaves no descriptor behind.
    if (mMaster < 0 || grantpt(mMaster) != 0 || unlockpt(mMaster) != 0) {
        stop();
        return -1;
    }
    char name[128];
    if (ptsname_r(mMaster, name, sizeof(name)) != 0) {
        stop();
        return -1;
    }
    mSlavePath = name;
    mSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mSlave < 0) {
        stop();
        return -1;
    }
    // With a non-blocking master a read that finds nothing returns at once, so the reader always
    // gets back to its check of mStop.
    fcntl(mMaster, F_SETFL, fcntl(mMaster, F_GETFL) | O_NONBLOCK);
    // Cleared before the thread exists, so no lock is needed and a start() after a stop() does not
    // end at once.
    mStop = false;
    if (pthread_create(&mThread, nullptr, readerMain, this) != 0) {
        stop();
        return -1;
    }
    mThreadStarted = true;
    return 0;
}

void PelcoReceiver::stop()
{
    // The flag makes a second stop(), or one after a failed start(), skip the join. The mutex must
    // be free again before the join, since the reader needs it to see mStop and to finish its
    // pass.
    if (mThreadStarted) {
        pthread_mutex_lock(&mMutex);
        mStop = true;
        pthread_mutex_unlock(&mMutex);
        pthread_join(mThread, nullptr);
        mThreadStarted = false;
    }
    if (mSlave >= 0) {
        close(mSlave);
        mSlave = -1;
    }
    if (mMaster >= 0) {
        close(mMaster);
        mMaster = -1;
    }
}

void PelcoReceiver::setMode(SimMode mode)
{
    pthread_mutex_lock(&mMutex);
    mMode = mode;
    pthread_mutex_unlock(&mMutex);
}

std::vector<PelcoRecord> PelcoReceiver::records()
{
    pthread_mutex_lock(&mMutex);
    std::vector<PelcoRecord> copy = mRecords;
    pthread_mutex_unlock(&mMutex);
    return copy;
}

void PelcoReceiver::clear()
{
    pthread_mutex_lock(&mMutex);
    mRecords.clear();
    pthread_mutex_unlock(&mMutex);
}

bool PelcoReceiver::waitForRecords(size_t count, int timeoutMs)
{
    // The deadline runs on the monotonic clock, but a condition variable with default attributes
    // waits on the realtime clock. The loop therefore waits in slices of 10 ms and checks the
    // deadline itself after each.
    long long deadline = monotonicUs() + static_cast<long long>(timeoutMs) * 1000;
    pthread_mutex_lock(&mMutex);
    while (mRecords.size() < count && monotonicUs() < deadline) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        ts.tv_nsec += 10 * 1000000L;
        // tv_nsec must stay below one second: 995000000 + 10000000 gives 1005000000, which becomes
        // one more second and 5000000 ns.
        if (ts.tv_nsec >= 1000000000L) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000L;
        }
        pthread_cond_timedwait(&mCond, &mMutex, &ts);
    }
    bool ok = mRecords.size() >= count;
    pthread_mutex_unlock(&mMutex);
    return ok;
}

bool PelcoReceiver::settle(int timeoutMs)
{
    long long deadline = monotonicUs() + static_cast<long long>(timeoutMs) * 1000;
    while (monotonicUs() < deadline) {
        pthread_mutex_lock(&mMutex);
        // Taken before the look at the unread bytes. If it is 7, pass 8 may already have been
        // under way, but pass 9 began afterwards.
        unsigned long long start = mPasses;
        pthread_mutex_unlock(&mMutex);
        int unread = 0;
        if (mMaster < 0 || ioctl(mMaster, FIONREAD, &unread) != 0) {
            return false;
        }
        // Two whole reader passes after the look: whatever was read before it is checked by then.
        pthread_mutex_lock(&mMutex);
        while (mPasses < start + 2 && monotonicUs() < deadline) {
            pthread_mutex_unlock(&mMutex);
            sleepMs(2);
            pthread_mutex_lock(&mMutex);
        }
        // Passes alone prove nothing in SILENT mode, where they go on while the bytes stay unread,
        // so the unread count and the open frame are tested too.
        bool done = mPasses >= start + 2 && unread == 0 && mOpenBytes == 0;
        size_t kept = mRecords.size();
        pthread_mutex_unlock(&mMutex);
        if (done) {
            // Bytes the unit wrote can sit in the kernel's flip buffer for a moment before the master
            // counts them as readable: the line is settled once it also stays quiet for a while.
            sleepMs(20);
            int later = 0;
            if (ioctl(mMaster, FIONREAD, &later) != 0) {
                return false;
            }
            pthread_mutex_lock(&mMutex);
            // Comparing the record count catches a frame that arrived and completed during the
            // sleep, which leaves neither unread nor open bytes.
            bool quiet = later == 0 && mOpenBytes == 0 && mRecords.size() == kept;
            pthread_mutex_unlock(&mMutex);
            if (quiet) {
                return true;
            }
        }
    }
    return false;
}

int PelcoReceiver::currentBaud()
{
    // Settings belong to the terminal, not to one descriptor, so our own slave descriptor shows
    // the speed the unit has set.
    struct termios t;
    if (mSlave < 0 || tcgetattr(mSlave, &t) != 0) {
        return 0;
    }
    return baudOf(cfgetospeed(&t));
}

void *PelcoReceiver::readerMain(void *self)
{
    static_cast<PelcoReceiver *>(self)->readerLoop();
    return nullptr;
}

void PelcoReceiver::readerLoop()
{
    PelcoParser parser(mVariant);
    for (;;) {
        pthread_mutex_lock(&mMutex);
        bool stopNow = mStop;
        SimMode mode = mMode;
        pthread_mutex_unlock(&mMutex);
        if (stopNow) {
            break;
        }
        std::vector<PelcoRecord> fresh;
        struct pollfd pfd = {mMaster, POLLIN, 0};
        int n = 0;
        if (mode == SIM_MODE_SILENT) {
            sleepMs(5); // a dead camera: the bytes stay in the pty until its buffer is full
        } else {
            // The 10 ms limit lets the loop notice a stop, a new mode or an expired gap while no
            // bytes arrive.
            n = poll(&pfd, 1, 10);
        }
        if (n > 0 && (pfd.revents & POLLIN)) {
            uint8_t buf[256];
            size_t want = sizeof(buf);
            if (mode == SIM_MODE_DRIP) {
                want = 1;
            } else if (mode == SIM_MODE_SLOW) {
                want = 16;
            }
            ssize_t got = read(mMaster, buf, want);
            // Sampled once per read, so all bytes of one buffer carry the same speed.
            int baud = currentBaud();
            for (ssize_t i = 0; i < got; i++) {
                parser.feed(buf[i], monotonicUs(), baud, &fresh);
            }
            if (mode == SIM_MODE_DRIP) {
                sleepMs(2);
            } else if (mode == SIM_MODE_SLOW) {
                sleepMs(20);
            }
        } else if (n > 0) {
            sleepMs(5); // hang-up without data: no writer has the slave open besides us
        }
        // Runs in every mode: a frame left open when the camera turns SILENT is still reported
        // short after the gap.
        parser.idle(monotonicUs(), mGapUs, &fresh);
        // Records, open bytes and pass count change under one lock, so a waiter that sees the new
        // pass also sees its results.
        pthread_mutex_lock(&mMutex);
        for (PelcoRecord &r : fresh) {
            mRecords.push_back(r);
        }
        mOpenBytes = parser.pending();
        mPasses++;
        pthread_cond_broadcast(&mCond);
        pthread_mutex_unlock(&mMutex);
    }
}
