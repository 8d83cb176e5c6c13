// Speed rules of the joystick, zoom and focus keys; see JoystickSpeed.h.
#include "app/JoystickSpeed.h"

#include "common/CtrlParam.h"
#include "input/KeyCode.h"
#include "input/McuFrame.h"
#include "store/DeviceInfo.h"
#include "store/SettingsRecords.h"

namespace {

// Turns a key code and its raw speed value into the speed fields of a CtrlParam. computeSpeedsFor
// finds the key's computation in the fixed table, takes the deflection nibbles out of the value
// and calls the function of each axis concerned. Those functions choose a formula by protocol
// family and clamp the result to that family's limit. The family is an argument, so the caller
// settles it first, with speedFamilyOf. Nothing is kept between calls.
struct SpeedRow {
    int keyCode;
    int computation;
};

// In this order: pan, tilt, the diagonals (pan and tilt), zoom, focus.
const SpeedRow kSpeedTable[] = {
    {KEYCODE_JOY_LEFT, SPEED_COMPUTE_PAN},
    {KEYCODE_JOY_RIGHT, SPEED_COMPUTE_PAN},
    {KEYCODE_JOY_UP, SPEED_COMPUTE_TILT},
    {KEYCODE_JOY_DOWN, SPEED_COMPUTE_TILT},
    {KEYCODE_JOY_UP_LEFT, SPEED_COMPUTE_PAN_TILT},
    {KEYCODE_JOY_DOWN_LEFT, SPEED_COMPUTE_PAN_TILT},
    {KEYCODE_JOY_UP_RIGHT, SPEED_COMPUTE_PAN_TILT},
    {KEYCODE_JOY_DOWN_RIGHT, SPEED_COMPUTE_PAN_TILT},
    {KEYCODE_TELE, SPEED_COMPUTE_ZOOM},
    {KEYCODE_WIDE, SPEED_COMPUTE_ZOOM},
    {KEYCODE_FOCUS_FAR, SPEED_COMPUTE_FOCUS},
    {KEYCODE_FOCUS_NEAR, SPEED_COMPUTE_FOCUS},
};

// The keypad sends 0..8; the record has room for 0..15.
int nibble(int value, int shift)
{
    // The mask comes first, so the result is 0..8 even for a negative value. 0x5C gives 12 at
    // shift 0, cut to 8, and 5 at shift 4.
    int n = (value >> shift) & 0x0F;
    return n > JOYSTICK_NIBBLE_MAX ? JOYSTICK_NIBBLE_MAX : n;
}

// Products in 64 bits: a limit edited to anything an int holds must not overflow.
float clampTo(double value, float limit)
{
    return clampCtrlFloat(static_cast<float>(value), limit);
}

} // namespace

int speedFamilyOf(int activeInterface, int networkProtocol, int analogProtocol)
{
    // Any interface value other than ACTIVE_INTERFACE_NETWORK selects the analog protocol.
    int protocol = (activeInterface == ACTIVE_INTERFACE_NETWORK) ? networkProtocol : analogProtocol;
    switch (protocol) {
    case PROTOCOL_ONVIF:
        return SPEED_FAMILY_ONVIF;
    case PROTOCOL_PELCOD:
    case PROTOCOL_PELCOP:
        return SPEED_FAMILY_PELCO;
    default:
        return SPEED_FAMILY_VISCA;
    }
}

int speedComputationOf(int keyCode)
{
    for (const SpeedRow &row : kSpeedTable) {
        if (row.keyCode == keyCode) {
            return row.computation;
        }
    }
    return SPEED_COMPUTE_NONE;
}

float panSpeedOf(int family, int p, int pmax)
{
    const int64_t n = p;
    const int64_t limit = pmax;
    switch (family) {
    case SPEED_FAMILY_ONVIF:
        // Full deflection 8 with limit 24 gives 192 / 192 = 1.0, the top of the range.
        return clampTo(static_cast<double>(n * limit) / 192.0, ONVIF_SPEED_LIMIT);
    case SPEED_FAMILY_PELCO:
        // Deflection 8 with limit 24 gives 192 / 3.5 + 8 = 62.9, just under the limit of 63.
        return clampTo(static_cast<double>(n * limit) / 3.5 + static_cast<double>(n), PELCO_SPEED_LIMIT);
    default: {
        // Integer steps: deflection 8 with limit 24 gives (38 + 8 + 2) / 2 = 24, and deflection 1
        // gives (4 + 1 + 2) / 2 = 3. Deflection 0 still gives 1 when the limit allows it.
        int64_t speed = ((n * limit) / 5 + n + 2) / 2;
        // The camera's own limit is applied before the protocol's, so a camera set to 10 stays at
        // 10 although VISCA would take 24.
        if (speed > limit) {
            speed = limit;
        }
        return clampTo(static_cast<double>(speed), VISCA_PAN_SPEED_LIMIT);
    }
    }
}

float tiltSpeedOf(int family, int t, int tmax)
{
    const int64_t n = t;
    const int64_t limit = tmax;
    switch (family) {
    case SPEED_FAMILY_ONVIF:
        // Deflection 8 with limit 20 gives 160 / 160 = 1.0.
        return clampTo(static_cast<double>(n * limit) / 160.0, ONVIF_SPEED_LIMIT);
    case SPEED_FAMILY_PELCO:
        // The division drops the fraction, unlike the pan rule: deflection 8 with limit 20 gives
        // 53 + 8 = 61.
        return clampTo(static_cast<double>((n * limit) / 3 + n), PELCO_SPEED_LIMIT);
    default: {
        // The inner quotient steps up late: with limit 20, deflection 6 gives 6 * (0 + 2) = 12,
        // while 7 gives 7 * (1 + 2) = 21, which the check below cuts to 20.
        int64_t speed = n * ((n * limit) / 140 + 2);
        if (speed > limit) {
            speed = limit;
        }
        return clampTo(static_cast<double>(speed), VISCA_TILT_SPEED_LIMIT);
    }
    }
}

bool zoomSpeedOf(int family, int kind, int v, int zmax, float *out)
{
    // Leaves before anything is written, so the caller's field keeps its value.
    if (family == SPEED_FAMILY_PELCO || out == nullptr) {
        return false;
    }
    const int64_t speed = v & 0xFF;
    const int64_t limit = zmax;
    const bool onvif = (family == SPEED_FAMILY_ONVIF);
    double result;
    if (kind == MCU_CMD_ZOOM_SPEED) {
        // With limit 7, VISCA turns byte 3 into 21 / 4 + 1 = 6 and byte 4 into 8, which the clamp
        // brings to 7. The joystick rule below divides by twice as much, so its byte 4 gives 28 /
        // 8 + 1 = 4.
        result = onvif ? static_cast<double>(speed * limit) / 32.0 : static_cast<double>((speed * limit) / 4 + 1);
    } else if (kind == MCU_CMD_JOYSTICK_ZOOM) {
        result = onvif ? static_cast<double>(speed * limit) / 64.0 : static_cast<double>((speed * limit) / 8 + 1);
    } else {
        // Other kinds get a fixed slow speed that depends on neither the byte nor the camera's
        // limit.
        result = onvif ? 0.1 : 1.0;
    }
    *out = clampTo(result, onvif ? ONVIF_SPEED_LIMIT : VISCA_ZOOM_SPEED_LIMIT);
    return true;
}

bool focusSpeedOf(int family, int grade, float *out)
{
    if (family == SPEED_FAMILY_PELCO || out == nullptr) {
        return false;
    }
    if (family == SPEED_FAMILY_ONVIF) {
        *out = clampTo(static_cast<double>(grade / 8), ONVIF_SPEED_LIMIT);
    } else {
        *out = clampTo(static_cast<double>(grade), VISCA_FOCUS_SPEED_LIMIT);
    }
    return true;
}

int computeSpeedsFor(int keyCode, int kind, int value, int family, const SpeedLimits &limits, CtrlParam *param)
{
    if (param == nullptr) {
        return -1;
    }
    const int t = nibble(value, 0);
    const int p = nibble(value, 4);
    switch (speedComputationOf(keyCode)) {
    case SPEED_COMPUTE_PAN:
        param->panSpeed = panSpeedOf(family, p, limits.panSpeed);
        return 0;
    case SPEED_COMPUTE_TILT:
        param->tiltSpeed = tiltSpeedOf(family, t, limits.tiltSpeed);
        return 0;
    case SPEED_COMPUTE_PAN_TILT:
        param->tiltSpeed = tiltSpeedOf(family, t, limits.tiltSpeed);
        param->panSpeed = panSpeedOf(family, p, limits.panSpeed);
        return 0;
    case SPEED_COMPUTE_ZOOM:
        // A false for Pelco is not passed on: the key is in the table, so the result is 0 and the
        // zoom field stays as the caller filled it.
        zoomSpeedOf(family, kind, value, limits.zoomSpeed, &param->zoomSpeed);
        return 0;
    case SPEED_COMPUTE_FOCUS:
        focusSpeedOf(family, limits.focusSpeedGrade, &param->focusSpeed);
        return 0;
    default:
        return -1;
    }
}
