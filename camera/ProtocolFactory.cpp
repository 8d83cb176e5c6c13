// Base behaviour of the camera protocol interface; see ProtocolFactory.h.
#include "camera/ProtocolFactory.h"

#include <cstring>
#include <ctime>

#include "common/Log.h"

// Gives the camera interface its defaults: control calls fail, capability queries answer 0 and the
// link block starts zeroed, so a derived class overrides what its protocol can do.
// CommandLockGuard is the gate in front of a command: it takes mLock at once or, for a motion
// stop, waits a bounded time. The caller must check held() before using the link.
ProtocolFactory::ProtocolFactory()
{
    memset(&mClient, 0, sizeof(mClient));
    memset(mImageStatus, 0, sizeof(mImageStatus));
    pthread_rwlock_init(&mLock, nullptr);
}

ProtocolFactory::~ProtocolFactory()
{
    pthread_rwlock_destroy(&mLock);
}

int ProtocolFactory::init()
{
    return -1;
}

int ProtocolFactory::deinit()
{
    return -1;
}

void ProtocolFactory::setViscaResponse(uint8_t)
{
}

int ProtocolFactory::ptzCtrl(int, CtrlParam *)
{
    return CTRL_RESULT_FAIL;
}

int ProtocolFactory::imageCtrl(int, CtrlParam *)
{
    return CTRL_RESULT_FAIL;
}

int ProtocolFactory::menuCtrl(int, CtrlParam *)
{
    return CTRL_RESULT_FAIL;
}

int ProtocolFactory::otherCtrl(int, CtrlParam *)
{
    return CTRL_RESULT_FAIL;
}

int ProtocolFactory::isPresetTourSupported()
{
    return 0;
}

int ProtocolFactory::isPatternSupported()
{
    return 0;
}

int ProtocolFactory::isAuxCommandSupported()
{
    return 0;
}

int ProtocolFactory::getCapabilityWord()
{
    return 0;
}

int ProtocolFactory::getMaxPresetTourNumber()
{
    return 0;
}

int ProtocolFactory::getMaxPresetNumber()
{
    return 0;
}

int ProtocolFactory::getMaxStayTime()
{
    return 0;
}

int ProtocolFactory::getMinStayTime()
{
    return 0;
}

// Reads without mLock, so during an inquiry it may still give the earlier value; it is 0 until a
// mode has been stored.
int ProtocolFactory::getWbMode()
{
    return mImageStatus[PROTOCOL_IMAGE_STATUS_WB];
}

int ProtocolFactory::getAeMode()
{
    return mImageStatus[PROTOCOL_IMAGE_STATUS_AE];
}

bool isMotionStopCommand(int cmd)
{
    return cmd == CTRL_PTZ_STOP || cmd == CTRL_PTZ_ZOOM_STOP || cmd == CTRL_IMAGE_FOCUS_STOP;
}

CommandLockGuard::CommandLockGuard(pthread_rwlock_t *lock, int cmd) : mLock(lock), mHeld(false)
{
    if (lock == nullptr) {
        return;
    }
    if (pthread_rwlock_trywrlock(lock) == 0) {
        mHeld = true;
        return;
    }
    // An ordinary command gives up here with mHeld false.
    if (!isMotionStopCommand(cmd)) {
        return;
    }
    // On the monotonic clock: the system clock is set from cameras.
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += COMMAND_STOP_WAIT_MS / 1000;
    deadline.tv_nsec += (COMMAND_STOP_WAIT_MS % 1000) * 1000000L;
    // The timed lock rejects a tv_nsec of one second or more. A 10000 ms wait adds 10 s and 0 ns;
    // 1500 ms would add 1 s and 500000000 ns, which can carry.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    mHeld = pthread_rwlock_clockwrlock(lock, CLOCK_MONOTONIC, &deadline) == 0;
}

CommandLockGuard::~CommandLockGuard()
{
    // After a refusal or a time-out the lock belongs to another thread and must not be released
    // here.
    if (mHeld) {
        pthread_rwlock_unlock(mLock);
    }
}

int ProtocolFactory::refuseMenuCommand()
{
    CommandLockGuard command(&mLock);
    if (!command.held()) {
        return CTRL_RESULT_FAIL;
    }
    LOG_ERR("unknow menu cmd");
    return CTRL_RESULT_NOT_SUPPORT;
}
