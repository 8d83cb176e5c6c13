// Scope guards: nested requests by the writer, released-only-what-was-taken, and NULL locks.
#include "common/LockGuard.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

TEST(LockGuard, NestedRequestsOfTheWriterNeitherBlockNorRelease)
{
    pthread_rwlock_t lock;
    pthread_rwlock_init(&lock, nullptr);
    {
        WriteLockGuard outer(&lock);
        ASSERT_EQ(outer.rc, 0);
        {
            ReadLockGuard nestedRead(&lock);
            EXPECT_EQ(nestedRead.rc, EDEADLK);
            WriteLockGuard nestedWrite(&lock);
            EXPECT_EQ(nestedWrite.rc, EDEADLK);
        }
        // The nested guards released nothing: another thread still cannot take the lock.
        bool gotIt = true;
        std::thread other([&] { gotIt = pthread_rwlock_tryrdlock(&lock) == 0; });
        other.join();
        EXPECT_FALSE(gotIt);
    }
    bool gotIt = false;
    std::thread other([&] {
        gotIt = pthread_rwlock_trywrlock(&lock) == 0;
        if (gotIt) {
            pthread_rwlock_unlock(&lock);
        }
    });
    other.join();
    EXPECT_TRUE(gotIt) << "the outer guard released the lock at its end";
    pthread_rwlock_destroy(&lock);
}

TEST(LockGuard, NullLocksLeaveGuardsUnarmed)
{
    ReadLockGuard r(nullptr);
    WriteLockGuard w(nullptr);
    MutexLockGuard m(nullptr);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(w.rc, -1);
    EXPECT_EQ(m.rc, -1);
    EXPECT_EQ(m.mutex, nullptr);
}

TEST(LockGuard, MutexGuardReleasesAtScopeEnd)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    {
        MutexLockGuard g(&mutex);
        EXPECT_EQ(g.rc, 0);
        EXPECT_EQ(pthread_mutex_trylock(&mutex), EBUSY);
    }
    EXPECT_EQ(pthread_mutex_trylock(&mutex), 0);
    pthread_mutex_unlock(&mutex);
}

#ifdef PTZ_LOCK_CHECKS
TEST(LockGuardDeathTest, ReadToWriteUpgradeAborts)
{
    pthread_rwlock_t lock;
    pthread_rwlock_init(&lock, nullptr);
    EXPECT_DEATH(
        {
            ReadLockGuard r(&lock);
            WriteLockGuard w(&lock);
        },
        "write lock requested while holding the read lock");
    pthread_rwlock_destroy(&lock);
}
#endif
