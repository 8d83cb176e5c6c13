// A wake-up one thread sleeps on until another thread posts it. A post made while nobody sleeps is
// kept for the next sleep, so a thread that checks for work and then sleeps never misses work that
// came in between. Any thread may post; posts made before one wake-up count as one.
#pragma once

#include <pthread.h>

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal &) = delete;
    WakeSignal &operator=(const WakeSignal &) = delete;

    void post();
    // Sleeps until posted or timeoutMs have passed (on the monotonic clock) and takes the post; true
    // when posted.
    bool wait(int timeoutMs);

private:
    pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    bool mPosted;
};
