// Wake-up of a sleeping thread; see WakeSignal.h.
#include "common/WakeSignal.h"

#include <cerrno>
#include <ctime>

// A flag under a mutex carries the wake-up; the condition variable only ends the sleep early.
// wait() clears the flag under that same mutex, so no post slips in unseen between test and sleep.
WakeSignal::WakeSignal() : mPosted(false)
{
    pthread_mutex_init(&mMutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&mCond, &attr);
    pthread_condattr_destroy(&attr);
}

WakeSignal::~WakeSignal()
{
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

void WakeSignal::post()
{
    pthread_mutex_lock(&mMutex);
    mPosted = true;
    pthread_cond_signal(&mCond);
    pthread_mutex_unlock(&mMutex);
}

bool WakeSignal::wait(int timeoutMs)
{
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // 1500 ms from 700000000 ns gives 1200000000, which carries into one more second and
    // 200000000.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&mMutex);
    // A wake-up without a post sleeps again, towards the same absolute deadline.
    while (!mPosted) {
        if (pthread_cond_timedwait(&mCond, &mMutex, &deadline) == ETIMEDOUT) {
            break;
        }
    }
    bool posted = mPosted;
    mPosted = false;
    pthread_mutex_unlock(&mMutex);
    return posted;
}
