// The rules of the controller's input loop; see InputRules.h.
#include "app/InputRules.h"

#include "status/StatusCodes.h"
#include "common/Utils.h"
#include "input/InputEvent.h"
#include "input/McuFrame.h"
#include "ui/DisplayCodes.h"

bool isStopEvent(const InputEvent *e)
{
    if (e == nullptr) {
        return false;
    }
    // The centre code counts only when the joystick itself sent it. Tele, wide, far and near count
    // only as key releases, since their presses begin a move instead of ending one.
    switch (e->keyCode) {
    case KEYCODE_JOY_CENTER:
        return e->kind == MCU_CMD_JOYSTICK;
    case KEYCODE_ZOOM_STOP:
    case KEYCODE_FOCUS_STOP:
        return true;
    case KEYCODE_TELE:
    case KEYCODE_WIDE:
    case KEYCODE_FOCUS_FAR:
    case KEYCODE_FOCUS_NEAR:
        return e->kind == MCU_CMD_KEY && e->keyState == KEY_STATE_RELEASED;
    default:
        return false;
    }
}

long long elapsedMs(const struct timeval *then, const struct timeval *now)
{
    // From 10.9 s to 12.1 s the seconds give 2000 and the microseconds (100000 - 900000) / 1000 =
    // -800, together 1200. The LL factor keeps the product in 64 bits even where time_t has 32.
    return (now->tv_sec - then->tv_sec) * 1000LL + (now->tv_usec - then->tv_usec) / 1000;
}

bool isEventStale(const InputEvent *e, const struct timeval *now)
{
    // Unlike the other event tests here, this one does not check for null: the caller must pass a
    // real event.
    return isTimeElapsed(now, &e->timestamp, INPUT_EVENT_MAX_AGE_MS) != 0;
}

bool isLongPressCode(int keyCode)
{
    return (keyCode >= KEYCODE_DIGIT_0 && keyCode <= KEYCODE_DIGIT_9) || keyCode == KEYCODE_JOY_BUTTON ||
           keyCode == KEYCODE_BACK;
}

bool isLongPressStart(const InputEvent *e)
{
    return e != nullptr && e->keyState == KEY_STATE_PRESSED &&
           (e->kind == MCU_CMD_KEY || e->kind == MCU_CMD_JOYSTICK_BUTTON);
}

bool isReleaseOf(const InputEvent *e, int keyCode)
{
    return e != nullptr && e->keyCode == keyCode && e->keyState == KEY_STATE_RELEASED &&
           (e->kind == MCU_CMD_KEY || e->kind == MCU_CMD_JOYSTICK_BUTTON);
}

namespace {

bool basicKeyPasses(int code)
{
    // The ranges rely on the numeric order of the key codes: a new code placed between
    // KEYCODE_HOME and KEYCODE_GOTO_PRESET would pass as well.
    return (code >= KEYCODE_DIGIT_0 && code <= KEYCODE_DIGIT_9) || (code >= KEYCODE_HOME && code <= KEYCODE_GOTO_PRESET) ||
           (code >= KEYCODE_CAM_1 && code <= KEYCODE_CAM_6) || code == KEYCODE_ENTER || code == KEYCODE_BACK;
}

bool basicPasses(int page, const InputEvent *e)
{
    switch (e->kind) {
    case MCU_CMD_KEY:
        return basicKeyPasses(e->keyCode);
    case MCU_CMD_JOYSTICK:
        // Joystick moves pass on these three pages only, while the two zoom kinds below pass on
        // every page.
        return page == MENU_PAGE_CONTROL || page == MENU_PAGE_SET_PRESET || page == MENU_PAGE_GOTO_PRESET;
    case MCU_CMD_JOYSTICK_ZOOM:
    case MCU_CMD_ZOOM:
        return true;
    case MCU_CMD_JOYSTICK_BUTTON:
    case MCU_CMD_FOCUS:
    case MCU_CMD_KNOB_ROTATE:
    case MCU_CMD_KNOB_PRESS:
    case MCU_CMD_ZOOM_SPEED:
        return false;
    // A kind not listed passes, so a new one that basic mode should hold back needs its own case
    // above.
    default:
        return true;
    }
}

} // namespace

bool matrixFilterPasses(int mode, int page, const InputEvent *e)
{
    if (e == nullptr) {
        return false;
    }
    // A motion that was started must be able to end, whatever mode was chosen meanwhile.
    if (page == MENU_PAGE_CONTROL && isStopEvent(e)) {
        // Tested before the mode, so it holds even for a mode value the switch does not know. On
        // other pages a stop is filtered like any other event.
        return true;
    }
    switch (mode) {
    case MATRIX_MODE_NORMAL:
        return true;
    case MATRIX_MODE_MATRIX:
        // Only the code is compared, not the kind or the key state, so releases pass as well as
        // presses. Digit 0 does not pass.
        return (e->keyCode >= KEYCODE_DIGIT_1 && e->keyCode <= KEYCODE_DIGIT_9) || e->keyCode == KEYCODE_BACK;
    case MATRIX_MODE_BASIC:
        return basicPasses(page, e);
    default:
        return false;
    }
}
