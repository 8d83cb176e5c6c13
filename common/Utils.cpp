// Small utilities; see Utils.h.
#include "common/Utils.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "common/Log.h"

// Independent helpers that keep no state between calls. The sleep resumes with the time nanosleep
// reports as left whenever a signal interrupts it. getMonotonicTime supplies stamps that
// isTimeElapsed can compare, and the thread and copy helpers stand alone.
void msleep(int ms)
{
    if (ms <= 0) {
        return;
    }
    struct timespec req;
    req.tv_sec = ms / 1000;
    req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    struct timespec rem;
    while (nanosleep(&req, &rem) != 0) {
        if (errno != EINTR) {
            return;
        }
        req = rem;
    }
}

// Exactly ms milliseconds is not yet elapsed. A null pointer or negative ms gives 0, the same
// answer as "not yet".
int isTimeElapsed(const struct timeval *now, const struct timeval *then, int ms)
{
    if (now == nullptr || then == nullptr || ms < 0) {
        return 0;
    }
    uint32_t nowMs = static_cast<uint32_t>(now->tv_sec) * 1000u + static_cast<uint32_t>(now->tv_usec / 1000);
    uint32_t thenMs = static_cast<uint32_t>(then->tv_sec) * 1000u + static_cast<uint32_t>(then->tv_usec / 1000);
    // Unsigned subtraction survives the wrap: then 4294967290 and now 10 give 16. A then later
    // than now comes out negative and counts as not elapsed.
    int32_t diff = static_cast<int32_t>(nowMs - thenMs);
    return diff > ms ? 1 : 0;
}

void getMonotonicTime(struct timeval *tv)
{
    if (tv == nullptr) {
        return;
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
}

int createDetachedThread(pthread_t *out, void *arg, void *(*fn)(void *))
{
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        LOG_ERR("pthread_attr_init error");
        return rc;
    }
    rc = pthread_attr_setscope(&attr, PTHREAD_SCOPE_SYSTEM);
    if (rc != 0) {
        LOG_ERR("pthread_attr_setscope error");
        pthread_attr_destroy(&attr);
        return rc;
    }
    rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (rc != 0) {
        LOG_ERR("pthread_attr_setdetachstate error");
        pthread_attr_destroy(&attr);
        return rc;
    }
    pthread_t tid;
    rc = pthread_create(&tid, &attr, fn, arg);
    if (rc != 0) {
        LOG_ERR("pthread_create error");
        pthread_attr_destroy(&attr);
        return rc;
    }
    // The new thread may already be running, or even finished, before its id is stored, so fn must
    // not rely on *out.
    if (out != nullptr) {
        *out = tid;
    }
    pthread_attr_destroy(&attr);
    return 0;
}

char *copyString(char *dst, const char *src, int size)
{
    if (dst == nullptr || src == nullptr || size < 1) {
        return nullptr;
    }
    // strncpy adds no terminator when src fills the space, so the last byte is set here: size 4
    // and "abcdef" give "abc". Shorter text is padded with zeros.
    dst[size - 1] = '\0';
    strncpy(dst, src, static_cast<size_t>(size - 1));
    return dst;
}
