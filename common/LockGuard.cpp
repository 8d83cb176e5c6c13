// Scope guards; see LockGuard.h.
#include "common/LockGuard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/Log.h"

#ifdef PTZ_LOCK_CHECKS
namespace {
// Each guard takes its lock on construction and keeps the return code in rc; the destructor
// unlocks only when rc is 0, so a NULL or failed lock is left alone. With PTZ_LOCK_CHECKS defined,
// read guards also record their locks in a per-thread table, which the write guard consults before
// it waits.
constexpr int kMaxTracked = 16;
thread_local const pthread_rwlock_t *tReadHeld[kMaxTracked];
thread_local int tReadCount;

void trackRead(const pthread_rwlock_t *lock)
{
    if (tReadCount < kMaxTracked) {
        tReadHeld[tReadCount++] = lock;
    }
}

void untrackRead(const pthread_rwlock_t *lock)
{
    for (int i = tReadCount - 1; i >= 0; i--) {
        if (tReadHeld[i] == lock) {
            // The last entry fills the gap, as order does not matter: removing A from A, B, C
            // leaves C, B.
            tReadHeld[i] = tReadHeld[--tReadCount];
            return;
        }
    }
}
} // namespace

bool lockCheckHoldsRead(const pthread_rwlock_t *lock)
{
    for (int i = 0; i < tReadCount; i++) {
        if (tReadHeld[i] == lock) {
            return true;
        }
    }
    return false;
}
#else
bool lockCheckHoldsRead(const pthread_rwlock_t *) { return false; }
#endif

ReadLockGuard::ReadLockGuard(pthread_rwlock_t *l) : rc(-1), lock(l)
{
    if (lock == nullptr) {
        return;
    }
    rc = pthread_rwlock_rdlock(lock);
    // EDEADLK, returned when this thread already holds the write lock, is not logged: this guard
    // then owns nothing, and the outer guard still does the unlocking.
    if (rc != 0 && rc != EDEADLK) {
        LOG_ERR("pthread_rwlock_rdlock fail %d", rc);
    }
#ifdef PTZ_LOCK_CHECKS
    if (rc == 0) {
        trackRead(lock);
    }
#endif
}

ReadLockGuard::~ReadLockGuard()
{
    if (rc == 0) {
#ifdef PTZ_LOCK_CHECKS
        untrackRead(lock);
#endif
        pthread_rwlock_unlock(lock);
    }
}

WriteLockGuard::WriteLockGuard(pthread_rwlock_t *l) : rc(-1), lock(l)
{
    if (lock == nullptr) {
        return;
    }
#ifdef PTZ_LOCK_CHECKS
    // A thread waiting to write while its own read hold blocks the lock would wait forever, so the
    // program stops with a message instead.
    if (lockCheckHoldsRead(lock)) {
        LOG_ERR("write lock requested while holding the read lock");
        fflush(stdout);
        fprintf(stderr, "write lock requested while holding the read lock\n");
        abort();
    }
#endif
    rc = pthread_rwlock_wrlock(lock);
    if (rc != 0 && rc != EDEADLK) {
        LOG_ERR("pthread_rwlock_wrlock fail %d", rc);
    }
}

WriteLockGuard::~WriteLockGuard()
{
    if (rc == 0) {
        pthread_rwlock_unlock(lock);
    }
}

MutexLockGuard::MutexLockGuard(pthread_mutex_t *m) : rc(-1), mutex(nullptr)
{
    if (m == nullptr) {
        return;
    }
    mutex = m;
    rc = pthread_mutex_lock(mutex);
    if (rc != 0) {
        LOG_ERR("pthread_mutex_lock fail %d", rc);
    }
}

MutexLockGuard::~MutexLockGuard()
{
    if (rc == 0) {
        pthread_mutex_unlock(mutex);
    }
}
