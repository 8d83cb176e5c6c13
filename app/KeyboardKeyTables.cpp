// The key tables of the pages on which the controller handles keys itself, and the base bodies of
// the virtual key operations. A row names a plain handler or a virtual slot; the member pointer of a
// virtual slot calls the edition's override.
#include "app/Keyboard.h"

#include "app/KeyEvent.h"
#include "input/InputEvent.h"
#include "input/KeyCode.h"
#include "ui/DisplayCodes.h"

namespace {

// Codes 11, 90 and 92 have no row on the control page: Enter does nothing there and Back acts
// only through its long press.
const KeyTableRow kControlPage[] = {
    {KEYCODE_DIGIT_0, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_1, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_2, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_3, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_4, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_5, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_6, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_7, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_8, &Keyboard::onDigitKey},
    {KEYCODE_DIGIT_9, &Keyboard::onDigitKey},
    {KEYCODE_JOY_UP, &Keyboard::onJoyUp},
    {KEYCODE_JOY_DOWN, &Keyboard::onJoyDown},
    {KEYCODE_JOY_LEFT, &Keyboard::onJoyLeft},
    {KEYCODE_JOY_RIGHT, &Keyboard::onJoyRight},
    {KEYCODE_JOY_UP_LEFT, &Keyboard::onJoyUpLeft},
    {KEYCODE_JOY_UP_RIGHT, &Keyboard::onJoyUpRight},
    {KEYCODE_JOY_DOWN_LEFT, &Keyboard::onJoyDownLeft},
    {KEYCODE_JOY_DOWN_RIGHT, &Keyboard::onJoyDownRight},
    {KEYCODE_JOY_CENTER, &Keyboard::onJoyCenter},
    {KEYCODE_PT_SPEED_GRADE_UP, &Keyboard::onPtSpeedGradeUp},
    {KEYCODE_PT_SPEED_GRADE_DOWN, &Keyboard::onPtSpeedGradeDown},
    {KEYCODE_ZOOM_SPEED_UP, &Keyboard::onZoomSpeedUp},
    {KEYCODE_ZOOM_SPEED_DOWN, &Keyboard::onZoomSpeedDown},
    {KEYCODE_SPEED_ITEM_UP, &Keyboard::onSpeedItemUp},
    {KEYCODE_SPEED_ITEM_DOWN, &Keyboard::onSpeedItemDown},
    {KEYCODE_TELE, &Keyboard::onTele},
    {KEYCODE_WIDE, &Keyboard::onWide},
    {KEYCODE_ZOOM_STOP, &Keyboard::onZoomStop},
    {KEYCODE_HOME, &Keyboard::onHome},
    {KEYCODE_SET_PRESET, &Keyboard::onSetPresetKey},
    {KEYCODE_GOTO_PRESET, &Keyboard::onGotoPresetKey},
    {KEYCODE_DELETE_PRESET, &Keyboard::onDeletePresetKey},
    {KEYCODE_34, &Keyboard::onKey34},
    {KEYCODE_35, &Keyboard::onKey35},
    {KEYCODE_36, &Keyboard::onKey36},
    {KEYCODE_37, &Keyboard::onKey37},
    {KEYCODE_38, &Keyboard::onKey38},
    {KEYCODE_39, &Keyboard::onKey39},
    {KEYCODE_AUTO_FOCUS, &Keyboard::onAutoFocus},
    {KEYCODE_MANUAL_FOCUS, &Keyboard::onManualFocus},
    {KEYCODE_ONE_PUSH_AF, &Keyboard::onOnePushAf},
    {KEYCODE_FOCUS_FAR, &Keyboard::onFocusFar},
    {KEYCODE_FOCUS_NEAR, &Keyboard::onFocusNear},
    {KEYCODE_FOCUS_STOP, &Keyboard::onFocusStop},
    {KEYCODE_AE_AUTO, &Keyboard::onAeAuto},
    {KEYCODE_AE_MANUAL, &Keyboard::onAeManual},
    {KEYCODE_AE_SHUTTER_PRIORITY, &Keyboard::onAeShutterPriority},
    {KEYCODE_AE_IRIS_PRIORITY, &Keyboard::onAeIrisPriority},
    {KEYCODE_AE_BRIGHT_PRIORITY, &Keyboard::onAeBrightPriority},
    {KEYCODE_IRIS_OPEN, &Keyboard::onIrisOpen},
    {KEYCODE_IRIS_CLOSE, &Keyboard::onIrisClose},
    {KEYCODE_EXPOSURE_ITEM_UP, &Keyboard::onExposureItemUp},
    {KEYCODE_EXPOSURE_ITEM_DOWN, &Keyboard::onExposureItemDown},
    {KEYCODE_SHUTTER_FAST, &Keyboard::onShutterFast},
    {KEYCODE_SHUTTER_SLOW, &Keyboard::onShutterSlow},
    {KEYCODE_BRIGHT_UP, &Keyboard::onBrightUp},
    {KEYCODE_BRIGHT_DOWN, &Keyboard::onBrightDown},
    {KEYCODE_EXP_COMP_UP, &Keyboard::onExpCompUp},
    {KEYCODE_EXP_COMP_DOWN, &Keyboard::onExpCompDown},
    {KEYCODE_EXP_COMP_ON, &Keyboard::onExpCompOn},
    {KEYCODE_EXP_COMP_OFF, &Keyboard::onExpCompOff},
    {KEYCODE_GAIN_UP, &Keyboard::onGainUp},
    {KEYCODE_GAIN_DOWN, &Keyboard::onGainDown},
    {KEYCODE_WB_AUTO, &Keyboard::onWbAuto},
    {KEYCODE_WB_MANUAL, &Keyboard::onWbManual},
    {KEYCODE_WB_INDOOR, &Keyboard::onWbIndoor},
    {KEYCODE_WB_OUTDOOR, &Keyboard::onWbOutdoor},
    {KEYCODE_WB_ONE_PUSH, &Keyboard::onWbOnePush},
    {KEYCODE_WB_ONE_PUSH_TRIGGER, &Keyboard::onWbOnePushTrigger},
    {KEYCODE_B_GAIN_UP, &Keyboard::onBGainUp},
    {KEYCODE_B_GAIN_DOWN, &Keyboard::onBGainDown},
    {KEYCODE_R_GAIN_UP, &Keyboard::onRGainUp},
    {KEYCODE_R_GAIN_DOWN, &Keyboard::onRGainDown},
    {KEYCODE_COLOR_GAIN_UP, &Keyboard::onColorGainUp},
    {KEYCODE_COLOR_GAIN_DOWN, &Keyboard::onColorGainDown},
    {KEYCODE_CAM_MENU_ON, &Keyboard::onCamMenuOn},
    {KEYCODE_CAM_MENU_OFF, &Keyboard::onCamMenuOff},
    {KEYCODE_CAM_MENU, &Keyboard::onCamMenu},
    {KEYCODE_CAM_MENU_ENTER, &Keyboard::onCamMenuEnter},
    {KEYCODE_CAM_MENU_BACK, &Keyboard::onCamMenuBack},
    {KEYCODE_CAM_ID, &Keyboard::onCamIdKey},
    {KEYCODE_CAM_1, &Keyboard::onCameraKey},
    {KEYCODE_CAM_2, &Keyboard::onCameraKey},
    {KEYCODE_CAM_3, &Keyboard::onCameraKey},
    {KEYCODE_CAM_4, &Keyboard::onCameraKey},
    {KEYCODE_CAM_5, &Keyboard::onCameraKey},
    {KEYCODE_CAM_6, &Keyboard::onCameraKey},
    {KEYCODE_CAM_7, &Keyboard::onCameraKey},
    {KEYCODE_JOY_BUTTON, &Keyboard::toggleActiveInterface},
    {KEYCODE_SETUP, &Keyboard::onSetupKey},
    {KEYCODE_DEVICE_LIST, &Keyboard::onDeviceListKey},
    {KEYCODE_95, &Keyboard::onKey95},
    {KEYCODE_WB_MODE, &Keyboard::onWbModeKey},
    {KEYCODE_AE_MODE, &Keyboard::onAeModeKey},
    {KEYCODE_BACKLIGHT, &Keyboard::onBacklightKey},
    {KEYCODE_AF_LOCK, &Keyboard::onAfLockKey},
    {KEYCODE_BACKLIGHT_ON, &Keyboard::onBacklightOn},
    {KEYCODE_BACKLIGHT_OFF, &Keyboard::onBacklightOff},
    {KEYCODE_COLOR_GAIN_SELECT, &Keyboard::onColorGainSelect},
    {KEYCODE_SPEED_SELECT, &Keyboard::onSpeedSelect},
    {KEYCODE_EXPOSURE_SELECT, &Keyboard::onExposureSelect},
    {KEYCODE_FOCUS_MODE, &Keyboard::onFocusModeKey},
    {KEYCODE_106, &Keyboard::onKey106},
    {KEYCODE_107, &Keyboard::onKey107},
    {KEYCODE_108, &Keyboard::onKey108},
    {KEYCODE_VISCA_ADDRESS_SET, &Keyboard::onViscaAddressKey},
    {KEYCODE_110, &Keyboard::onKey110},
};
// The reserved page is never shown in this edition; its table stays for the page's number.
const KeyTableRow kReservedPage[] = {
    {KEYCODE_JOY_UP, &Keyboard::onJoyUp},
    {KEYCODE_JOY_DOWN, &Keyboard::onJoyDown},
    {KEYCODE_JOY_LEFT, &Keyboard::onJoyLeft},
    {KEYCODE_JOY_RIGHT, &Keyboard::onJoyRight},
    {KEYCODE_JOY_CENTER, &Keyboard::onJoyCenter},
    {KEYCODE_CAM_ID, &Keyboard::onCamIdKey},
    {KEYCODE_CAM_1, &Keyboard::onCameraKey},
    {KEYCODE_CAM_2, &Keyboard::onCameraKey},
    {KEYCODE_CAM_3, &Keyboard::onCameraKey},
    {KEYCODE_CAM_4, &Keyboard::onCameraKey},
    {KEYCODE_CAM_5, &Keyboard::onCameraKey},
    {KEYCODE_CAM_6, &Keyboard::onCameraKey},
    {KEYCODE_CAM_7, &Keyboard::onCameraKey},
    {KEYCODE_ENTER, &Keyboard::onEnterKey},
    {KEYCODE_JOY_BUTTON, &Keyboard::toggleActiveInterface},
    {KEYCODE_BACK, &Keyboard::onBackKey},
    {KEYCODE_SETUP, &Keyboard::onSetupKey},
    {KEYCODE_DEVICE_LIST, &Keyboard::onDeviceListKey},
    {KEYCODE_95, &Keyboard::onKey95},
    {KEYCODE_108, &Keyboard::onKey108},
};

// keyTableOf reports the constant, not the array's size, so the two must agree. A constant too
// large would let the searches read past the array; one too small would hide the last rows. A new
// row therefore needs the constant raised with it. Duplicate key codes are not caught here: the
// searches stop at the first match, so a second row for a key would never run.
static_assert(sizeof(kControlPage) / sizeof(kControlPage[0]) == KEY_TABLE_CONTROL_ROWS, "control-page table");
// The same tie for the reserved page, whose table has 20 rows.
static_assert(sizeof(kReservedPage) / sizeof(kReservedPage[0]) == KEY_TABLE_RESERVED_ROWS, "reserved-page table");

} // namespace

// Gives the row array of a page and its length. Only the control page and the reserved page have
// one; any other page gives a null table and a count of 0. The arrays are constant and live as
// long as the program, so callers may keep the pointer and must not free it. dispatchKey,
// runModeKey and findKeyRow all search through this method.
const KeyTableRow *Keyboard::keyTableOf(int page, int *count)
{
    // Starts at 0 so that count is written for a page without a table too, and a caller's loop
    // then does not run.
    int rows = 0;
    const KeyTableRow *table = nullptr;
    if (page == MENU_PAGE_CONTROL) {
        table = kControlPage;
        rows = KEY_TABLE_CONTROL_ROWS;
    } else if (page == MENU_PAGE_RESERVED_1) {
        table = kReservedPage;
        rows = KEY_TABLE_RESERVED_ROWS;
    }
    // count may be null for a caller that wants only the table.
    if (count != nullptr) {
        *count = rows;
    }
    return table;
}

// Searches as dispatchKey does but returns the row without running its handler. KEYCODE_ENTER
// gives the onEnterKey row on the reserved page and null on the control page, which has no row for
// it.
const KeyTableRow *Keyboard::findKeyRow(int page, int keyCode)
{
    int count = 0;
    const KeyTableRow *table = keyTableOf(page, &count);
    // For a page without a table the pointer is null, but count is 0, so it is not read.
    for (int i = 0; i < count; i++) {
        if (table[i].keyCode == keyCode) {
            return &table[i];
        }
    }
    return nullptr;
}

// Per-kind hooks: nothing in this edition consults them.
void Keyboard::onKeyPressEvent(const InputEvent *) {}
// dispatchByKind calls this for a key event in any state other than KEY_STATE_PRESSED.
void Keyboard::onKeyReleaseEvent(const InputEvent *) {}
// Unlike the key and knob press kinds, joystick events are not split by state: an override gets
// them all here and has to look at keyState itself.
void Keyboard::onJoystickEvent(const InputEvent *) {}
void Keyboard::onJoystickZoomEvent(const InputEvent *) {}
void Keyboard::onJoystickButtonPressEvent(const InputEvent *) {}
void Keyboard::onJoystickButtonReleaseEvent(const InputEvent *) {}
void Keyboard::onKnobRotateEvent(const InputEvent *) {}
void Keyboard::onKnobPressEvent(const InputEvent *) {}
void Keyboard::onZoomSpeedEvent(const InputEvent *) {}
void Keyboard::onZoomEvent(const InputEvent *) {}
void Keyboard::onFocusEvent(const InputEvent *) {}
// The one per-kind hook with a body. It asks for the status to be cleared, as the knob selectors
// do on their own release; an override that does not call it loses that.
void Keyboard::onKnobReleaseEvent(const InputEvent *)
{
    clearStatusLater();
}
// The row of this key still matches, so dispatchKey returns 0 although nothing happens. The item
// stored by onSpeedSelect has no effect through this base body.
void Keyboard::onSpeedItemUp(const InputEvent *) {}
void Keyboard::onSpeedItemDown(const InputEvent *) {}
void Keyboard::onKey34(const InputEvent *) {}
void Keyboard::onKey35(const InputEvent *) {}
void Keyboard::onKey36(const InputEvent *) {}
// Also called without an event before a connection while a pattern recording is marked.
void Keyboard::onKey37(const InputEvent *) {}
void Keyboard::onKey38(const InputEvent *) {}
void Keyboard::onKey39(const InputEvent *) {}
// Seven keys, KEYCODE_CAM_1 to KEYCODE_CAM_7, share this slot, so an override has to tell them
// apart by event->keyCode.
void Keyboard::onCameraKey(const InputEvent *) {}
// An override must accept a null event: the long press of the joystick button calls this with
// nullptr, while a table row would pass the real event.
void Keyboard::toggleActiveInterface(const InputEvent *) {}
// Both tables name this slot, so an override acts on the control page and on the reserved page.
void Keyboard::onKey95(const InputEvent *) {}
void Keyboard::onKey106(const InputEvent *) {}
void Keyboard::onKey107(const InputEvent *) {}

// The request carries no data, and its code is not among those that empty the display's queues
// first, so texts already waiting there are kept. The call runs on the thread that dispatched the
// key and can hold it while refreshUi waits for the display; if none comes, the request is
// dropped.
void Keyboard::onKey108(const InputEvent *event)
{
    // The row matches by key code alone, so the release arrives here as well; without this test
    // one stroke could queue the request twice.
    if (isKeyPress(event)) {
        refreshUi(REFRESH_UI_EVENT_93, nullptr, 0);
    }
}

// Named only by the control page's table, as is onKey110 below, so neither is reached from the
// reserved page.
void Keyboard::onViscaAddressKey(const InputEvent *) {}
void Keyboard::onKey110(const InputEvent *) {}
