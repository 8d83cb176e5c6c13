// Control-page key handlers of the controller: the shared press pattern, the joystick, zoom and
// focus keys, the camera menu and the page keys. Each runs on MAIN_INPUT_EV, one event at a time,
// without the component lock; camera commands leave only through the command gate.
#include "app/Keyboard.h"

#include <cstring>

#include "app/JoystickDirection.h"
#include "app/JoystickSpeed.h"
#include "app/KeyEvent.h"
#include "status/SysStatus.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "common/Utils.h"
#include "input/InputEvent.h"
#include "input/KeyCode.h"
#include "ui/DisplayCodes.h"

namespace {

// The camera-menu move and its prompt of each straight direction.
struct MenuMove {
    int keyCode;
    int cmd;
    RefreshCode prompt;
};

// Only the four straight directions have a row, because diagonals go to moveJoystick without
// passing through onJoyDirection. A key code without a row sends no menu command and shows no
// prompt.
const MenuMove kMenuMoves[] = {
    {KEYCODE_JOY_UP, CTRL_MENU_UP, REFRESH_CAM_MENU_UP},
    {KEYCODE_JOY_DOWN, CTRL_MENU_DOWN, REFRESH_CAM_MENU_DOWN},
    {KEYCODE_JOY_LEFT, CTRL_MENU_LEFT, REFRESH_CAM_MENU_LEFT},
    {KEYCODE_JOY_RIGHT, CTRL_MENU_RIGHT, REFRESH_CAM_MENU_RIGHT},
};

// The status text of a move command: the straight ones share their numbers with their texts; the
// diagonals name the horizontal part first.
RefreshCode movePromptOf(int cmd)
{
    // The default case stands for down-right, so any command not listed here also gets that text.
    // A new move command needs its own case.
    switch (cmd) {
    case CTRL_PTZ_UP:
        return REFRESH_UP;
    case CTRL_PTZ_DOWN:
        return REFRESH_DOWN;
    case CTRL_PTZ_LEFT:
        return REFRESH_LEFT;
    case CTRL_PTZ_RIGHT:
        return REFRESH_RIGHT;
    case CTRL_PTZ_UP_LEFT:
        return REFRESH_LEFT_UP;
    case CTRL_PTZ_UP_RIGHT:
        return REFRESH_RIGHT_UP;
    case CTRL_PTZ_DOWN_LEFT:
        return REFRESH_LEFT_DOWN;
    default:
        return REFRESH_RIGHT_DOWN;
    }
}

} // namespace

// The event supplies only how the text is shown, derived from its kind. A null event gives type 0.
PromptType Keyboard::getPromptType(const InputEvent *event)
{
    return static_cast<PromptType>(event != nullptr ? promptTypeOfKind(event->kind) : 0);
}

void Keyboard::promptFor(const InputEvent *event, RefreshCode code)
{
    setPromptMsg(code, getPromptType(event), nullptr, 0);
}

// Takes no event because the prompt type is fixed: the clearing is the same whichever key or knob
// ended the action.
void Keyboard::clearStatusLater()
{
    setPromptMsg(REFRESH_CLEAR_STATUS, PROMPT_CLEAR_LATER, nullptr, 0);
}

// Routes by command number, so each test relies on the CtrlCmd values between its two bounds
// staying contiguous and belonging to one group. A command added inside a range is sent through
// that range's gate without any change here.
int Keyboard::sendCameraCommand(int cmd, CtrlParam *param)
{
    if (cmd >= CTRL_PTZ_UP && cmd <= CTRL_PTZ_STOP_PATTERN) {
        return ptzCtrl(cmd, param, true);
    }
    if (cmd >= CTRL_IMAGE_FOCUS_AUTO && cmd <= CTRL_IMAGE_INQ_CAMERA_BLOCK) {
        return imageCtrl(cmd, param, true);
    }
    // Menu commands carry no CtrlParam: whatever the caller passed in param is dropped and 0 goes
    // out instead.
    if (cmd >= CTRL_MENU_INQ_STATE && cmd <= CTRL_MENU_RIGHT) {
        return menuCtrl(cmd, 0, true);
    }
    return otherCtrl(cmd, param, true);
}

// The command goes out with a null param, so this pattern suits only commands that need no speed.
// The prompt is set first and the result of the send is ignored, so the text appears even when the
// command fails. A release sends nothing to the camera.
void Keyboard::pressPattern(const InputEvent *event, int acts, RefreshCode prompt, int cmd)
{
    // A plain key press counts whatever acts holds; the flags only add knob events. With
    // KEY_ACTS_ON_PUSH, for example, a key press or a knob push sends the command, while a knob
    // turn is neither press nor release and is ignored.
    bool press = isKeyPress(event) || ((acts & KEY_ACTS_ON_TURN) != 0 && isKnobTurn(event)) ||
                 ((acts & KEY_ACTS_ON_PUSH) != 0 && isKnobPush(event));
    bool release = isKeyRelease(event) || ((acts & KEY_ACTS_ON_PUSH) != 0 && isKnobRelease(event));
    if (press) {
        promptFor(event, prompt);
        sendCameraCommand(cmd, nullptr);
    } else if (release) {
        clearStatusLater();
    }
}

// Returns without touching param when something is missing, so callers zero it beforehand.
void Keyboard::computeSpeeds(const InputEvent *event, CtrlParam *param)
{
    if (event == nullptr || param == nullptr || mStatus == nullptr) {
        return;
    }
    // One copy of the current camera, so the limits and the protocol belong to the same record even
    // when a connection replaces it meanwhile.
    DeviceInfo device;
    mStatus->getCurrentDevice(&device);
    int family = speedFamilyOf(mStatus->getActiveInterface(), device.networkProtocol, device.analogProtocol);
    // The first three limits come from the copied camera record; the focus grade is a keyboard
    // setting read separately from the status.
    SpeedLimits limits = {device.panSpeed, device.tiltSpeed, device.zoomSpeed, mStatus->getFocusSpeedGrade()};
    computeSpeedsFor(event->keyCode, event->kind, event->value, family, limits, param);
}

void Keyboard::onDigitKey(const InputEvent *) {}

void Keyboard::onJoyDirection(const InputEvent *event)
{
    if (!isJoystickEvent(event) || mStatus == nullptr) {
        return;
    }
    int page = mStatus->getPage();
    // Tested before the camera menu, so on this page a straight deflection goes to the display
    // even while the menu flag is on.
    if (page == MENU_PAGE_RESERVED_1) {
        forwardKeyToDisplay(event);
        return;
    }
    if (page != MENU_PAGE_CONTROL) {
        return;
    }
    if (mStatus->isCamMenuOn()) {
        // One menu step per deflection: the input loop remembers the last direction after each
        // joystick event, and the centre re-arms it.
        if (mStatus->getLastDirectionKey() == event->keyCode) {
            return;
        }
        // With UP as the last direction, further UP events have already returned above, while LEFT
        // differs and makes one left step even if the stick never passed the centre.
        for (const MenuMove &move : kMenuMoves) {
            if (move.keyCode == event->keyCode) {
                promptFor(event, move.prompt);
                menuCtrl(move.cmd, 0, true);
            }
        }
        // Leaves before moveJoystick, so the camera does not pan or tilt while the stick steers
        // its menu.
        return;
    }
    moveJoystick(event);
}

// Reads mStatus unchecked: both callers test it first, and a new caller must do the same.
void Keyboard::moveJoystick(const InputEvent *event)
{
    // Filled by position, so the order must match the fields of JoystickSwitches: disable pan,
    // disable tilt, invert pan, invert tilt.
    JoystickSwitches switches = {mStatus->getDisablePan(), mStatus->getDisableTilt(), mStatus->getInvertPan(),
                                 mStatus->getInvertTilt()};
    JoystickMove move = resolveJoystickMove(event->keyCode, switches);
    if (move.outcome == JOYSTICK_PAN_DISABLED) {
        promptFor(event, REFRESH_PAN_IS_DISABLED);
        return;
    }
    if (move.outcome == JOYSTICK_TILT_DISABLED) {
        promptFor(event, REFRESH_TILT_IS_DISABLED);
        return;
    }
    if (move.outcome != JOYSTICK_SEND) {
        return;
    }
    CtrlParam param;
    // Needed because computeSpeeds may return without writing, which would leave indeterminate
    // values in the command.
    memset(&param, 0, sizeof(param));
    computeSpeeds(event, &param);
    // The text is chosen from the resolved command rather than from the key, so it names the
    // direction actually sent. The speeds above are computed from the event's own key code.
    promptFor(event, movePromptOf(move.cmd));
    ptzCtrl(move.cmd, &param, true);
}

void Keyboard::onJoyUp(const InputEvent *event) { onJoyDirection(event); }
void Keyboard::onJoyDown(const InputEvent *event) { onJoyDirection(event); }
void Keyboard::onJoyLeft(const InputEvent *event) { onJoyDirection(event); }
void Keyboard::onJoyRight(const InputEvent *event) { onJoyDirection(event); }

// Diagonals look neither at the page nor at the camera menu.
void Keyboard::onJoyDiagonal(const InputEvent *event)
{
    if (!isJoystickEvent(event) || mStatus == nullptr) {
        return;
    }
    moveJoystick(event);
}

void Keyboard::onJoyUpLeft(const InputEvent *event) { onJoyDiagonal(event); }
void Keyboard::onJoyUpRight(const InputEvent *event) { onJoyDiagonal(event); }
void Keyboard::onJoyDownLeft(const InputEvent *event) { onJoyDiagonal(event); }
void Keyboard::onJoyDownRight(const InputEvent *event) { onJoyDiagonal(event); }

void Keyboard::onJoyCenter(const InputEvent *event)
{
    if (!isJoystickEvent(event) || mStatus == nullptr) {
        return;
    }
    if (mStatus->getPage() == MENU_PAGE_RESERVED_1) {
        forwardKeyToDisplay(event);
        return;
    }
    // Sent whatever the disable switches and the camera menu say: a move must always end.
    clearStatusLater();
    ptzCtrl(CTRL_PTZ_STOP, nullptr, true);
}

void Keyboard::onZoomKey(const InputEvent *event, bool tele)
{
    if (mStatus == nullptr) {
        return;
    }
    // Handled before the disable switches, so a zoom that began before a switch was set still ends
    // when the key is released.
    if (isKeyRelease(event)) {
        onZoomStop(event);
        return;
    }
    bool joystickZoom = isJoystickZoomEvent(event);
    bool knobZoom = isZoomEvent(event) || isZoomSpeedEvent(event);
    if (!isKeyPress(event) && !joystickZoom && !knobZoom) {
        return;
    }
    // Each switch blocks only its own source. A key press that is neither a joystick nor a knob
    // event passes both tests and still zooms.
    if (joystickZoom && mStatus->getDisablejoystickZoom() == 1) {
        promptFor(event, REFRESH_JOYSTICK_ZOOM_IS_DISABLED);
        return;
    }
    if (knobZoom && mStatus->getDisableknobZoom() == 1) {
        promptFor(event, REFRESH_KNOB_ZOOM_IS_DISABLED);
        return;
    }
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    computeSpeeds(event, &param);
    promptFor(event, tele ? REFRESH_TELE : REFRESH_WIDE);
    ptzCtrl(tele ? CTRL_PTZ_ZOOM_TELE_SPEED : CTRL_PTZ_ZOOM_WIDE_SPEED, &param, true);
}

void Keyboard::onTele(const InputEvent *event) { onZoomKey(event, true); }
void Keyboard::onWide(const InputEvent *event) { onZoomKey(event, false); }

void Keyboard::onZoomStop(const InputEvent *event)
{
    // Never refused: the zoom disable switches stop new zooms, not the end of one.
    if (isKeyRelease(event) || isJoystickZoomEvent(event) || isZoomEvent(event) || isZoomSpeedEvent(event)) {
        clearStatusLater();
        ptzCtrl(CTRL_PTZ_ZOOM_STOP, nullptr, true);
    }
}

void Keyboard::onHome(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_HOME, CTRL_PTZ_HOME);
}

// Only asks the display to react; no camera command leaves from here, and the release is ignored.
// The other two preset keys work the same way.
void Keyboard::onSetPresetKey(const InputEvent *event)
{
    if (isKeyPress(event)) {
        refreshUi(REFRESH_SET_PRESET, nullptr, 0);
    }
}

void Keyboard::onGotoPresetKey(const InputEvent *event)
{
    if (isKeyPress(event)) {
        refreshUi(REFRESH_GOTO_PRESET, nullptr, 0);
    }
}

void Keyboard::onDeletePresetKey(const InputEvent *event)
{
    if (isKeyPress(event)) {
        refreshUi(REFRESH_DELETE_PRESET, nullptr, 0);
    }
}

// Works from a key or a pushed knob. CTRL_IMAGE_FOCUS_AUTO is the lower bound of the image range
// in sendCameraCommand, so it leaves through imageCtrl.
void Keyboard::onAutoFocus(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PUSH, REFRESH_AUTO_FOCUS, CTRL_IMAGE_FOCUS_AUTO);
}

void Keyboard::onManualFocus(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PUSH, REFRESH_MANUAL_FOCUS, CTRL_IMAGE_FOCUS_MANUAL);
}

void Keyboard::onOnePushAf(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_ONE_PUSH_AUTO_FOCUS, CTRL_IMAGE_FOCUS_ONE_PUSH);
}

// A key press starts a movement that lasts until its release reaches onFocusStop; a knob turn
// starts and stops the movement within this one call.
void Keyboard::onFocusKey(const InputEvent *event, bool far)
{
    if (mStatus == nullptr) {
        return;
    }
    if (isKeyRelease(event)) {
        onFocusStop(event);
        return;
    }
    bool turn = isKnobTurn(event);
    if (!isKeyPress(event) && !turn) {
        return;
    }
    // Checked after the release branch, so disabling focus refuses new movements but still lets a
    // running one be stopped.
    if (mStatus->getDisableFocus() == 1) {
        promptFor(event, REFRESH_FOCUS_IS_DISABLED);
        return;
    }
    promptFor(event, far ? REFRESH_FAR : REFRESH_NEAR);
    imageCtrl(far ? CTRL_IMAGE_MANUAL_FOCUS_FAR : CTRL_IMAGE_MANUAL_FOCUS_NEAR, nullptr, true);
    if (turn) {
        // A knob step is a short focus movement: the knob sends no release.
        msleep(20);
        // A far turn thus sends FAR, waits 20 ms and sends STOP. The wait blocks the input thread,
        // so a longer one would delay every key event behind it.
        imageCtrl(CTRL_IMAGE_FOCUS_STOP, nullptr, true);
    }
}

void Keyboard::onFocusFar(const InputEvent *event) { onFocusKey(event, true); }
void Keyboard::onFocusNear(const InputEvent *event) { onFocusKey(event, false); }

// Clears the status with the event's own prompt type, unlike clearStatusLater, which uses a fixed
// one.
void Keyboard::onFocusStop(const InputEvent *event)
{
    if (isKnobTurn(event) || isKeyRelease(event)) {
        promptFor(event, REFRESH_CLEAR_STATUS);
        imageCtrl(CTRL_IMAGE_FOCUS_STOP, nullptr, true);
    }
}

// Expects a non-null mStatus, which its three callers check.
void Keyboard::setCamMenu(const InputEvent *event, bool on)
{
    if (isKeyPress(event)) {
        // The flag follows the key whatever the camera answers: the joystick then steers the menu.
        mStatus->setCamMenuOn(on);
        promptFor(event, on ? REFRESH_CAM_MENU_ON : REFRESH_CAM_MENU_OFF);
        menuCtrl(on ? CTRL_MENU_ON : CTRL_MENU_OFF, 0, true);
    } else if (isKeyRelease(event)) {
        clearStatusLater();
    }
}

void Keyboard::onCamMenuOn(const InputEvent *event)
{
    if (mStatus != nullptr) {
        setCamMenu(event, true);
    }
}

void Keyboard::onCamMenuOff(const InputEvent *event)
{
    if (mStatus != nullptr) {
        setCamMenu(event, false);
    }
}

void Keyboard::onCamMenu(const InputEvent *event)
{
    if (mStatus != nullptr) {
        // The opposite state is worked out for the release too, but setCamMenu uses it only on a
        // press. Starting from off, the press passes true and turns the menu on; the release
        // passes false and merely clears the status.
        setCamMenu(event, !mStatus->isCamMenuOn());
    }
}

void Keyboard::onCamMenuEnter(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_CAM_MENU_ENTER, CTRL_MENU_ENTER);
}

void Keyboard::onCamMenuBack(const InputEvent *event)
{
    pressPattern(event, KEY_ACTS_ON_PRESS, REFRESH_CAM_MENU_BACK, CTRL_MENU_BACK);
}

void Keyboard::onCamIdKey(const InputEvent *event)
{
    if (isKeyPress(event)) {
        refreshUi(REFRESH_CAM_ID, nullptr, 0);
    }
}

void Keyboard::onSetupKey(const InputEvent *event)
{
    if (isKeyPress(event)) {
        refreshUi(REFRESH_SHOW_SETTINGS, nullptr, 0);
    }
}

void Keyboard::onDeviceListKey(const InputEvent *event)
{
    if (isKeyPress(event)) {
        // Loaded before the refresh, so the list is renewed by the time the display is asked to
        // show it.
        loadDeviceList();
        refreshUi(REFRESH_SHOW_DEVICE_LIST, nullptr, 0);
    }
}

void Keyboard::onEnterKey(const InputEvent *event)
{
    if (isKeyPress(event) && mStatus != nullptr && mStatus->getPage() == MENU_PAGE_RESERVED_1) {
        forwardKeyToDisplay(event);
    }
}

// Unlike Enter, this key is not forwarded: on the same page it becomes a request to reload the
// device list.
void Keyboard::onBackKey(const InputEvent *event)
{
    if (isKeyPress(event) && mStatus != nullptr && mStatus->getPage() == MENU_PAGE_RESERVED_1) {
        refreshUi(REFRESH_DEVICE_LIST_RELOAD, nullptr, 0);
    }
}

// Steps NORMAL to MATRIX to BASIC and back to NORMAL; any other stored mode is left unchanged. The
// matrix key is reset to 0 on entering and on leaving MATRIX.
void Keyboard::cycleMatrixMode()
{
    if (mStatus == nullptr) {
        return;
    }
    switch (mStatus->getMatrixMode()) {
    case MATRIX_MODE_NORMAL:
        mStatus->setMatrixMode(MATRIX_MODE_MATRIX);
        setPromptMsg(REFRESH_MATRIX, PROMPT_SHOW_ALWAYS, nullptr, 0);
        mStatus->setMatrixKey(0);
        break;
    case MATRIX_MODE_MATRIX:
        mStatus->setMatrixMode(MATRIX_MODE_BASIC);
        setPromptMsg(REFRESH_BASIC, PROMPT_SHOW_ALWAYS, nullptr, 0);
        mStatus->setMatrixKey(0);
        // Matrix keys may have left another camera connected: back to the one the operator chose.
        reconnectCurrentDevice();
        break;
    case MATRIX_MODE_BASIC:
        mStatus->setMatrixMode(MATRIX_MODE_NORMAL);
        setPromptMsg(REFRESH_NORMAL, PROMPT_SHOW_ALWAYS, nullptr, 0);
        break;
    default:
        break;
    }
}
