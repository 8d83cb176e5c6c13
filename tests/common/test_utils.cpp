// Elapsed-time test, sleep, bounded copy and detached threads.
#include "common/Utils.h"
#include "common/WakeSignal.h"
#include "tests/common/UnderEmulator.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
struct timeval tv(long sec, long usec)
{
    struct timeval t;
    t.tv_sec = sec;
    t.tv_usec = usec;
    return t;
}

long long monoMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}
} // namespace

TEST(IsTimeElapsed, Table)
{
    struct Case {
        const char *label;
        struct timeval now;
        struct timeval then;
        int ms;
        int expected;
    };
    // The difference is taken in whole milliseconds and must be greater than the limit. 10.600999
    // s counts as 10600 ms, 600 past 10 s, so a limit of 600 is not exceeded; 10.601 s gives 601
    // and is. Across the wrap, 4294968000 ms is 704 in 32 bits and 4294966000 is unchanged; their
    // difference modulo 2^32 is still 2000, above 1500.
    const Case cases[] = {
        {"exactly 1000 ms is not greater", tv(11, 0), tv(10, 0), 1000, 0},
        {"1000 ms against 999", tv(11, 0), tv(10, 0), 999, 1},
        {"sub-millisecond parts are cut", tv(10, 600999), tv(10, 0), 600, 0},
        {"601 ms", tv(10, 601000), tv(10, 0), 600, 1},
        {"then in the future", tv(10, 0), tv(11, 0), 0, 0},
        {"negative limit", tv(11, 0), tv(10, 0), -1, 0},
        {"zero limit, same time", tv(10, 0), tv(10, 0), 0, 0},
        // 4294967.296 s is where the 32-bit millisecond count wraps.
        {"across the 32-bit wrap", tv(4294968, 0), tv(4294966, 0), 1500, 1},
        {"across the wrap, short", tv(4294967, 400000), tv(4294967, 200000), 300, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isTimeElapsed(&c.now, &c.then, c.ms), c.expected) << c.label;
    }
    struct timeval t = tv(1, 0);
    EXPECT_EQ(isTimeElapsed(nullptr, &t, 0), 0);
    EXPECT_EQ(isTimeElapsed(&t, nullptr, 0), 0);
}

TEST(Msleep, SignalDoesNotShortenTheSleep)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    // The empty handler has to be installed: by default SIGUSR2 ends the process, and an ignored
    // signal would not interrupt a sleep.
    sa.sa_handler = [](int) {};
    sigaction(SIGUSR2, &sa, nullptr);
    pthread_t self = pthread_self();
    std::atomic<bool> stop{false};
    pthread_t poker;
    struct Arg {
        pthread_t target;
        std::atomic<bool> *stop;
    } arg{self, &stop};
    pthread_create(&poker, nullptr, [](void *p) -> void * {
        Arg *a = static_cast<Arg *>(p);
        // Five signals about 50 ms apart fall within the 400 ms sleep, so a sleep that did not
        // resume after an interruption would end near 50 ms.
        for (int i = 0; i < 5 && !*a->stop; i++) {
            struct timespec d = {0, 50 * 1000000L};
            nanosleep(&d, nullptr);
            pthread_kill(a->target, SIGUSR2);
        }
        return nullptr;
    }, &arg);
    long long start = monoMs();
    msleep(400);
    long long took = monoMs() - start;
    stop = true;
    // The thread uses arg and stop on this stack frame, so it must be gone before they are, and
    // before SIGUSR2 gets its deadly default back.
    pthread_join(poker, nullptr);
    // Both readings are cut to whole milliseconds, which cannot turn a true 400 ms into 399.
    EXPECT_GE(took, 400);
    signal(SIGUSR2, SIG_DFL);
}

TEST(CopyString, Table)
{
    char dst[16];
    memset(dst, 'x', sizeof(dst));
    // Size counts the terminator: 4 leaves room for three characters.
    EXPECT_EQ(copyString(dst, "abcdef", 4), dst);
    EXPECT_STREQ(dst, "abc");

    memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(copyString(dst, "ab", 8), dst);
    EXPECT_STREQ(dst, "ab");
    // As with strncpy, the rest of the size is filled with zeros, here indexes 2 to 7.
    for (int i = 2; i < 8; i++) {
        EXPECT_EQ(dst[i], '\0') << "padding at " << i;
    }
    EXPECT_EQ(dst[8], 'x') << "nothing written past size";

    memset(dst, 'x', sizeof(dst));
    // A refused copy returns null and leaves the destination as it was.
    EXPECT_EQ(copyString(dst, nullptr, 4), nullptr);
    EXPECT_EQ(dst[0], 'x');
    EXPECT_EQ(copyString(nullptr, "a", 4), nullptr);
    EXPECT_EQ(copyString(dst, "a", 0), nullptr);
    EXPECT_EQ(dst[0], 'x');
    EXPECT_EQ(copyString(dst, "a", -3), nullptr);
    // Size 1 has room for the terminator alone and still succeeds, unlike size 0.
    EXPECT_EQ(copyString(dst, "abc", 1), dst);
    EXPECT_STREQ(dst, "");
}

TEST(CreateDetachedThread, RunsWithAndWithoutOut)
{
    static std::atomic<int> ran{0};
    auto fn = [](void *arg) -> void * {
        ran += *static_cast<int *>(arg);
        return nullptr;
    };
    static int one = 1;
    pthread_t tid;
    EXPECT_EQ(createDetachedThread(&tid, &one, fn), 0);
    EXPECT_EQ(createDetachedThread(nullptr, &one, fn), 0);
    for (int i = 0; i < 200 && ran < 2; i++) {
        struct timespec d = {0, 5 * 1000000L};
        nanosleep(&d, nullptr);
    }
    EXPECT_EQ(ran.load(), 2);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(CreateDetachedThreadDeathTest, ThreadThatCannotStartIsReported)
{
    SKIP_UNDER_EMULATOR("/proc/self/statm gives the emulator's own size, not the room the limit leaves");
    // In a child whose address space has no room for another thread's stack, the start fails with the
    // step logged. (Not under the sanitizers, which need far more address space than they use.)
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the log line goes to standard output
            long pages = 0;
            FILE *f = fopen("/proc/self/statm", "r");
            if (f == nullptr || fscanf(f, "%ld", &pages) != 1) {
                _exit(2);
            }
            fclose(f);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1 << 20);
            setrlimit(RLIMIT_AS, &limit);
            pthread_t tid;
            int rc = createDetachedThread(&tid, nullptr, [](void *) -> void * { return nullptr; });
            fflush(stdout);
            _exit(rc != 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "pthread_create error");
}
#endif

// A post made before the sleep is kept for it; posts before one wake-up count once; a post from
// another thread ends a long sleep.
TEST(WakeSignal, KeepsAPostForTheNextSleep)
{
    WakeSignal wake;
    // wait answers true when a post ended it and false when the time ran out; 0 just looks.
    EXPECT_FALSE(wake.wait(0));
    EXPECT_FALSE(wake.wait(20));
    wake.post();
    wake.post();
    EXPECT_TRUE(wake.wait(0));
    EXPECT_FALSE(wake.wait(0)) << "two posts, one wake-up";
    std::thread poster([&] {
        usleep(50000);
        wake.post();
    });
    struct timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    EXPECT_TRUE(wake.wait(20000));
    struct timespec t1;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    poster.join();
    EXPECT_LT(t1.tv_sec - t0.tv_sec, 10) << "ended by the post, not by the time-out";
}
