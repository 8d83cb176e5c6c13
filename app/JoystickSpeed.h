// Joystick deflection, zoom speed and focus grade turned into the speed units of the current camera's
// protocol family. Pure functions of their arguments, so the speed table is tested without a camera.
#pragma once

#include <cstdint>

struct CtrlParam;

// The three rules of the speed computation. ONVIF takes fractions of the camera's range, Pelco a
// byte 0..63, every other protocol (the VISCA transports and any unexpected code) VISCA's own steps.
enum SpeedFamily {
    SPEED_FAMILY_VISCA = 0,
    SPEED_FAMILY_ONVIF = 1,
    SPEED_FAMILY_PELCO = 2,
};

// The family of the camera: its network protocol while the network interface is active, else its
// analog protocol.
int speedFamilyOf(int activeInterface, int networkProtocol, int analogProtocol);

// The current camera's limits: its own pan, tilt and zoom speeds and the keyboard's focus grade.
struct SpeedLimits {
    int32_t panSpeed;
    int32_t tiltSpeed;
    int32_t zoomSpeed;
    int32_t focusSpeedGrade;
};

// What a row of the speed table computes.
enum SpeedComputation {
    SPEED_COMPUTE_NONE = 0,
    SPEED_COMPUTE_PAN,
    SPEED_COMPUTE_TILT,
    SPEED_COMPUTE_PAN_TILT,
    SPEED_COMPUTE_ZOOM,
    SPEED_COMPUTE_FOCUS,
};

// The computation of a key code in the fixed speed table; SPEED_COMPUTE_NONE for a code outside it.
int speedComputationOf(int keyCode);

// The largest value each protocol takes: the results are clamped to these before they are sent, so a
// limit edited beyond a protocol's range (or a deflection beyond the keypad's) never reaches a camera.
#define JOYSTICK_NIBBLE_MAX 8
#define ONVIF_SPEED_LIMIT 1.0f
#define PELCO_SPEED_LIMIT 63.0f
#define VISCA_PAN_SPEED_LIMIT 24.0f
#define VISCA_TILT_SPEED_LIMIT 20.0f
#define VISCA_ZOOM_SPEED_LIMIT 7.0f
#define VISCA_FOCUS_SPEED_LIMIT 7.0f

// Pan speed of deflection nibble p with limit pmax; tilt speed of nibble t with limit tmax.
float panSpeedOf(int family, int p, int pmax);
float tiltSpeedOf(int family, int t, int tmax);
// Zoom speed of an event of this kind (McuCmd) with speed byte v and limit zmax. False for Pelco,
// which takes no zoom speed: the caller leaves the field as it was.
bool zoomSpeedOf(int family, int kind, int v, int zmax, float *out);
// Focus speed of the focus grade; false for Pelco (field untouched).
bool focusSpeedOf(int family, int grade, float *out);

// Runs the speed-table row of keyCode on param (which the caller zero-filled): the deflection in the
// low byte of value (low nibble tilt, high nibble pan) or the zoom speed byte. Writes nothing and
// returns -1 for a key code outside the table or a null param; 0 otherwise.
int computeSpeedsFor(int keyCode, int kind, int value, int family, const SpeedLimits &limits, CtrlParam *param);
