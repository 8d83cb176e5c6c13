// The input loop of MAIN_INPUT_EV: takes the keypad events the input system queued, drops the stale
// ones and those that come while the unit is busy or connecting, applies the matrix filter, hands
// menu keys to the display, runs the long-press rule and calls the key handlers of the page.
//
// Stop events (see InputRules.h) always reach the camera: they pass the age, busy and matrix rules,
// and one that comes while a connection is being made is held until the connection has ended, so
// that it reaches the camera object made by it. The long-press wait takes only the release of the
// held key; every other event it sees is kept, in order, for the loop.
#include "app/Keyboard.h"

#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

#include "app/InputRules.h"
#include "app/KeyMaps.h"
#include "status/SysStatus.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "common/LockGuard.h"
#include "common/Utils.h"
#include "input/InputEvent.h"
#include "input/InputSystem.h"
#include "input/McuFrame.h"
#include "ui/DisplaySystem.h"

namespace {

// While nothing is held, the loop sleeps until the input system queues an event or the loop is being
// stopped; this bound only covers an input source that queues without posting.
const int INPUT_IDLE_WAIT_MS = 1000;

// The oldest event of the input system's queue, taken under the component read lock; NULL when none.
InputEvent *takeQueuedEvent(pthread_rwlock_t *lock, InputSystem *const *input)
{
    ReadLockGuard guard(lock);
    if (*input == nullptr || (*input)->getInputEventCount() <= 0) {
        return nullptr;
    }
    return (*input)->getInputEvent();
}

// Points the input system's queue signal at wake (NULL to clear it).
void setQueueSignal(pthread_rwlock_t *lock, InputSystem *const *input, WakeSignal *wake)
{
    ReadLockGuard guard(lock);
    if (*input != nullptr) {
        (*input)->setQueueSignal(wake);
    }
}

} // namespace

void Keyboard::doInputThreadBody()
{
    prctl(PR_SET_NAME, "MAIN_INPUT_EV", 0, 0, 0);
    // An event is taken as soon as it is queued; the poll period remains the longest wait only for
    // stops held while a connection is made, which are looked at once per period.
    setQueueSignal(&mRwLock, &mInput, &mInputWake);
    while (mInputRunning == 1) {
        bool held = false;
        InputEvent *event = nextInputEvent(&held, mHeldStops.count() > 0 ? INPUT_POLL_MS : INPUT_IDLE_WAIT_MS);
        if (event != nullptr) {
            handleInputEvent(event, held);
            free(event);
        }
    }
    setQueueSignal(&mRwLock, &mInput, nullptr);
    mInputBacklog.clear();
    mHeldStops.clear();
}

InputEvent *Keyboard::nextInputEvent(bool *held, int waitMs)
{
    *held = false;
    if (mHeldStops.count() > 0 && mStatus->getConnectStatus() != CONNECT_STATUS_CONNECTING) {
        *held = true;
        return mHeldStops.pop();
    }
    InputEvent *event = mInputBacklog.pop();
    if (event == nullptr) {
        event = takeQueuedEvent(&mRwLock, &mInput);
    }
    if (event == nullptr) {
        mInputWake.wait(waitMs);
    }
    return event;
}

void Keyboard::handleInputEvent(InputEvent *event, bool held)
{
    bool stop = isStopEvent(event);
    if (!held) {
        if (mStatus->getConnectStatus() == CONNECT_STATUS_CONNECTING) {
            if (stop) {
                // Freed by the backlog or after its dispatch, never here.
                InputEvent *copy = static_cast<InputEvent *>(malloc(sizeof(InputEvent)));
                if (copy != nullptr) {
                    *copy = *event;
                    mHeldStops.push(copy);
                }
            }
            return;
        }
        if (!stop && (mStatus->isBusy() || mStatus->isDisplayBusy())) {
            return;
        }
        struct timeval now;
        getMonotonicTime(&now);
        if (!stop && isEventStale(event, &now)) {
            return;
        }
    }
    int page = mStatus->getPage();
    if (filterMatrixMode(event) != 0) {
        return;
    }
    if (page != MENU_PAGE_CONTROL && page != MENU_PAGE_RESERVED_1) {
        forwardKeyToDisplay(event);
        return;
    }
    if (isLongPressKey(event->keyCode)) {
        // Only presses act; the releases of these keys (those the wait did not take) do nothing.
        if (isLongPressStart(event)) {
            showPressPrompt(event->keyCode);
            int longPress = waitLongPress(event);
            if (longPress >= 0) {
                handleShortOrLongPress(longPress == 1, event);
            }
        }
        return;
    }
    dispatchKey(page, event);
    rememberJoystickKey(event);
}

int Keyboard::filterMatrixMode(const InputEvent *event)
{
    return matrixFilterPasses(mStatus->getMatrixMode(), mStatus->getPage(), event) ? 0 : -1;
}

bool Keyboard::isLongPressKey(int keyCode)
{
    return isLongPressCode(keyCode);
}

void Keyboard::showPressPrompt(int keyCode)
{
    if (keyCode >= KEYCODE_DIGIT_0 && keyCode <= KEYCODE_DIGIT_9) {
        int32_t preset = mStatus->getMatrixMode() == MATRIX_MODE_MATRIX ? matrixPresetOfKeyCode(keyCode)
                                                                        : digitOfKeyCode(keyCode);
        setPromptMsg(REFRESH_PRESET, PROMPT_SHOW_ALWAYS, &preset, static_cast<int>(sizeof(preset)));
    } else if (keyCode == KEYCODE_JOY_BUTTON && mStatus->getJoystickbuttom()) {
        setPromptMsg(REFRESH_LONG_PRESS_HINT, PROMPT_SHOW_ALWAYS, nullptr, 0);
    }
}

int Keyboard::waitLongPress(const InputEvent *press)
{
    // A release already taken while an earlier press was timed ends this one at once.
    InputEvent *release = mInputBacklog.takeReleaseOf(press->keyCode);
    struct timeval now;
    while (release == nullptr) {
        getMonotonicTime(&now);
        if (elapsedMs(&press->timestamp, &now) > LONG_PRESS_MS) {
            return 1; // long as soon as the time is up; the later release does nothing
        }
        if (mInputRunning != 1) {
            return -1; // the loop is being stopped: a press cut short does nothing
        }
        InputEvent *event = takeQueuedEvent(&mRwLock, &mInput);
        if (event == nullptr) {
            // Woken by the next event; the period bounds how late the long press is seen.
            mInputWake.wait(INPUT_POLL_MS);
            continue;
        }
        if (isReleaseOf(event, press->keyCode)) {
            release = event;
        } else {
            mInputBacklog.push(event);
        }
    }
    if (release->kind == MCU_CMD_KEY) {
        setKeyLedOff(release->keyCode, 0, true);
    }
    int longPress = elapsedMs(&press->timestamp, &release->timestamp) > LONG_PRESS_MS ? 1 : 0;
    free(release);
    return longPress;
}

void Keyboard::handleShortOrLongPress(bool longPress, const InputEvent *event)
{
    int code = event->keyCode;
    if (code >= KEYCODE_DIGIT_0 && code <= KEYCODE_DIGIT_9) {
        if (mStatus->getMatrixMode() == MATRIX_MODE_MATRIX) {
            onMatrixKey(code);
            return;
        }
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        param.preset = digitOfKeyCode(code);
        ptzCtrl(longPress ? CTRL_PTZ_SET_PRESET : CTRL_PTZ_CALL_PRESET, &param, true);
        setPromptMsg(REFRESH_CLEAR_STATUS, PROMPT_CLEAR_LATER, nullptr, 0);
    } else if (code == KEYCODE_JOY_BUTTON) {
        if (!longPress) {
            onJoystickButtonShortPress(event);
        } else if (mStatus->getJoystickbuttom()) {
            toggleActiveInterface(nullptr);
        }
        setPromptMsg(REFRESH_CLEAR_STATUS, PROMPT_CLEAR_LATER, nullptr, 0);
    } else if (code == KEYCODE_BACK && longPress) {
        cycleMatrixMode();
    }
}

int Keyboard::onMatrixKey(int keyCode)
{
    int channel = matrixChannelOfKeyCode(keyCode);
    if (channel == 0) {
        return -1;
    }
    int last = mStatus->getMatrixKey();
    if (last == 0 || matrixChannelOfKeyCode(last) != channel) {
        if (connectMatrixChannel(channel) != 0) {
            return -1; // the connection state is on the LCD; matrixKey stays
        }
    }
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.preset = matrixPresetOfKeyCode(keyCode);
    ptzCtrl(CTRL_PTZ_CALL_PRESET, &param, true);
    setPromptMsg(REFRESH_CLEAR_STATUS, PROMPT_CLEAR_LATER, nullptr, 0);
    mStatus->setMatrixKey(keyCode);
    return 0;
}

int Keyboard::dispatchKey(int page, const InputEvent *event)
{
    int count = 0;
    const KeyTableRow *table = keyTableOf(page, &count);
    if (table == nullptr || event == nullptr) {
        return -1;
    }
    for (int i = 0; i < count; i++) {
        if (table[i].keyCode == event->keyCode) {
            (this->*table[i].handler)(event);
            return 0;
        }
    }
    return -1;
}

void Keyboard::rememberJoystickKey(const InputEvent *event)
{
    if (event->kind == MCU_CMD_JOYSTICK) {
        mStatus->setLastDirectionKey(event->keyCode);
    }
}

void Keyboard::forwardKeyToDisplay(const InputEvent *event)
{
    int type = displayInputOfKeyCode(event->keyCode);
    if (type == 0) {
        return;
    }
    DisplaySystem *display = mDisplay.load();
    if (display == nullptr) {
        return;
    }
    DisplayInputNode node;
    memset(&node, 0, sizeof(node));
    node.type = type;
    node.state = displayStateOfKeyState(event->keyState);
    display->forwardInputEventNode(&node);
}

int Keyboard::dispatchByKind(const InputEvent *event)
{
    bool press = event->keyState == KEY_STATE_PRESSED;
    switch (event->kind) {
    case MCU_CMD_KEY:
        press ? onKeyPressEvent(event) : onKeyReleaseEvent(event);
        return 0;
    case MCU_CMD_JOYSTICK:
        onJoystickEvent(event);
        return 0;
    case MCU_CMD_JOYSTICK_ZOOM:
        onJoystickZoomEvent(event);
        return 0;
    case MCU_CMD_JOYSTICK_BUTTON:
        press ? onJoystickButtonPressEvent(event) : onJoystickButtonReleaseEvent(event);
        return 0;
    case MCU_CMD_ZOOM:
        onZoomEvent(event);
        return 0;
    case MCU_CMD_FOCUS:
        onFocusEvent(event);
        return 0;
    case MCU_CMD_KNOB_ROTATE:
        onKnobRotateEvent(event);
        return 0;
    case MCU_CMD_KNOB_PRESS:
        press ? onKnobPressEvent(event) : onKnobReleaseEvent(event);
        return 0;
    case MCU_CMD_ZOOM_SPEED:
        onZoomSpeedEvent(event);
        return 0;
    default:
        return -1;
    }
}
