// ONVIF camera control: the set-up sequence, the command tables and the result mapping; see
// ProtocolFactoryOnvif.h.
#include "camera/ProtocolFactoryOnvif.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "camera/onvif/OnvifOperations.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/ShellCommand.h"
#include "common/Utils.h"

// Drives an ONVIF camera through one OnvifContext, which the constructor creates and fills with
// the address and login, and the destructor frees. init must succeed first: setUp finds the
// working authentication mode and loads the profiles, velocity ranges and imaging limits that
// later commands scale and clamp against. A control call takes mLock through CommandLockGuard,
// runs its command table and maps the raw operation code to a CtrlResult. Capability queries read
// the same context under the read lock.
#define ONVIF_PATTERN_MAX 16
#define ONVIF_IRIS_STEP 3.0f
// Pause between two dependent requests to the camera. It is slept with mLock held, so other
// ordinary commands are refused meanwhile.
#define ONVIF_STEP_PAUSE_MS 20

namespace {

// Velocity toward a range's maximum: speed x maximum, capped at the maximum.
float upToMax(float speed, float max)
{
    // With a maximum of 1.0, speed 0.5 gives 0.5 and speed 3 is capped at 1.0.
    float value = speed * max;
    return value > max ? max : value;
}

// Velocity toward a range's minimum: speed x minimum, held at or above the minimum.
float downToMin(float speed, float min)
{
    // The minimum is negative in a signed range, so a positive speed gives a negative velocity:
    // speed 0.5 with minimum -1.0 gives -0.5, and speed 3 is held at -1.0.
    float value = speed * min;
    return value < min ? min : value;
}

// inet_pton takes four decimal parts and nothing else, so a host name or a short form such as
// "10.1" is refused. No name lookup happens here.
bool isDottedIpv4(const char *text)
{
    struct in_addr addr;
    return inet_pton(AF_INET, text, &addr) == 1;
}

// The field must hold ONVIF_TOKEN_SIZE bytes. Tokens are plain decimal text, so preset 12 becomes
// "12".
void writeNumber(char *field, int number)
{
    snprintf(field, ONVIF_TOKEN_SIZE, "%d", number);
}

// Whether text is the decimal text of a number, written as writeNumber writes it.
bool isNumberText(const char *text, int *number)
{
    char *end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (text[0] == '\0' || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    char again[ONVIF_TOKEN_SIZE];
    writeNumber(again, static_cast<int>(value));
    *number = static_cast<int>(value);
    return strcmp(again, text) == 0;
}

} // namespace

// Folds the operation codes into the results that callers of the control calls see. Code 28 is the
// time-out that the stop sequences and setUp also test for. The -1 used in this class for a null
// parameter or a missing context falls to the default and becomes CTRL_RESULT_FAIL.
int onvifToCtrlResult(int code)
{
    switch (code) {
    case 0:
        return CTRL_RESULT_SUCC;
    case 1:  // client fault (Sender)
    case 2:  // server fault (Receiver, as ActionNotSupported)
    case 12: // other SOAP fault
        return CTRL_RESULT_FAULT;
    case 28:
        return CTRL_RESULT_TIMEOUT;
    case CTRL_ERR_UNKNOWN_CMD:
        return CTRL_RESULT_NOT_SUPPORT;
    default:
        return CTRL_RESULT_FAIL;
    }
}

// With a null info or a failed context creation, mClient.onvif stays null from the base
// constructor. The object can still be used: init and the commands then fail, and the capability
// queries answer 0.
ProtocolFactoryOnvif::ProtocolFactoryOnvif(const ConnectInfo *info)
{
    if (info == nullptr) {
        return;
    }
    mClient.onvif = onvifCreateContext();
    if (mClient.onvif == nullptr) {
        return;
    }
    OnvifContext *onvif = mClient.onvif;
    mClient.protocol = info->protocol;
    onvif->port = info->port;
    // Only a dotted IPv4 address that fits is a usable host: a cut name would reach another camera.
    char host[sizeof(onvif->ip)];
    // strnlen stops at the end of the field even when the text has no terminator. Requiring a
    // length below the size of the target leaves room for the terminator, so copyString has
    // nothing to cut.
    if (strnlen(info->host, sizeof(info->host)) < sizeof(host)) {
        copyString(host, info->host, sizeof(host));
        if (isDottedIpv4(host)) {
            copyString(onvif->ip, host, sizeof(onvif->ip));
        }
    }
    if (onvif->ip[0] == '\0') {
        LOG_ERR("camera host %.63s is not an IPv4 address", info->host);
    }
    copyString(onvif->username, info->username, sizeof(onvif->username));
    copyString(onvif->password, info->password, sizeof(onvif->password));
}

// deinit takes mLock itself, so it must return before the guard below locks again; nesting them
// would deadlock. The context is then destroyed under the write lock, after a command in flight
// has finished.
ProtocolFactoryOnvif::~ProtocolFactoryOnvif()
{
    deinit();
    WriteLockGuard guard(&mLock);
    onvifDestroyContext(&mClient.onvif);
}

// There is no connection to close, so taking the write lock is the whole effect: the call returns
// once the current holder of mLock is done. The context and its login stay, which lets init run
// again.
int ProtocolFactoryOnvif::deinit()
{
    WriteLockGuard guard(&mLock);
    return 0;
}

// Can be called again on the same object. Both deinit calls stand outside the inner block because
// they lock mLock themselves, and setUp expects the lock to be held already. The raw setUp code is
// returned, not a CtrlResult.
int ProtocolFactoryOnvif::init()
{
    deinit();
    int rc;
    {
        WriteLockGuard guard(&mLock);
        rc = setUp();
    }
    if (rc != 0) {
        deinit();
    }
    return rc;
}

// The set-up sequence under mLock. On failure the state is set where the step says so.
int ProtocolFactoryOnvif::setUp()
{
    OnvifContext *onvif = mClient.onvif;
    if (onvif == nullptr) {
        LOG_ERR("onvif = NULL!");
        return -1;
    }
    mPresets = PRESETS_UNREAD;
    onvif->state = ONVIF_STATE_INIT;
    onvif->type = ONVIF_TYPE_PATTERN;
    onvif->auth.authMode = ONVIF_AUTH_WSSE;

    int rc = onvifGetCapabilities(onvif);
    if (rc == 28) {
        LOG_ERR("1.onvifGetCapabilities fail!");
        onvif->state = ONVIF_STATE_FAIL;
        return rc;
    }
    if (rc != 0) {
        onvif->auth.authMode = ONVIF_AUTH_DIGEST;
        rc = onvifGetCapabilities(onvif);
        if (rc != 0) {
            LOG_ERR("2.onvifGetCapabilities fail!");
            onvif->state = ONVIF_STATE_FAIL;
            return rc;
        }
    }

    memset(onvif->localDateTime, 0, sizeof(onvif->localDateTime));
    memset(onvif->utcDateTime, 0, sizeof(onvif->utcDateTime));
    // A step retried in the other mode keeps the mode that worked before when that fails too.
    auto withDigestRetry = [onvif](int (*step)(OnvifContext *)) {
        int code = step(onvif);
        if (code != 0) {
            int worked = onvif->auth.authMode;
            onvif->auth.authMode = ONVIF_AUTH_DIGEST;
            code = step(onvif);
            if (code != 0) {
                onvif->auth.authMode = worked;
            }
        }
        return code;
    };
    if (withDigestRetry(onvifGetSystemDateAndTime) == 0) {
        syncSystemDateTime();
    } else {
        LOG_ERR("onvifGetSystemDateAndTime fail!");
    }
    rc = withDigestRetry(onvifGetProfiles);
    if (rc != 0) {
        LOG_ERR("onvifGetProfiles fail!");
        onvif->state = ONVIF_STATE_FAIL;
        return rc;
    }
    rc = onvifGetDeviceInfomation(onvif);
    if (rc != 0) {
        LOG_ERR("onvifGetDeviceInfomation fail!");
        return rc;
    }
    int channel = 1;
    onvifGetStreamUri(onvif, &channel);

    // A node that names no velocity space still moves in the generic space -1..1.
    const float generic[2] = {-1.0f, 1.0f};
    memcpy(onvif->continuousMovePanTiltX, generic, sizeof(generic));
    memcpy(onvif->continuousMovePanTiltY, generic, sizeof(generic));
    memcpy(onvif->continuousMoveZoom, generic, sizeof(generic));
    rc = onvifGetNodes(onvif);
    if (rc != 0 && rc != -2) {
        LOG_ERR("onvifGetNodes fail!");
        return rc;
    }
    rc = onvifGetImagingOptions(onvif);
    if (rc != 0 && rc != -2) {
        LOG_ERR("onvifGetImagingOptions fail!");
        return rc;
    }
    onvifGetFocusMoveOption(onvif);
    if (onvifGetPresetTours(onvif) == 0) {
        onvifGetPresetTourOptions(onvif);
    }
    if (onvifGetPatternsHik(onvif) != 0) {
        onvif->type = ONVIF_TYPE_STANDARD;
    }
    onvif->state = ONVIF_STATE_READY;
    return 0;
}

// Both arrays hold hour, minute, second and then year, month, day, so index 3 is the year and the
// date starts there. Local time wins when both were received; with neither, the clock is left
// alone.
void ProtocolFactoryOnvif::syncSystemDateTime()
{
    OnvifContext *onvif = mClient.onvif;
    if (onvif == nullptr) {
        return;
    }
    if (onvif->localDateTime[3] > 0) {
        setSystemDateTime(&onvif->localDateTime[0], &onvif->localDateTime[3]);
    } else if (onvif->utcDateTime[3] > 0) {
        setSystemDateTime(&onvif->utcDateTime[0], &onvif->utcDateTime[3]);
    }
}

void ProtocolFactoryOnvif::setSystemDateTime(const int32_t *time, const int32_t *date)
{
    if (time == nullptr || date == nullptr) {
        return;
    }
    // Camera values go to the clock tool as one argument, and only when each is a plausible number.
    if (date[0] < 1970 || date[0] > 9999 || date[1] < 1 || date[1] > 12 || date[2] < 1 || date[2] > 31 ||
        time[0] < 0 || time[0] > 23 || time[1] < 0 || time[1] > 59 || time[2] < 0 || time[2] > 59) {
        LOG_ERR("camera date %d-%d-%d %d:%d:%d out of range", date[0], date[1], date[2], time[0], time[1],
                time[2]);
        return;
    }
    char text[32];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", date[0], date[1], date[2], time[0], time[1],
             time[2]);
    const char *argv[] = {PATH_DATE, "-s", text, nullptr};
    LOG_INFO("date -s \"%s\"", text);
    runCommand(argv);
}

int ProtocolFactoryOnvif::ptzCtrl(int cmd, CtrlParam *param)
{
    // The guard must live until the command has returned, since the whole exchange works on the
    // shared context. Passing cmd lets a stop wait for the lock where other commands are refused.
    CommandLockGuard guard(&mLock, cmd);
    if (!guard.held()) {
        return CTRL_RESULT_FAIL;
    }
    return onvifToCtrlResult(runPtz(cmd, param));
}

int ProtocolFactoryOnvif::runPtz(int cmd, CtrlParam *param)
{
    OnvifContext *onvif = mClient.onvif;
    if (onvif == nullptr) {
        return -1;
    }
    const float *x = onvif->continuousMovePanTiltX;
    const float *y = onvif->continuousMovePanTiltY;
    const float *z = onvif->continuousMoveZoom;
    float velocity[2] = {0.0f, 0.0f};
    switch (cmd) {
    case CTRL_PTZ_UP:
    case CTRL_PTZ_DOWN:
    case CTRL_PTZ_LEFT:
    case CTRL_PTZ_RIGHT:
    case CTRL_PTZ_UP_LEFT:
    case CTRL_PTZ_UP_RIGHT:
    case CTRL_PTZ_DOWN_LEFT:
    case CTRL_PTZ_DOWN_RIGHT: {
        if (param == nullptr) {
            return -1;
        }
        bool left = cmd == CTRL_PTZ_LEFT || cmd == CTRL_PTZ_UP_LEFT || cmd == CTRL_PTZ_DOWN_LEFT;
        bool right = cmd == CTRL_PTZ_RIGHT || cmd == CTRL_PTZ_UP_RIGHT || cmd == CTRL_PTZ_DOWN_RIGHT;
        bool up = cmd == CTRL_PTZ_UP || cmd == CTRL_PTZ_UP_LEFT || cmd == CTRL_PTZ_UP_RIGHT;
        bool down = cmd == CTRL_PTZ_DOWN || cmd == CTRL_PTZ_DOWN_LEFT || cmd == CTRL_PTZ_DOWN_RIGHT;
        velocity[0] = left ? downToMin(param->panSpeed, x[0]) : (right ? upToMax(param->panSpeed, x[1]) : 0.0f);
        velocity[1] = down ? downToMin(param->tiltSpeed, y[0]) : (up ? upToMax(param->tiltSpeed, y[1]) : 0.0f);
        return onvifContinuousMovePanTilt(onvif, velocity);
    }
    case CTRL_PTZ_STOP: {
        int rc = onvifContinuousMovePanTilt(onvif, velocity);
        if (rc != 28) {
            rc = onvifPtzStopPanTilt(onvif);
        }
        if (rc != 28) {
            rc = onvifPtzStopPanTilt(onvif);
        }
        return rc;
    }
    case CTRL_PTZ_ZOOM_TELE:
        velocity[0] = z[1];
        return onvifContinuousMoveZoom(onvif, velocity);
    case CTRL_PTZ_ZOOM_WIDE:
        velocity[0] = z[0];
        return onvifContinuousMoveZoom(onvif, velocity);
    case CTRL_PTZ_ZOOM_TELE_SPEED:
    case CTRL_PTZ_ZOOM_WIDE_SPEED:
        if (param == nullptr) {
            return -1;
        }
        velocity[0] = cmd == CTRL_PTZ_ZOOM_TELE_SPEED ? upToMax(param->zoomSpeed, z[1])
                                                      : downToMin(param->zoomSpeed, z[0]);
        return onvifContinuousMoveZoom(onvif, velocity);
    case CTRL_PTZ_ZOOM_STOP: {
        int rc = onvifContinuousMoveZoom(onvif, velocity);
        if (rc != 28) {
            rc = onvifPtzStopZoom(onvif);
        }
        if (rc != 28) {
            rc = onvifPtzStopZoom(onvif);
        }
        return rc;
    }
    case CTRL_PTZ_HOME:
        return onvifGotoHomePosition(onvif);
    case CTRL_PTZ_SET_PRESET:
    case CTRL_PTZ_CALL_PRESET:
    case CTRL_PTZ_CLEAR_PRESET:
        if (param == nullptr) {
            return -1;
        }
        return presetCommand(cmd, param->preset);
    case CTRL_PTZ_SET_TOUR:
        return programTour(param);
    case CTRL_PTZ_CALL_TOUR:
        return runTour(param);
    case CTRL_PTZ_PATTERN_START:
    case CTRL_PTZ_PATTERN_STOP:
    case CTRL_PTZ_CALL_PATTERN:
    case CTRL_PTZ_STOP_PATTERN:
        return runPattern(cmd, param);
    default:
        LOG_ERR("unknow ptz cmd");
        return CTRL_ERR_UNKNOWN_CMD;
    }
}

// Preset numbers are the operator's; a camera may name its presets by tokens of its own. Number N
// is the preset named N, else the one whose token is N unless that one is named for another number.
// Unmapped numbers go out as their decimal text, which is what cameras with numeric tokens expect,
// unless that token is another number's preset.
int ProtocolFactoryOnvif::presetCommand(int cmd, int number)
{
    OnvifContext *onvif = mClient.onvif;
    readPresets();
    bool tokenTaken = false;
    int at = mappedPreset(number, &tokenTaken);
    OnvifPresetRequest request;
    memset(&request, 0, sizeof(request));
    request.number = number;
    if (at >= 0) {
        copyString(request.token, onvif->presets[at].token, sizeof(request.token));
    } else {
        writeNumber(request.token, number);
    }
    // Token N held by the preset of another number: sent, it would move to that preset or delete it.
    if (at < 0 && tokenTaken && cmd != CTRL_PTZ_SET_PRESET) {
        LOG_ERR("no preset %d on the camera: its token %d is another preset's", number, number);
        return -1;
    }
    int rc;
    switch (cmd) {
    case CTRL_PTZ_CALL_PRESET:
        return onvifGotoPreset(onvif, &request);
    case CTRL_PTZ_CLEAR_PRESET:
        rc = onvifRemovePreset(onvif, &request);
        if (rc == 0) {
            mPresets = PRESETS_UNREAD;
        }
        return rc;
    default:
        break;
    }
    if (at >= 0) {
        return onvifModifyPreset(onvif, &request);
    }
    // Token N held by the preset of another number: storing under it would overwrite that preset.
    if (!tokenTaken) {
        rc = onvifModifyPreset(onvif, &request);
        if (onvifToCtrlResult(rc) != CTRL_RESULT_FAULT) {
            if (rc == 0) {
                mPresets = PRESETS_UNREAD; // the camera may have made preset N
            }
            return rc;
        }
        // A camera that issues its own tokens refuses one it did not issue: make the preset.
    }
    memset(request.token, 0, sizeof(request.token));
    writeNumber(request.name, number);
    rc = onvifCreatePreset(onvif, &request);
    if (rc == 0) {
        keepCreatedPreset(request);
    }
    return rc;
}

void ProtocolFactoryOnvif::readPresets()
{
    OnvifContext *onvif = mClient.onvif;
    if (mPresets != PRESETS_UNREAD) {
        return;
    }
    int rc = onvifGetPresets(onvif);
    if (rc == 0 && onvif->presetNum <= ONVIF_MAX_PRESETS) {
        mPresets = PRESETS_KNOWN;
    } else if (rc == 0) {
        mPresets = PRESETS_TOO_MANY;
        LOG_ERR("camera lists %d presets, more than the %d kept: preset numbers go out as tokens", onvif->presetNum,
                ONVIF_MAX_PRESETS);
    }
}

// The table index of preset number's preset, or -1; *tokenTaken tells whether token N is held by the
// preset of another number.
int ProtocolFactoryOnvif::mappedPreset(int number, bool *tokenTaken)
{
    OnvifContext *onvif = mClient.onvif;
    *tokenTaken = false;
    if (mPresets != PRESETS_KNOWN) {
        return -1;
    }
    char text[ONVIF_TOKEN_SIZE];
    writeNumber(text, number);
    const OnvifPresetInfo *presets = onvif->presets;
    // A preset whose token could not be kept whole is out of reach.
    for (int i = 0; i < onvif->presetNum; i++) {
        if (presets[i].token[0] != '\0' && strcmp(presets[i].name, text) == 0) {
            return i;
        }
    }
    for (int i = 0; i < onvif->presetNum; i++) {
        if (strcmp(presets[i].token, text) == 0) {
            int other = 0;
            if (isNumberText(presets[i].name, &other) && other != number) {
                *tokenTaken = true;
                return -1;
            }
            return i;
        }
    }
    return -1;
}

// The token the camera gave a new preset joins the table (a camera that lists no names still has
// it mapped); without room, or without a token kept whole, the list is read again when next needed.
void ProtocolFactoryOnvif::keepCreatedPreset(const OnvifPresetRequest &request)
{
    OnvifContext *onvif = mClient.onvif;
    if (mPresets != PRESETS_KNOWN || request.token[0] == '\0' || onvif->presetNum >= ONVIF_MAX_PRESETS) {
        mPresets = PRESETS_UNREAD;
        return;
    }
    OnvifPresetInfo &kept = onvif->presets[onvif->presetNum];
    memset(&kept, 0, sizeof(kept));
    copyString(kept.name, request.name, sizeof(kept.name));
    copyString(kept.token, request.token, sizeof(kept.token));
    onvif->presetNum++;
}

// Writes a tour to the camera. The token and the clamped stay times are stored in the caller's
// param, while the operations get a copy, so their own changes to the tour do not come back to it.
int ProtocolFactoryOnvif::programTour(CtrlParam *param)
{
    OnvifContext *onvif = mClient.onvif;
    if (param == nullptr) {
        return -1;
    }
    OnvifPresetTour *tour = &param->onvifTour;
    // The upper limit on spotNum also protects the loop below, which indexes the spots array with
    // it.
    if (tour->tour < 0 || tour->tour > onvif->maxPresetNumber || tour->spotNum < 0 ||
        tour->spotNum > ONVIF_TOUR_MAX_SPOTS) {
        return -1;
    }
    writeNumber(tour->tourToken, tour->tour);
    // Without a range from the camera there is nothing to clamp against: {0, 0} would zero every stay.
    const int64_t *range = onvif->presetTourOptions.stayTimeRange;
    bool rangeKnown = range[0] <= range[1] && !(range[0] == 0 && range[1] == 0);
    // With a range of 5000 to 60000, a stay of 1000 becomes 5000 and one of 90000 becomes 60000. A
    // reversed range is skipped like an empty one.
    for (int i = 0; rangeKnown && i < tour->spotNum; i++) {
        int64_t &stay = tour->spots[i].stayTime;
        if (stay < range[0]) {
            stay = range[0];
        } else if (stay > range[1]) {
            stay = range[1];
        }
    }
    OnvifPresetTour copy = *tour;
    // The result of the create is not looked at; the modify that follows fills in the tour, and
    // its code is what the caller gets.
    onvifCreatePresetTour(onvif, &copy);
    return onvifModifyPresetTour(onvif, &copy);
}

// Sends the tour's operation for the given number. The token is rebuilt from that number, so text
// already in tourToken is overwritten.
int ProtocolFactoryOnvif::runTour(CtrlParam *param)
{
    OnvifContext *onvif = mClient.onvif;
    if (param == nullptr) {
        return -1;
    }
    OnvifPresetTour *tour = &param->onvifTour;
    if (tour->tour < 0 || tour->tour > onvif->maxPresetNumber) {
        return -1;
    }
    writeNumber(tour->tourToken, tour->tour);
    OnvifPresetTour copy = *tour;
    return onvifOperatePresetTour(onvif, &copy);
}

int ProtocolFactoryOnvif::runPattern(int cmd, CtrlParam *param)
{
    OnvifContext *onvif = mClient.onvif;
    // Pattern numbers start at 1 and the token array at 0: pattern 1 uses entry 0 and pattern 16
    // entry 15. The check must come before that lookup.
    if (param == nullptr || param->pattern < 1 || param->pattern > ONVIF_PATTERN_MAX) {
        return -1;
    }
    OnvifPatternRequest request;
    memset(&request, 0, sizeof(request));
    request.number = param->pattern;
    copyString(request.token, onvif->patternTokens[param->pattern - 1], sizeof(request.token));
    switch (cmd) {
    case CTRL_PTZ_PATTERN_START:
        return onvifStartRecordPatternHik(onvif, &request);
    case CTRL_PTZ_PATTERN_STOP:
        return onvifStopRecordPatternHik(onvif, &request);
    case CTRL_PTZ_CALL_PATTERN:
        return onvifRunPatternHik(onvif, &request);
    // runPtz passes just four commands to this method, so what is left here is
    // CTRL_PTZ_STOP_PATTERN.
    default:
        return onvifStopPatternHik(onvif, &request);
    }
}

int ProtocolFactoryOnvif::imageCtrl(int cmd, CtrlParam *param)
{
    CommandLockGuard guard(&mLock, cmd);
    if (!guard.held()) {
        return CTRL_RESULT_FAIL;
    }
    return onvifToCtrlResult(runImage(cmd, param));
}

// Switches the lens to manual focus (mode 1) before driving it, and sends no move when the switch
// fails. The sign of speed gives the direction: callers pass the low end of the range for far and
// the high end for near.
int ProtocolFactoryOnvif::focusMove(float speed)
{
    OnvifContext *onvif = mClient.onvif;
    OnvifFocusRequest request = {1, 0.0f};
    int rc = onvifSetFocusMoveMode(onvif, &request);
    if (rc != 0) {
        return rc;
    }
    msleep(ONVIF_STEP_PAUSE_MS);
    request.speed = speed;
    return onvifFocusMove(onvif, &request);
}

// The image counterpart of runPtz: called with mLock held, returns a raw operation code. Most
// commands need no param; the focus speeds and the inquiries answer -1 without it.
int ProtocolFactoryOnvif::runImage(int cmd, CtrlParam *param)
{
    OnvifContext *onvif = mClient.onvif;
    if (onvif == nullptr) {
        return -1;
    }
    const float *speedRange = onvif->moveSpeedRange;
    int32_t mode;
    switch (cmd) {
    case CTRL_IMAGE_FOCUS_AUTO:
    case CTRL_IMAGE_FOCUS_MANUAL: {
        // Mode 0 is automatic and 1 manual, the same coding that exposure and white balance use
        // below and that inquiry translates back.
        OnvifFocusRequest request = {cmd == CTRL_IMAGE_FOCUS_AUTO ? 0 : 1, 0.0f};
        return onvifSetFocusMoveMode(onvif, &request);
    }
    case CTRL_IMAGE_FOCUS_FAR:
    case CTRL_IMAGE_MANUAL_FOCUS_FAR:
        return focusMove(speedRange[0]);
    case CTRL_IMAGE_FOCUS_NEAR:
    case CTRL_IMAGE_MANUAL_FOCUS_NEAR:
        return focusMove(speedRange[1]);
    case CTRL_IMAGE_FOCUS_FAR_SPEED:
    case CTRL_IMAGE_MANUAL_FOCUS_FAR_SPEED:
        if (param == nullptr) {
            return -1;
        }
        // Far runs toward the low end of the range. With a range of -1..1 and focusSpeed 0.25, far
        // moves at -0.25 and near at 0.25.
        return focusMove(downToMin(param->focusSpeed, speedRange[0]));
    case CTRL_IMAGE_FOCUS_NEAR_SPEED:
    case CTRL_IMAGE_MANUAL_FOCUS_NEAR_SPEED:
        if (param == nullptr) {
            return -1;
        }
        return focusMove(upToMax(param->focusSpeed, speedRange[1]));
    case CTRL_IMAGE_FOCUS_STOP: {
        // The stop goes out twice with a pause between, unless the first one timed out. The second
        // code is then the result.
        int rc = onvifFocusMoveStop(onvif);
        if (rc != 28) {
            msleep(ONVIF_STEP_PAUSE_MS);
            rc = onvifFocusMoveStop(onvif);
        }
        return rc;
    }
    case CTRL_IMAGE_AE_AUTO:
    case CTRL_IMAGE_AE_MANUAL:
        mode = cmd == CTRL_IMAGE_AE_AUTO ? 0 : 1;
        return onvifSetExposureMode(onvif, &mode);
    case CTRL_IMAGE_IRIS_UP:
    case CTRL_IMAGE_IRIS_OPEN:
        return irisStep(true);
    case CTRL_IMAGE_IRIS_DOWN:
    case CTRL_IMAGE_IRIS_CLOSE:
        return irisStep(false);
    case CTRL_IMAGE_SHUTTER_UP:
    case CTRL_IMAGE_SHUTTER_FAST:
    case CTRL_IMAGE_SHUTTER_DOWN:
    case CTRL_IMAGE_SHUTTER_SLOW:
    case CTRL_IMAGE_BGAIN_UP:
    case CTRL_IMAGE_WB_MANUAL_BGAIN_UP:
    case CTRL_IMAGE_BGAIN_DOWN:
    case CTRL_IMAGE_WB_MANUAL_BGAIN_DOWN:
    case CTRL_IMAGE_RGAIN_UP:
    case CTRL_IMAGE_WB_MANUAL_RGAIN_UP:
    case CTRL_IMAGE_RGAIN_DOWN:
    case CTRL_IMAGE_WB_MANUAL_RGAIN_DOWN:
        return relativeStep(cmd);
    case CTRL_IMAGE_BACKLIGHT_ON:
    case CTRL_IMAGE_BACKLIGHT_OFF:
        // Backlight is coded the other way round from the auto/manual pairs: 1 is on and 0 is off.
        mode = cmd == CTRL_IMAGE_BACKLIGHT_ON ? 1 : 0;
        return onvifSetBacklightCompensationMode(onvif, &mode);
    case CTRL_IMAGE_WB_AUTO:
    case CTRL_IMAGE_WB_MANUAL:
        mode = cmd == CTRL_IMAGE_WB_AUTO ? 0 : 1;
        return onvifSetWhiteBalancMode(onvif, &mode);
    case CTRL_IMAGE_INQ_FOCUS_MODE:
    case CTRL_IMAGE_INQ_AE_MODE:
    case CTRL_IMAGE_INQ_WB_MODE:
    case CTRL_IMAGE_INQ_BACKLIGHT:
        return inquiry(cmd, param);
    default:
        LOG_ERR("unknow image cmd");
        return CTRL_ERR_UNKNOWN_CMD;
    }
}

// Moves the iris by ONVIF_IRIS_STEP toward one end of its range. The current value is read from
// the camera first, because the step is relative while the request carries an absolute value.
int ProtocolFactoryOnvif::irisStep(bool towardMax)
{
    OnvifContext *onvif = mClient.onvif;
    int rc = onvifGetImagingSettings(onvif);
    if (rc != 0) {
        return rc;
    }
    float iris = onvif->imagingSettings.exposure.iris;
    float min = onvif->imagingOptions.exposureOptions.irisRange[0];
    float max = onvif->imagingOptions.exposureOptions.irisRange[1];
    // Equal ends leave no room to move, so nothing is sent and the command counts as done.
    if (min == max) {
        return 0;
    }
    // Cameras differ in which way their iris unit runs: the step follows the range's own direction.
    float end = towardMax ? max : min;
    float other = towardMax ? min : max;
    // For a range {0, -22} the maximum end lies below the other one, so a step toward it
    // subtracts: -10 becomes -13, and -20 stops at -22. For {0, 22} the same command adds 3 and
    // stops at 22.
    float value = other < end ? fminf(iris + ONVIF_IRIS_STEP, end) : fmaxf(iris - ONVIF_IRIS_STEP, end);
    msleep(ONVIF_STEP_PAUSE_MS);
    OnvifExposure exposure = {1, 0.0f, 0.0f, value};
    return onvifSetIris(onvif, &exposure);
}

// One step of 1.0 on exposure time, blue gain or red gain. As in irisStep, the current settings
// are read first and a failed read ends the command before anything is changed.
int ProtocolFactoryOnvif::relativeStep(int cmd)
{
    OnvifContext *onvif = mClient.onvif;
    int rc = onvifGetImagingSettings(onvif);
    if (rc != 0) {
        return rc;
    }
    const OnvifImagingSettings &now = onvif->imagingSettings;
    const OnvifImagingOptions &options = onvif->imagingOptions;
    bool up = cmd == CTRL_IMAGE_SHUTTER_UP || cmd == CTRL_IMAGE_SHUTTER_FAST || cmd == CTRL_IMAGE_BGAIN_UP ||
              cmd == CTRL_IMAGE_WB_MANUAL_BGAIN_UP || cmd == CTRL_IMAGE_RGAIN_UP ||
              cmd == CTRL_IMAGE_WB_MANUAL_RGAIN_UP;
    // Clamped at the end it moves toward: with a range of 0 to 100, a gain of 99.5 goes up to 100
    // and one of 0.5 goes down to 0.
    auto step = [up](float value, const float *range) {
        return up ? fminf(value + 1.0f, range[1]) : fmaxf(value - 1.0f, range[0]);
    };
    switch (cmd) {
    case CTRL_IMAGE_SHUTTER_UP:
    case CTRL_IMAGE_SHUTTER_FAST:
    case CTRL_IMAGE_SHUTTER_DOWN:
    case CTRL_IMAGE_SHUTTER_SLOW: {
        OnvifExposure exposure = {1, step(now.exposure.exposureTime, options.exposureOptions.exposureTimeRange),
                                  0.0f, 0.0f};
        msleep(ONVIF_STEP_PAUSE_MS);
        return onvifSetExposureTime(onvif, &exposure);
    }
    case CTRL_IMAGE_BGAIN_UP:
    case CTRL_IMAGE_WB_MANUAL_BGAIN_UP:
    case CTRL_IMAGE_BGAIN_DOWN:
    case CTRL_IMAGE_WB_MANUAL_BGAIN_DOWN: {
        OnvifWhiteBalance balance = {1, 0.0f, step(now.whiteBalanc.cbGain, options.whiteBalanceOptions.cbGainRange)};
        msleep(ONVIF_STEP_PAUSE_MS);
        return onvifSetCbGain(onvif, &balance);
    }
    // The blue gain and shutter commands are handled above, so the red gain commands from runImage
    // end up here.
    default: {
        OnvifWhiteBalance balance = {1, step(now.whiteBalanc.crGain, options.whiteBalanceOptions.crGainRange), 0.0f};
        msleep(ONVIF_STEP_PAUSE_MS);
        return onvifSetCrGain(onvif, &balance);
    }
    }
}

// Reads the settings fresh from the camera and stores the answer in param; the return value just
// tells whether the read worked.
int ProtocolFactoryOnvif::inquiry(int cmd, CtrlParam *param)
{
    OnvifContext *onvif = mClient.onvif;
    if (param == nullptr) {
        return -1;
    }
    int rc = onvifGetImagingSettings(onvif);
    // Set before the error check, so after a failed read the caller finds "unknown" and not an
    // older answer.
    setInquiryResult(param, INQ_RESULT_UNKNOWN);
    if (rc != 0) {
        return rc;
    }
    const OnvifImagingSettings &now = onvif->imagingSettings;
    // One row per inquiry, pairing the mode just read with its two possible answers. A new inquiry
    // needs a row here and a case in runImage.
    struct {
        int cmd;
        int32_t mode;
        int zero; // InquiryResult of mode 0
        int one;  // of mode 1
    } rows[] = {
        {CTRL_IMAGE_INQ_FOCUS_MODE, now.focus.mode, INQ_FOCUS_AUTO, INQ_FOCUS_MANUAL},
        {CTRL_IMAGE_INQ_AE_MODE, now.exposure.mode, INQ_AE_AUTO, INQ_AE_MANUAL},
        {CTRL_IMAGE_INQ_WB_MODE, now.whiteBalanc.mode, INQ_WB_AUTO, INQ_WB_MANUAL},
        {CTRL_IMAGE_INQ_BACKLIGHT, now.backlightCompensation.mode, INQ_BACKLIGHT_OFF, INQ_BACKLIGHT_ON},
    };
    for (const auto &row : rows) {
        // A mode other than 0 or 1 matches nothing, so the result stays unknown although the call
        // succeeds.
        if (row.cmd == cmd && (row.mode == 0 || row.mode == 1)) {
            setInquiryResult(param, row.mode == 0 ? row.zero : row.one);
        }
    }
    return 0;
}

int ProtocolFactoryOnvif::menuCtrl(int, CtrlParam *)
{
    // refuseMenuCommand takes mLock itself. A guard here would make its try-lock fail, and the
    // answer would be "fail" in place of "not supported".
    return refuseMenuCommand();
}

int ProtocolFactoryOnvif::isPresetTourSupported()
{
    // The read lock keeps the context from being changed by init or freed while it is read. Before
    // a tour query has filled in a count, the answer is 0.
    ReadLockGuard guard(&mLock);
    return mClient.onvif != nullptr && mClient.onvif->maxPresetTourNumber > 0 ? 1 : 0;
}

int ProtocolFactoryOnvif::isPatternSupported()
{
    ReadLockGuard guard(&mLock);
    return mClient.onvif != nullptr && mClient.onvif->type == ONVIF_TYPE_PATTERN ? 1 : 0;
}

int ProtocolFactoryOnvif::isAuxCommandSupported()
{
    ReadLockGuard guard(&mLock);
    return mClient.onvif != nullptr && mClient.onvif->maxAuxiliaryCommands > 0 ? 1 : 0;
}

int ProtocolFactoryOnvif::getCapabilityWord()
{
    ReadLockGuard guard(&mLock);
    if (mClient.onvif == nullptr) {
        return 0;
    }
    int32_t word;
    // Copies the raw bits of the highest pan velocity, with no conversion to a whole number: 1.0
    // comes out as 1065353216. memcpy does this without breaking the aliasing rules.
    memcpy(&word, &mClient.onvif->continuousMovePanTiltX[1], sizeof(word));
    return word;
}

int ProtocolFactoryOnvif::getMaxPresetTourNumber()
{
    ReadLockGuard guard(&mLock);
    return mClient.onvif != nullptr && mClient.onvif->maxPresetTourNumber > 0 ? mClient.onvif->maxPresetTourNumber
                                                                              : 0;
}

int ProtocolFactoryOnvif::getMaxPresetNumber()
{
    ReadLockGuard guard(&mLock);
    // A negative count is reported as 0, so callers can use the result as a limit directly.
    return mClient.onvif != nullptr && mClient.onvif->maxPresetNumber > 0 ? mClient.onvif->maxPresetNumber : 0;
}

int ProtocolFactoryOnvif::getMaxStayTime()
{
    ReadLockGuard guard(&mLock);
    if (mClient.onvif == nullptr || mClient.onvif->maxPresetTourNumber <= 0) {
        return 0;
    }
    // The range is kept in milliseconds and the division drops the remainder: 10500 is reported as
    // 10 seconds.
    return static_cast<int>(mClient.onvif->presetTourOptions.stayTimeRange[1] / 1000);
}

int ProtocolFactoryOnvif::getMinStayTime()
{
    ReadLockGuard guard(&mLock);
    if (mClient.onvif == nullptr || mClient.onvif->maxPresetTourNumber <= 0) {
        return 0;
    }
    // The lower end is cut the same way, so 500 milliseconds is reported as 0 seconds; programTour
    // clamps against the exact range.
    return static_cast<int>(mClient.onvif->presetTourOptions.stayTimeRange[0] / 1000);
}
