// Base behaviour of the camera protocol interface; see ProtocolFactory.h.
#include "camera/ProtocolFactory.h"

#include <cstring>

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

int ProtocolFactory::getWbMode()
{
    return mImageStatus[PROTOCOL_IMAGE_STATUS_WB];
}

int ProtocolFactory::getAeMode()
{
    return mImageStatus[PROTOCOL_IMAGE_STATUS_AE];
}

CommandLockGuard::CommandLockGuard(pthread_rwlock_t *lock)
    : mLock(lock), mHeld(lock != nullptr && pthread_rwlock_trywrlock(lock) == 0)
{
}

CommandLockGuard::~CommandLockGuard()
{
    if (mHeld) {
        pthread_rwlock_unlock(mLock);
    }
}
