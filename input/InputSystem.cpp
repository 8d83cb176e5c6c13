// Input-event source base: thread and event queue; see InputSystem.h.
#include "input/InputSystem.h"

#include <cstdlib>
#include <sys/prctl.h>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Utils.h"

InputSystem::InputSystem()
    : mRunning(0), mOverflowKeep(nullptr), mEventQueue(nullptr), mThread(), mQueueSignal(nullptr)
{
    pthread_mutex_init(&mMutex, nullptr);
}

InputSystem::~InputSystem()
{
    pthread_mutex_destroy(&mMutex);
}

int InputSystem::init()
{
    return -1;
}

int InputSystem::init(const char *device, int baudrate)
{
    return -1;
}

int InputSystem::deinit()
{
    return 0;
}

int InputSystem::getJoystickX()
{
    return -1;
}

int InputSystem::getJoystickY()
{
    return -1;
}

int InputSystem::getJoystickZ()
{
    return -1;
}

int InputSystem::getRockerSwitch()
{
    return -1;
}

int InputSystem::onInput(InputEvent *out)
{
    // Nothing to wait on: the thread asks again after the period, not in a busy loop.
    msleep(INPUT_POLL_PERIOD_MS);
    return -1;
}

int InputSystem::run()
{
    if (mRunning.load()) {
        return 0;
    }
    mRunning = 1;
    if (pthread_create(&mThread, nullptr, inputThreadBody, this) != 0) {
        mRunning = 0;
        LOG_ERR("pthread_create fail");
        return -1;
    }
    return 0;
}

int InputSystem::stop()
{
    if (mRunning.load()) {
        mRunning = 0;
        pthread_join(mThread, nullptr);
    }
    return 0;
}

void *InputSystem::inputThreadBody(void *arg)
{
    InputSystem *self = static_cast<InputSystem *>(arg);
    prctl(PR_SET_NAME, "INPUT_SYSTEM", 0, 0, 0);
    // onInput waits for its input: a frame is queued as soon as its last byte is in.
    while (self->mRunning.load()) {
        InputEvent event;
        clearInputEvent(&event);
        if (self->onInput(&event) == 0) {
            self->setInputEvent(&event);
        }
    }
    return nullptr;
}

int InputSystem::setInputEvent(const InputEvent *event)
{
    if (event == nullptr) {
        return -1;
    }
    // The node's real size: the queue link is a pointer, so the record is larger than the board's.
    InputEvent *copy = static_cast<InputEvent *>(malloc(sizeof(InputEvent)));
    if (copy == nullptr) {
        LOG_ERR("malloc fail");
        return -1;
    }
    *copy = *event;
    copy->next = nullptr;
    getMonotonicTime(&copy->timestamp);
    if (pushInputEvent(copy) != 0) {
        LOG_ERR("_pushListQueue fail");
        free(copy);
        return -1;
    }
    return 0;
}

int InputSystem::pushInputEvent(InputEvent *event)
{
    {
        MutexLockGuard guard(&mMutex);
        // The queue's nodes are events; the queue itself only knows their links.
        auto keep = [](const void *node, void *self) -> int {
            OverflowKeep rule = static_cast<InputSystem *>(self)->mOverflowKeep;
            return rule != nullptr && rule(static_cast<const InputEvent *>(node)) ? 1 : 0;
        };
        if (_pushListQueueKeeping(mEventQueue, event, keep, this) != 0) {
            return -1;
        }
    }
    WakeSignal *signal = mQueueSignal.load();
    if (signal != nullptr) {
        signal->post();
    }
    return 0;
}

InputEvent *InputSystem::getInputEvent()
{
    MutexLockGuard guard(&mMutex);
    return static_cast<InputEvent *>(_popListQueue(mEventQueue));
}

int InputSystem::getInputEventCount()
{
    MutexLockGuard guard(&mMutex);
    return _getListQueueCount(mEventQueue);
}
