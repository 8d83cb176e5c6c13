// VISCA camera control; see ProtocolFactoryVisca.h.
#include "camera/ProtocolFactoryVisca.h"

#include <cstring>

#include "camera/visca/ViscaClient.h"
#include "camera/visca/ViscaCommands.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/SerialPortLock.h"
#include "common/Utils.h"
#include "store/DeviceInfo.h"

namespace {

// All these pauses run while the command still holds its locks, so they also delay the next
// command on the same camera.
const int kStepPauseMs = 20;   // between the two steps of a two-step command
const int kFocusPauseMs = 40;  // after a manual-focus move
const int kDialect = 2;        // the camera family of every dialect builder but the menu mode
const int kMenuModeDialect = 0;

// One row of an answer table: the byte the camera replies with and the INQ_ code reported for it.
struct InquiryMap {
    uint8_t answer;
    int result;
};

// The same byte means different things per inquiry: 0x02 is auto focus here, outdoor in kWbModes
// and on in kBacklight. Each inquiry must therefore use its own table.
const InquiryMap kFocusModes[] = {{0x02, INQ_FOCUS_AUTO}, {0x03, INQ_FOCUS_MANUAL}, {0x10, INQ_FOCUS_MODE_10}};
const InquiryMap kAeModes[] = {{0x00, INQ_AE_AUTO},          {0x03, INQ_AE_MANUAL},          {0x0A, INQ_AE_SHUTTER_PRIORITY},
                               {0x0B, INQ_AE_IRIS_PRIORITY}, {0x0C, INQ_AE_MODE_0C},         {0x0D, INQ_AE_BRIGHT},
                               {0x1A, INQ_AE_MODE_1A},       {0x1B, INQ_AE_MODE_1B},         {0x1C, INQ_AE_MODE_1C}};
const InquiryMap kWbModes[] = {{0x00, INQ_WB_AUTO},     {0x01, INQ_WB_INDOOR}, {0x02, INQ_WB_OUTDOOR},
                               {0x03, INQ_WB_ONE_PUSH}, {0x04, INQ_WB_ATW},    {0x05, INQ_WB_MANUAL}};
const InquiryMap kBacklight[] = {{0x02, INQ_BACKLIGHT_ON}, {0x03, INQ_BACKLIGHT_OFF}};
const InquiryMap kMenuStates[] = {{0x02, INQ_MENU_ON}, {0x03, INQ_MENU_OFF}};

// Linear search; the array size is deduced, so a row can be added without touching a count. An
// unlisted byte gives INQ_RESULT_UNKNOWN. That includes 0xFF, the value callers preset before
// asking, so no table may use it as a real answer.
template <size_t N> int lookup(const InquiryMap (&map)[N], uint8_t answer)
{
    for (const InquiryMap &m : map) {
        if (m.answer == answer) {
            return m.result;
        }
    }
    return INQ_RESULT_UNKNOWN;
}

// A speed of the block as the integer the camera gets. Clamped as a float first (converting a NaN or
// an out-of-range float is undefined); above the limit the caller's field itself becomes the limit.
int speedOf(float *field, float limit)
{
    float speed = clampCtrlFloat(*field, limit);
    // Only a value above the limit is written back. With a limit of 7, 9.5 sends 7 and leaves 7 in
    // the field, while 3.9 sends 3 and leaves 3.9. A NaN compares false, so the field keeps it
    // although the clamped copy is sent.
    if (*field > limit) {
        *field = limit;
    }
    return static_cast<int>(speed);
}

// Chooses the transport. The constructor uses the result to decide between the serial fields and
// the port and host fields.
int commTypeOf(int protocol)
{
    switch (protocol) {
    case PROTOCOL_VISCA:
        return VISCA_COMM_UART;
    case PROTOCOL_VISCA_UDP:
        return VISCA_COMM_UDP;
    case PROTOCOL_VISCA_TCP:
        return VISCA_COMM_TCP;
    case PROTOCOL_SONY_VISCA_UDP:
        return VISCA_COMM_SONY_UDP;
    case PROTOCOL_VISCA_WEBSOCKET:
        return VISCA_COMM_WEBSOCKET;
    default:
        return 0;
    }
}

// Two steps: the second only when the first succeeded, after the pause; the code is the last call's.
int twoSteps(VISCAClient_t *client, int first, int (*second)(VISCAClient_t *))
{
    // The first command has already been sent by now: callers pass the call itself as the
    // argument, so it runs before this function is entered.
    if (first != VISCA_SUCCESS) {
        return first;
    }
    msleep(kStepPauseMs);
    return second(client);
}

} // namespace

// Translates what the run functions return. VISCA_ERR_MODE comes from exposureGated when the
// exposure mode does not allow the step, so the caller sees "not supported" rather than a failure.
int viscaCtrlResult(int code)
{
    switch (code) {
    case VISCA_SUCCESS:
        return CTRL_RESULT_SUCC;
    case VISCA_ERR_MODE:
        return CTRL_RESULT_NOT_SUPPORT;
    case VISCA_TIMEOUT:
        return CTRL_RESULT_TIMEOUT;
    default:
        return CTRL_RESULT_FAIL;
    }
}

// The client is created here and kept until the destructor; init and deinit neither create nor
// destroy it. A null info returns before any client is made.
ProtocolFactoryVisca::ProtocolFactoryVisca(const ConnectInfo *info, const char *device) : mPortLock(nullptr)
{
    if (info == nullptr) {
        return;
    }
    VISCAClientParam_t param;
    // Zeroed first because only one branch below fills its fields; those of the other transport
    // stay 0.
    memset(&param, 0, sizeof(param));
    param.commType = commTypeOf(info->protocol);
    if (param.commType == VISCA_COMM_UART) {
        copyString(param.device, device != nullptr ? device : PATH_TTY_CAMERA, sizeof(param.device));
        param.baudrate = info->baudrate;
        param.address = info->address;
        // Only a serial camera gets a port lock. For the network transports the pointer stays
        // null, which is how command() knows there is no shared port to guard.
        mPortLock = getSerialPortLock(param.device);
    } else {
        param.port = info->port;
        copyString(param.ip, info->host, sizeof(param.ip));
    }
    mClient.visca = VISCA_creat_client(&param, 0, 0);
    VISCA_set_timeout(mClient.visca, VISCA_REPLY_TIMEOUT);
}

// Destroys the client under mLock, after deinit has taken and released that lock itself; the two
// must not be nested.
ProtocolFactoryVisca::~ProtocolFactoryVisca()
{
    deinit();
    WriteLockGuard guard(&mLock);
    if (mClient.visca != nullptr) {
        VISCA_destroy_client(&mClient.visca);
    }
}

// Only checks that the constructor made a client and forgets the image status of an earlier
// session. Returns 0, or -1 without a client. It sends nothing, so success does not mean that a
// camera answered.
int ProtocolFactoryVisca::init()
{
    deinit();
    {
        WriteLockGuard guard(&mLock);
        if (mClient.visca != nullptr) {
            memset(mImageStatus, 0, sizeof(mImageStatus));
            return 0;
        }
        LOG_ERR("visca = NULL");
    }
    // Called after the scope above has released mLock, because deinit takes it too.
    deinit();
    return -1;
}

int ProtocolFactoryVisca::deinit()
{
    // Taking the lock is the whole effect: the call returns once a running command has finished.
    // The client stays, so init can succeed again afterwards.
    WriteLockGuard guard(&mLock);
    return 0;
}

void ProtocolFactoryVisca::setViscaResponse(uint8_t enable)
{
    // An inquiry switches the same setting on and later restores the saved value. Without the
    // lock, a change made in between would be undone by that restore.
    WriteLockGuard guard(&mLock);
    VISCA_set_wait_reply(mClient.visca, enable);
}

int ProtocolFactoryVisca::getMaxPresetNumber()
{
    return 255;
}

// The common path of the control calls: take mLock, check the client, take the port lock if there
// is one, run fn, translate its code. The run functions rely on this and use mClient.visca without
// locking or checking it again.
template <typename Fn> int ProtocolFactoryVisca::command(Fn fn, int cmd)
{
    CommandLockGuard busy(&mLock, cmd);
    if (!busy.held()) {
        return CTRL_RESULT_FAIL;
    }
    // Checked under the lock, since the destructor clears the client under the same lock.
    if (mClient.visca == nullptr) {
        return CTRL_RESULT_FAIL;
    }
    int code;
    if (mPortLock != nullptr) {
        // Held for the whole of fn, so a two-step command or an inquiry with its reply is not
        // split by another user of the port lock.
        MutexLockGuard port(mPortLock);
        code = fn();
    } else {
        code = fn();
    }
    return viscaCtrlResult(code);
}

int ProtocolFactoryVisca::ptzCtrl(int cmd, CtrlParam *param)
{
    // Capturing by reference is fine because command() runs the lambda before it returns and does
    // not keep it.
    return command([&] { return runPtz(cmd, param); }, cmd);
}

int ProtocolFactoryVisca::imageCtrl(int cmd, CtrlParam *param)
{
    return command([&] { return runImage(cmd, param); }, cmd);
}

int ProtocolFactoryVisca::menuCtrl(int cmd, CtrlParam *param)
{
    // cmd reaches runMenu but not the lock guard, which gets command()'s default instead.
    return command([&] { return runMenu(cmd, param); });
}

// Accepts one command, setting the camera address. The check sits inside the lambda, so even an
// unknown command first has to get the lock.
int ProtocolFactoryVisca::otherCtrl(int cmd, CtrlParam *param)
{
    return command([&] {
        if (cmd != CTRL_OTHER_SET_ADDRESS) {
            LOG_ERR("unknow other cmd");
            return CTRL_ERR_UNKNOWN_CMD;
        }
        return param == nullptr ? -1 : VISCA_set_address(mClient.visca, param->address);
    });
}

// Works in two stages: commands that need no parameters are handled first and accept a null param;
// the rest pass a range check and a null check before the second switch reads the block.
int ProtocolFactoryVisca::runPtz(int cmd, CtrlParam *param)
{
    VISCAClient_t *c = mClient.visca;
    switch (cmd) {
    case CTRL_PTZ_STOP:
        return VISCA_set_pantilt_stop(c, 0, 0);
    case CTRL_PTZ_ZOOM_TELE:
        return VISCA_set_zoom_tele(c);
    case CTRL_PTZ_ZOOM_WIDE:
        return VISCA_set_zoom_wide(c);
    case CTRL_PTZ_ZOOM_STOP: {
        // Sent twice: a stop lost on the way leaves the lens running.
        int code = VISCA_set_zoom_stop(c);
        // After a time-out the second stop is not tried, as it could wait just as long again.
        // After any other failure it is still sent, and its code becomes the answer.
        if (code == VISCA_TIMEOUT) {
            return code;
        }
        msleep(kStepPauseMs);
        return VISCA_set_zoom_stop(c);
    }
    case CTRL_PTZ_HOME:
        return VISCA_set_pantilt_home(c);
    default:
        break;
    }
    // Relies on the numeric order of the CTRL_PTZ_ values. It comes before the null check, so an
    // unsupported command is reported as unknown even when param is null.
    if (cmd < CTRL_PTZ_UP || cmd > CTRL_PTZ_PRESET_SPEED) { // tours and patterns included
        LOG_ERR("unknow ptz cmd");
        return CTRL_ERR_UNKNOWN_CMD;
    }
    if (param == nullptr) {
        return -1;
    }
    switch (cmd) {
    case CTRL_PTZ_UP:
        // The 0 is the speed of the axis that does not move; the diagonals pass both, each clamped
        // to its own limit.
        return VISCA_set_pantilt_up(c, 0, speedOf(&param->tiltSpeed, VISCA_TILT_SPEED_MAX));
    case CTRL_PTZ_DOWN:
        return VISCA_set_pantilt_down(c, 0, speedOf(&param->tiltSpeed, VISCA_TILT_SPEED_MAX));
    case CTRL_PTZ_LEFT:
        return VISCA_set_pantilt_left(c, speedOf(&param->panSpeed, VISCA_PAN_SPEED_MAX), 0);
    case CTRL_PTZ_RIGHT:
        return VISCA_set_pantilt_right(c, speedOf(&param->panSpeed, VISCA_PAN_SPEED_MAX), 0);
    case CTRL_PTZ_UP_LEFT:
        return VISCA_set_pantilt_upleft(c, speedOf(&param->panSpeed, VISCA_PAN_SPEED_MAX),
                                        speedOf(&param->tiltSpeed, VISCA_TILT_SPEED_MAX));
    case CTRL_PTZ_UP_RIGHT:
        return VISCA_set_pantilt_upright(c, speedOf(&param->panSpeed, VISCA_PAN_SPEED_MAX),
                                         speedOf(&param->tiltSpeed, VISCA_TILT_SPEED_MAX));
    case CTRL_PTZ_DOWN_LEFT:
        return VISCA_set_pantilt_downleft(c, speedOf(&param->panSpeed, VISCA_PAN_SPEED_MAX),
                                          speedOf(&param->tiltSpeed, VISCA_TILT_SPEED_MAX));
    case CTRL_PTZ_DOWN_RIGHT:
        return VISCA_set_pantilt_downright(c, speedOf(&param->panSpeed, VISCA_PAN_SPEED_MAX),
                                           speedOf(&param->tiltSpeed, VISCA_TILT_SPEED_MAX));
    case CTRL_PTZ_ZOOM_TELE_SPEED:
        return VISCA_set_zoom_tele_speed(c, speedOf(&param->zoomSpeed, VISCA_ZOOM_SPEED_MAX));
    case CTRL_PTZ_ZOOM_WIDE_SPEED:
        return VISCA_set_zoom_wide_speed(c, speedOf(&param->zoomSpeed, VISCA_ZOOM_SPEED_MAX));
    case CTRL_PTZ_SET_PRESET:
    case CTRL_PTZ_CALL_PRESET:
    case CTRL_PTZ_CLEAR_PRESET:
        // Compared unsigned, so a negative preset is refused too.
        if (static_cast<uint32_t>(param->preset) > VISCA_PRESET_MAX) {
            LOG_ERR("preset %d illegal", param->preset);
            return -1;
        }
        if (cmd == CTRL_PTZ_SET_PRESET) {
            return VISCA_memory_set(c, param->preset);
        }
        // Only recall and clear are left at this point, so whatever is not a recall clears the
        // preset.
        return cmd == CTRL_PTZ_CALL_PRESET ? VISCA_memory_recall(c, param->preset) : VISCA_memory_reset(c, param->preset);
    case CTRL_PTZ_PRESET_SPEED:
        // Recall speeds run 1..24; anything else would go out as a pan-tilt drive speed the camera refuses.
        if (param->presetSpeed < VISCA_PRESET_SPEED_MIN || param->presetSpeed > VISCA_PRESET_SPEED_MAX) {
            LOG_ERR("preset speed %d illegal", param->presetSpeed);
            return -1;
        }
        return VISCA_set_preset_speed(c, param->preset, param->presetSpeed, kDialect);
    default:
        LOG_ERR("unknow ptz cmd");
        return CTRL_ERR_UNKNOWN_CMD;
    }
}

// Dispatches by numeric ranges of the command values. runExposure and runWhiteBalance treat their
// last command as the default case, so a new value placed inside one of those ranges needs its own
// case there. Without one it would switch backlight compensation off or reset the blue gain.
int ProtocolFactoryVisca::runImage(int cmd, CtrlParam *param)
{
    if (cmd >= CTRL_IMAGE_FOCUS_AUTO && cmd <= CTRL_IMAGE_FOCUS_UNLOCK) {
        return runFocus(cmd, param);
    }
    if (cmd >= CTRL_IMAGE_AE_AUTO && cmd <= CTRL_IMAGE_BACKLIGHT_OFF) {
        return runExposure(cmd);
    }
    if (cmd >= CTRL_IMAGE_WB_AUTO && cmd <= CTRL_IMAGE_BGAIN_RESET) {
        return runWhiteBalance(cmd);
    }
    if (cmd >= CTRL_IMAGE_INQ_FOCUS_MODE && cmd <= CTRL_IMAGE_INQ_BACKLIGHT) {
        return runInquiry(cmd, param);
    }
    if (cmd == CTRL_IMAGE_INQ_CAMERA_BLOCK) {
        return cameraBlock(param);
    }
    LOG_ERR("unknow image cmd");
    return CTRL_ERR_UNKNOWN_CMD;
}

// The first switch handles commands without a speed, which accept a null param. What falls through
// is one of the four speed commands.
int ProtocolFactoryVisca::runFocus(int cmd, CtrlParam *param)
{
    VISCAClient_t *c = mClient.visca;
    switch (cmd) {
    case CTRL_IMAGE_FOCUS_AUTO:
        return VISCA_set_focus_auto(c, 0x02);
    case CTRL_IMAGE_FOCUS_MANUAL:
        // 0x02 and 0x03 are the bytes kFocusModes reads back as auto and manual.
        return VISCA_set_focus_auto(c, 0x03);
    case CTRL_IMAGE_FOCUS_ONE_PUSH:
        return VISCA_set_focus_one_push(c, kDialect);
    case CTRL_IMAGE_FOCUS_FAR:
        return VISCA_set_focus_far(c);
    case CTRL_IMAGE_FOCUS_NEAR:
        return VISCA_set_focus_near(c);
    case CTRL_IMAGE_MANUAL_FOCUS_FAR:
    case CTRL_IMAGE_MANUAL_FOCUS_NEAR: {
        // Manual mode first; if the camera does not accept it, the lens is not moved.
        int code = VISCA_set_focus_auto(c, 0x03);
        if (code != VISCA_SUCCESS) {
            return code;
        }
        code = cmd == CTRL_IMAGE_MANUAL_FOCUS_FAR ? VISCA_set_focus_far(c) : VISCA_set_focus_near(c);
        // Waits even when the move failed, and returns the move's code. The locks are still held,
        // so the next command on this camera starts at least 40 ms later.
        msleep(kFocusPauseMs);
        return code;
    }
    case CTRL_IMAGE_FOCUS_STOP:
        return VISCA_set_focus_stop(c);
    case CTRL_IMAGE_FOCUS_LOCK:
        return VISCA_set_focus_lock(c, 0x02);
    case CTRL_IMAGE_FOCUS_UNLOCK:
        return VISCA_set_focus_lock(c, 0x03);
    default:
        break;
    }
    // The speed commands 31, 32, 35 and 36.
    if (param == nullptr) {
        return -1;
    }
    int speed = speedOf(&param->focusSpeed, VISCA_FOCUS_SPEED_MAX);
    // Direction and mode are decided separately: the near command with manual mode gives far =
    // false, sets manual focus, waits 20 ms and then moves near.
    bool far = cmd == CTRL_IMAGE_FOCUS_FAR_SPEED || cmd == CTRL_IMAGE_MANUAL_FOCUS_FAR_SPEED;
    if (cmd == CTRL_IMAGE_MANUAL_FOCUS_FAR_SPEED || cmd == CTRL_IMAGE_MANUAL_FOCUS_NEAR_SPEED) {
        int code = VISCA_set_focus_auto(c, 0x03);
        if (code != VISCA_SUCCESS) {
            return code;
        }
        msleep(kStepPauseMs);
    }
    return far ? VISCA_set_focus_far_speed(c, speed) : VISCA_set_focus_near_speed(c, speed);
}

// Three kinds of command: mode and step commands sent as they are, steps that first ask for the
// exposure mode (exposureGated), and steps that first switch something on (twoSteps).
int ProtocolFactoryVisca::runExposure(int cmd)
{
    VISCAClient_t *c = mClient.visca;
    switch (cmd) {
    case CTRL_IMAGE_AE_AUTO:
        // The mode bytes here are the ones kAeModes translates back in an inquiry.
        return VISCA_set_auto_exp_mode(c, 0x00);
    case CTRL_IMAGE_AE_MANUAL:
        return VISCA_set_auto_exp_mode(c, 0x03);
    case CTRL_IMAGE_AE_BRIGHT:
        return VISCA_set_auto_exp_mode(c, 0x0D);
    case CTRL_IMAGE_AE_SHUTTER_PRIORITY:
        return VISCA_set_auto_exp_mode(c, 0x0A);
    case CTRL_IMAGE_AE_IRIS_PRIORITY:
        return VISCA_set_auto_exp_mode(c, 0x0B);
    case CTRL_IMAGE_IRIS_UP:
        return VISCA_set_iris_up(c);
    case CTRL_IMAGE_IRIS_DOWN:
        return VISCA_set_iris_down(c);
    case CTRL_IMAGE_SHUTTER_UP:
        return VISCA_set_shutter_up(c);
    case CTRL_IMAGE_SHUTTER_DOWN:
        return VISCA_set_shutter_down(c);
    case CTRL_IMAGE_IRIS_OPEN:
        // Unlike IRIS_UP, which is sent unconditionally, this steps only in manual (0x03) or iris
        // priority (0x0B). In auto exposure (0x00) nothing moves and the caller gets "not
        // supported".
        return exposureGated(0x0B, VISCA_set_iris_up);
    case CTRL_IMAGE_IRIS_CLOSE:
        return exposureGated(0x0B, VISCA_set_iris_down);
    case CTRL_IMAGE_SHUTTER_FAST:
        // 0x0A is shutter priority, the mode besides manual in which the shutter may be stepped.
        return exposureGated(0x0A, VISCA_set_shutter_up);
    case CTRL_IMAGE_SHUTTER_SLOW:
        return exposureGated(0x0A, VISCA_set_shutter_down);
    case CTRL_IMAGE_GAIN_UP:
        // For gain the second permitted mode is 0x0C, reported by inquiries as INQ_AE_MODE_0C.
        return exposureGated(0x0C, VISCA_set_gain_up);
    case CTRL_IMAGE_GAIN_DOWN:
        return exposureGated(0x0C, VISCA_set_gain_down);
    case CTRL_IMAGE_EXP_COMP_ON:
        return VISCA_set_exp_comp_power(c, 0x02);
    case CTRL_IMAGE_EXP_COMP_OFF:
        return VISCA_set_exp_comp_power(c, 0x03);
    case CTRL_IMAGE_EXP_COMP_UP:
        return VISCA_set_exp_comp_up(c);
    case CTRL_IMAGE_EXP_COMP_DOWN:
        return VISCA_set_exp_comp_down(c);
    case CTRL_IMAGE_EXP_COMP_ON_UP:
        // Switches compensation on, waits 20 ms, then steps; if switching on fails, there is no
        // step.
        return twoSteps(c, VISCA_set_exp_comp_power(c, 0x02), VISCA_set_exp_comp_up);
    case CTRL_IMAGE_EXP_COMP_ON_DOWN:
        return twoSteps(c, VISCA_set_exp_comp_power(c, 0x02), VISCA_set_exp_comp_down);
    case CTRL_IMAGE_BRIGHT_UP:
        return VISCA_set_bright_up(c);
    case CTRL_IMAGE_BRIGHT_DOWN:
        return VISCA_set_bright_down(c);
    case CTRL_IMAGE_AE_BRIGHT_UP:
        // The exposure mode stays on bright (0x0D) afterwards; nothing restores the earlier mode.
        return twoSteps(c, VISCA_set_auto_exp_mode(c, 0x0D), VISCA_set_bright_up);
    case CTRL_IMAGE_AE_BRIGHT_DOWN:
        return twoSteps(c, VISCA_set_auto_exp_mode(c, 0x0D), VISCA_set_bright_down);
    case CTRL_IMAGE_BACKLIGHT_ON:
        return VISCA_set_backlight_comp(c, 0x02);
    default: // CTRL_IMAGE_BACKLIGHT_OFF
        return VISCA_set_backlight_comp(c, 0x03);
    }
}

// The plain gain commands step in whatever mode the camera is in; the WB_MANUAL_ ones first select
// manual white balance. The mode bytes match kWbModes.
int ProtocolFactoryVisca::runWhiteBalance(int cmd)
{
    VISCAClient_t *c = mClient.visca;
    switch (cmd) {
    case CTRL_IMAGE_WB_AUTO:
        return VISCA_set_whitebal_mode(c, 0x00);
    case CTRL_IMAGE_WB_MANUAL:
        return VISCA_set_whitebal_mode(c, 0x05);
    case CTRL_IMAGE_WB_INDOOR:
        return VISCA_set_whitebal_mode(c, 0x01);
    case CTRL_IMAGE_WB_OUTDOOR:
        return VISCA_set_whitebal_mode(c, 0x02);
    case CTRL_IMAGE_WB_ONE_PUSH:
        return VISCA_set_whitebal_mode(c, 0x03);
    case CTRL_IMAGE_WB_ONE_PUSH_TRIGGER:
        return VISCA_set_whitebal_trigger(c);
    case CTRL_IMAGE_WB_ATW:
        return VISCA_set_whitebal_mode(c, 0x04);
    case CTRL_IMAGE_BGAIN_UP:
        return VISCA_set_bgain_up(c);
    case CTRL_IMAGE_BGAIN_DOWN:
        return VISCA_set_bgain_down(c);
    case CTRL_IMAGE_RGAIN_UP:
        return VISCA_set_rgain_up(c);
    case CTRL_IMAGE_RGAIN_DOWN:
        return VISCA_set_rgain_down(c);
    case CTRL_IMAGE_WB_MANUAL_BGAIN_UP:
        // Manual mode (0x05) stays selected after the step. If selecting it fails, the gain is
        // left alone and that code is returned.
        return twoSteps(c, VISCA_set_whitebal_mode(c, 0x05), VISCA_set_bgain_up);
    case CTRL_IMAGE_WB_MANUAL_BGAIN_DOWN:
        return twoSteps(c, VISCA_set_whitebal_mode(c, 0x05), VISCA_set_bgain_down);
    case CTRL_IMAGE_WB_MANUAL_RGAIN_UP:
        return twoSteps(c, VISCA_set_whitebal_mode(c, 0x05), VISCA_set_rgain_up);
    case CTRL_IMAGE_WB_MANUAL_RGAIN_DOWN:
        return twoSteps(c, VISCA_set_whitebal_mode(c, 0x05), VISCA_set_rgain_down);
    case CTRL_IMAGE_RGAIN_RESET:
        return VISCA_set_rgain_reset(c);
    default: // CTRL_IMAGE_BGAIN_RESET
        return VISCA_set_bgain_reset(c);
    }
}

// An inquiry always waits for its answer, whatever the keyboard's VISCA-response setting says; the
// setting is restored afterwards.
int ProtocolFactoryVisca::runInquiry(int cmd, CtrlParam *param)
{
    // Refused before the reply setting is touched, so this early return has nothing to restore.
    if (param == nullptr) {
        return -1;
    }
    VISCAClient_t *c = mClient.visca;
    // In none of the tables, so an answer that was not filled in looks up as unknown.
    uint8_t answer = 0xFF;
    int saved = VISCA_get_wait_reply(c);
    // Needed because the answer byte is part of the reply. From here to the restore there must be
    // no early return, or the camera would stay in waiting mode.
    VISCA_set_wait_reply(c, 1);
    int code;
    int result = INQ_RESULT_UNKNOWN;
    switch (cmd) {
    case CTRL_IMAGE_INQ_FOCUS_MODE:
        code = VISCA_get_focus_auto(c, &answer);
        result = lookup(kFocusModes, answer);
        break;
    case CTRL_IMAGE_INQ_AE_MODE:
        code = VISCA_get_auto_exp_mode(c, &answer);
        result = lookup(kAeModes, answer);
        break;
    case CTRL_IMAGE_INQ_WB_MODE:
        code = VISCA_get_whitebal_mode(c, &answer);
        result = lookup(kWbModes, answer);
        break;
    case CTRL_IMAGE_INQ_BACKLIGHT:
        code = VISCA_get_backlight_comp(c, &answer);
        result = lookup(kBacklight, answer);
        break;
    // Reached from runMenu; runImage passes only the four inquiries above.
    default: // CTRL_MENU_INQ_STATE
        code = VISCA_get_menu_mode(c, &answer);
        result = lookup(kMenuStates, answer);
        break;
    }
    // The lookup ran whether or not the inquiry succeeded, so its result counts only on success.
    // On failure the block gets INQ_RESULT_UNKNOWN instead of an older value.
    setInquiryResult(param, code == VISCA_SUCCESS ? result : INQ_RESULT_UNKNOWN);
    VISCA_set_wait_reply(c, saved);
    return code;
}

// The step commands of one exposure setting: only in manual exposure or the mode the setting belongs
// to. A camera that does not answer the mode inquiry is taken as one that does not allow the step.
int ProtocolFactoryVisca::exposureGated(int allowedMode, int (*step)(VISCAClient_t *))
{
    VISCAClient_t *c = mClient.visca;
    int saved = VISCA_get_wait_reply(c);
    VISCA_set_wait_reply(c, 1);
    uint8_t mode = 0xFF;
    // The code is ignored on purpose of the check below: without an answer mode stays 0xFF, which
    // matches neither permitted mode, so no step is sent and VISCA_ERR_MODE is returned.
    VISCA_get_auto_exp_mode(c, &mode);
    int code = VISCA_ERR_MODE;
    if (mode == 0x03 || mode == allowedMode) {
        msleep(kStepPauseMs);
        // Runs with replies still switched on, whatever the setting was before.
        code = step(c);
    }
    VISCA_set_wait_reply(c, saved);
    return code;
}

// Reads the camera's status block in one inquiry and stores it in mImageStatus; param is only
// checked for null and receives nothing. Runs under mLock through command(), so the array is not
// changed by two commands at once.
int ProtocolFactoryVisca::cameraBlock(CtrlParam *param)
{
    if (param == nullptr) {
        return -1;
    }
    VISCAClient_t *c = mClient.visca;
    uint8_t b[VISCA_CAMERA_BLOCK_SIZE];
    memset(b, 0, sizeof(b));
    int saved = VISCA_get_wait_reply(c);
    VISCA_set_wait_reply(c, 1);
    int code = VISCA_get_camera_block(c, b);
    // Restored before the code is examined, so the failure path leaves the setting intact too.
    VISCA_set_wait_reply(c, saved);
    if (code != VISCA_SUCCESS) {
        // Cleared so that values from an earlier successful read do not pass for current ones.
        memset(mImageStatus, 0, sizeof(mImageStatus));
        return -1;
    }
    // Two bytes carry one value, high half first: 0x0A and 0x05 give 0xA5, which is 165.
    mImageStatus[0] = (b[0] << 4) | b[1];
    mImageStatus[1] = (b[2] << 4) | b[3];
    // White balance and exposure mode are stored as INQ_ codes, the same ones runInquiry reports;
    // the remaining entries keep the camera's numbers.
    mImageStatus[PROTOCOL_IMAGE_STATUS_WB] = lookup(kWbModes, b[4]);
    mImageStatus[3] = b[5];
    mImageStatus[PROTOCOL_IMAGE_STATUS_AE] = lookup(kAeModes, b[6]);
    mImageStatus[5] = b[7];
    mImageStatus[6] = b[8];
    mImageStatus[7] = b[9];
    mImageStatus[8] = b[11]; // b10 is not kept
    mImageStatus[9] = b[12];
    return 0;
}

// Only the state inquiry uses param and needs it non-null; the other menu commands ignore it.
int ProtocolFactoryVisca::runMenu(int cmd, CtrlParam *param)
{
    VISCAClient_t *c = mClient.visca;
    switch (cmd) {
    case CTRL_MENU_INQ_STATE:
        return runInquiry(cmd, param);
    case CTRL_MENU_ON:
        // 0x02 and 0x03 are the bytes kMenuStates reads back as on and off. This call takes its
        // own dialect value, while enter and back take kDialect, so the two constants must not be
        // merged.
        return VISCA_set_menu_mode(c, 0x02, kMenuModeDialect);
    case CTRL_MENU_OFF:
        return VISCA_set_menu_mode(c, 0x03, kMenuModeDialect);
    case CTRL_MENU_ENTER:
        return VISCA_set_menu_enter(c, kDialect);
    case CTRL_MENU_BACK:
        return VISCA_set_menu_back(c, kDialect);
    case CTRL_MENU_UP:
        return VISCA_set_menu_up(c);
    case CTRL_MENU_DOWN:
        return VISCA_set_menu_down(c);
    case CTRL_MENU_LEFT:
        return VISCA_set_menu_left(c);
    case CTRL_MENU_RIGHT:
        return VISCA_set_menu_right(c);
    default:
        LOG_ERR("unknow menu cmd");
        return CTRL_ERR_UNKNOWN_CMD;
    }
}
