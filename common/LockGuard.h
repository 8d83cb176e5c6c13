// Scope guards over the platform's reader/writer locks and mutexes. A guard releases only what its own
// lock call took: a nested request by the thread that holds a reader/writer lock for writing fails at
// once with EDEADLK, the guard stays unarmed and the outer lock stays held (start-up relies on this).
#pragma once

#include <pthread.h>

class ReadLockGuard {
public:
    explicit ReadLockGuard(pthread_rwlock_t *lock);
    ~ReadLockGuard();
    ReadLockGuard(const ReadLockGuard &) = delete;
    ReadLockGuard &operator=(const ReadLockGuard &) = delete;

    int rc;
    pthread_rwlock_t *lock;
};

class WriteLockGuard {
public:
    explicit WriteLockGuard(pthread_rwlock_t *lock);
    ~WriteLockGuard();
    WriteLockGuard(const WriteLockGuard &) = delete;
    WriteLockGuard &operator=(const WriteLockGuard &) = delete;

    int rc;
    pthread_rwlock_t *lock;
};

class MutexLockGuard {
public:
    explicit MutexLockGuard(pthread_mutex_t *mutex);
    ~MutexLockGuard();
    MutexLockGuard(const MutexLockGuard &) = delete;
    MutexLockGuard &operator=(const MutexLockGuard &) = delete;

    int rc;
    pthread_mutex_t *mutex;
};

// Test builds (PTZ_LOCK_CHECKS) track which reader/writer locks the calling thread holds for reading
// and abort when it asks for one of them for writing: that upgrade deadlocks on the board.
bool lockCheckHoldsRead(const pthread_rwlock_t *lock);
