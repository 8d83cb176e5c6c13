// Scope guards: nested requests by the writer, released-only-what-was-taken, and NULL locks.
#include "common/LockGuard.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <thread>

// Each guard tries to take its lock when built, keeps the outcome in rc and at scope end releases
// only what it took. The tests nest guards on one thread, then probe the lock from another thread
// or with a try call to learn whether it is still held. Null locks, the forbidden read-to-write
// upgrade and the logging of failed calls are covered as well.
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
        // The probe needs a thread that does not own the lock. gotIt starts out true, so only a
        // refused attempt passes, and the join makes it readable here.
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
        // A try call reports EBUSY even to the owner, where a plain lock would block for good.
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
    // The statement runs in a child process, so the abort leaves this process and its lock
    // untouched.
    EXPECT_DEATH(
        {
            ReadLockGuard r(&lock);
            WriteLockGuard w(&lock);
        },
        "write lock requested while holding the read lock");
    pthread_rwlock_destroy(&lock);
}
#endif

TEST(LockGuard, FailedLockCallIsLoggedAndReleasesNothing)
{
    // The writer's nested request is the one accepted failure and stays quiet; any other failing lock
    // call is logged, and its guard leaves the lock to its owner.
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // An error-checking mutex returns EDEADLK when its owner locks it again; a default one could
    // hang the test.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_t mutex;
    pthread_mutex_init(&mutex, &attr);
    pthread_rwlock_t lock;
    pthread_rwlock_init(&lock, nullptr);
    {
        MutexLockGuard outer(&mutex);
        ASSERT_EQ(outer.rc, 0);
        WriteLockGuard outerWrite(&lock);
        ASSERT_EQ(outerWrite.rc, 0);
        testing::internal::CaptureStdout();
        {
            MutexLockGuard nested(&mutex);
            EXPECT_EQ(nested.rc, EDEADLK);
        }
        // Read after the nested guard has ended, so output from its destructor is captured too.
        std::string mutexLog = testing::internal::GetCapturedStdout();
        EXPECT_NE(mutexLog.find("pthread_mutex_lock fail"), std::string::npos) << mutexLog;
        // This mutex type lets only its owner unlock it, so 0 proves the nested guard released
        // nothing. It is locked again for the outer guard to release.
        EXPECT_EQ(pthread_mutex_unlock(&mutex), 0) << "the outer guard still holds the mutex";
        EXPECT_EQ(pthread_mutex_lock(&mutex), 0);

        testing::internal::CaptureStdout();
        {
            ReadLockGuard nestedRead(&lock);
            WriteLockGuard nestedWrite(&lock);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the writer's nested requests are not faults";
    }
    pthread_rwlock_destroy(&lock);
    pthread_mutex_destroy(&mutex);
    pthread_mutexattr_destroy(&attr);
}
