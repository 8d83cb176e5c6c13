// The process-wide settings lock; see SettingsLock.h.
#include "store/SettingsLock.h"

namespace {
pthread_once_t gSettingsLockOnce = PTHREAD_ONCE_INIT;
pthread_mutex_t gSettingsLock;

void initSettingsLock()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Lets the thread that holds the lock take it again instead of blocking on itself.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&gSettingsLock, &attr);
    pthread_mutexattr_destroy(&attr);
}
} // namespace

pthread_mutex_t *getSettingsLock()
{
    // Concurrent first callers wait here until the mutex is initialised; later calls pass straight
    // through.
    pthread_once(&gSettingsLockOnce, initSettingsLock);
    return &gSettingsLock;
}
