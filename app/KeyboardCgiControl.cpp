// Web requests that drive the cameras: select one, report the selected one, the web page shown (matrix
// mode), preset recall, matrix keys, and the preset interface of outside controllers. They run on
// CGI_SERVER; a connection made here holds back every other web request until it is done.
#include "app/Keyboard.h"

#include <cstring>

#include "app/CgiServer.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "common/Log.h"
#include "input/KeyCode.h"
#include "status/CgiPayloads.h"
#include "status/SysStatus.h"

namespace {

// The highest values accepted, each included in its range. The lower bound is given at each check,
// since it differs: a preset may be 0 in onCgiCallPreset but starts at 1 for outside controllers.
const int kPresetMax = 255;
const int kCameraMax = 255;
const int kPresetSpeedMax = 24;
const int kMatrixKeyMax = 9;

// Reads the first four payload bytes without a length check of its own, so it may be used only for
// types whose payload rule asks for at least an int32_t. The copy avoids an unaligned read.
int32_t payloadInt(const void *message)
{
    int32_t value;
    memcpy(&value, static_cast<const unsigned char *>(message) + CGI_MSG_HEADER_LEN, sizeof(value));
    return value;
}

// Returns the record as the client sent it; the callers check its ranges before they use a field.
CgiPresetInfo payloadPreset(const void *message)
{
    CgiPresetInfo info;
    memcpy(&info, static_cast<const unsigned char *>(message) + CGI_MSG_HEADER_LEN, sizeof(info));
    return info;
}

// Both ends belong to the range.
bool within(int value, int lo, int hi)
{
    return value >= lo && value <= hi;
}

// These requests fail without a code of their own.
int answer(int clientFd, void *message, bool ok)
{
    return replyCgiMessage(clientFd, message, ok, 0);
}

} // namespace

// A negative number is refused before the screen changes. For any other number the display is
// updated first and keeps the new number even if the connection then fails.
int Keyboard::onCgiSelectCamera(int clientFd, void *message, int len)
{
    (void)len;
    int32_t channel = payloadInt(message);
    if (channel < 0) {
        return answer(clientFd, message, false);
    }
    // Shown before the lookup, as a camera number typed on the keypad is.
    refreshUi(REFRESH_CAM, &channel, static_cast<int>(sizeof(channel)));
    // Any result other than -1 counts as success here, not only 0.
    return answer(clientFd, message, onConnectDev(channel) != -1);
}

// A negative channel means that no camera is selected, which is answered as a failure without
// data. Channel 0 is reported like any other.
int Keyboard::onCgiGetSelectedCamera(int clientFd, void *message, int len)
{
    (void)len;
    int32_t channel = mStatus->getCurrentChannel();
    if (channel < 0) {
        return answer(clientFd, message, false);
    }
    return replyCgiMessage(clientFd, message, true, 0, &channel, static_cast<int>(sizeof(channel)));
}

// Follows the page the browser shows, as the keyboard's mode depends on it: the matrix page turns
// matrix mode on, each other known page turns it off. An unknown page changes nothing and fails.
int Keyboard::onCgiSetWebPage(int clientFd, void *message, int len)
{
    (void)len;
    switch (payloadInt(message)) {
    case WEB_PAGE_MATRIX_MODE:
        mStatus->setMatrixMode(MATRIX_MODE_MATRIX);
        setPromptMsg(REFRESH_MATRIX, PROMPT_SHOW_ALWAYS, nullptr, 0);
        // 0 lies outside the keys 1 to 9, so no key counts as pressed when the mode is entered.
        mStatus->setMatrixKey(0);
        return answer(clientFd, message, true);
    case WEB_PAGE_DEVICES:
    case WEB_PAGE_CONTROL:
    case WEB_PAGE_KEYBOARD_SETTING:
    case WEB_PAGE_CUSTOM:
    case WEB_PAGE_SEARCH:
        // Moving between two ordinary pages must not disturb the camera, so the reset and the
        // reconnection happen only when a different mode is being left.
        if (mStatus->getMatrixMode() != MATRIX_MODE_NORMAL) {
            mStatus->setMatrixMode(MATRIX_MODE_NORMAL);
            mStatus->setMatrixKey(0);
            setPromptMsg(REFRESH_NORMAL, PROMPT_SHOW_ALWAYS, nullptr, 0);
            // Matrix keys may have left another camera connected: back to the selected one.
            reconnectCurrentDevice();
        }
        return answer(clientFd, message, true);
    default:
        return answer(clientFd, message, false);
    }
}

// Names no camera: the command goes to the one in use at the moment. The answer is a success only
// if ptzCtrl returns 0.
int Keyboard::onCgiCallPreset(int clientFd, void *message, int len)
{
    (void)len;
    int32_t preset = payloadInt(message);
    if (!within(preset, 0, kPresetMax)) {
        LOG_ERR("preset %d out of range", preset);
        return answer(clientFd, message, false);
    }
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.preset = preset;
    return answer(clientFd, message, ptzCtrl(CTRL_PTZ_CALL_PRESET, &param, true) == 0);
}

// Works only while matrix mode is on, which onCgiSetWebPage sets for the matrix page.
int Keyboard::onCgiPressMatrixKey(int clientFd, void *message, int len)
{
    (void)len;
    int32_t key = payloadInt(message);
    if (!within(key, 1, kMatrixKeyMax) || mStatus->getMatrixMode() != MATRIX_MODE_MATRIX) {
        return answer(clientFd, message, false);
    }
    // Key 1 becomes KEYCODE_DIGIT_1 and key 9 that code plus 8, so the digit codes must be
    // consecutive. What the key leads to is not reported: the answer is a success once it has been
    // passed on.
    onMatrixKey(KEYCODE_DIGIT_1 + key - 1);
    return answer(clientFd, message, true);
}

namespace {

// Holds the checks both preset requests share. The camera number is not among them, because
// onJoyCtrlPresets does not use it.
bool presetInfoAccepted(const CgiPresetInfo &info)
{
    return within(info.preset, 1, kPresetMax) && within(info.presetspeed, 1, kPresetSpeedMax);
}

} // namespace

// Recalls a preset on a camera given by number: look it up, connect to it, set the recall speed,
// recall. A failure in either of the first two steps ends the request before a command is sent.
int Keyboard::onJoyCtrlDirectPresets(int clientFd, void *message, int len)
{
    (void)len;
    CgiPresetInfo info = payloadPreset(message);
    if (!within(info.camid, 1, kCameraMax) || !presetInfoAccepted(info)) {
        return answer(clientFd, message, false);
    }
    DeviceInfo device;
    if (lookupChannel(info.camid, &device) != 0) {
        LOG_ERR("onConnectDev fail");
        return answer(clientFd, message, false);
    }
    // Must come before the commands, since ptzCtrl takes no camera and works on the connected one.
    if (connectDevice(&device) != 0) {
        return answer(clientFd, message, false);
    }
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    // Nothing is lost in the narrowing, because the speed has already been checked to be 1 to 24.
    param.presetSpeed = static_cast<uint8_t>(info.presetspeed);
    param.preset = info.preset;
    ptzCtrl(CTRL_PTZ_PRESET_SPEED, &param, true); // a camera without recall speeds still recalls
    return answer(clientFd, message, ptzCtrl(CTRL_PTZ_CALL_PRESET, &param, true) == 0);
}

// The same speed and recall steps as onJoyCtrlDirectPresets, but on the camera already in use; the
// camera number in the request is ignored, even when it is out of range.
int Keyboard::onJoyCtrlPresets(int clientFd, void *message, int len)
{
    (void)len;
    CgiPresetInfo info = payloadPreset(message);
    if (!presetInfoAccepted(info)) {
        return answer(clientFd, message, false);
    }
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.presetSpeed = static_cast<uint8_t>(info.presetspeed);
    param.preset = info.preset;
    // The speed goes first so that it applies to the recall that follows. Its result is dropped,
    // and only the recall decides the answer.
    ptzCtrl(CTRL_PTZ_PRESET_SPEED, &param, true);
    return answer(clientFd, message, ptzCtrl(CTRL_PTZ_CALL_PRESET, &param, true) == 0);
}

// Reports the selected camera and the last preset from the status, without asking the camera. A
// negative channel is passed on as it stands, still with a success.
int Keyboard::onJoyCtrlInquiry(int clientFd, void *message, int len)
{
    (void)len;
    CgiPresetInfo info;
    memset(&info, 0, sizeof(info));
    info.group = 1;
    info.camid = mStatus->getCurrentChannel();
    info.preset = mStatus->getLastPreset();
    // The speed is not reported; 0 lies outside the 1 to 24 a request may set.
    info.presetspeed = 0;
    return replyCgiMessage(clientFd, message, true, 0, &info, static_cast<int>(sizeof(info)));
}
