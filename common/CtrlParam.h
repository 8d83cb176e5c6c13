// The parameter block of every camera control call. It crosses the display-event socket unchanged as
// a fixed 2040-byte little-endian image, so its layout (and that of the tour records inside it) is
// pinned here by static_asserts; the controller zeroes the whole block before filling a command's fields.
#pragma once

#include <cstddef>
#include <cstdint>

#define PELCO_TOUR_MAX_POINTS 32
#define ONVIF_TOUR_MAX_SPOTS 32

struct PelcoTourPoint {
    int32_t preset;
    int32_t stayTime; // seconds
    int32_t speed;
};

// A Pelco tour as the menus program it; tour numbers are 0-based (the number typed minus one).
struct PelcoTour {
    int32_t tour;
    int32_t count; // points used, at most PELCO_TOUR_MAX_POINTS
    PelcoTourPoint points[PELCO_TOUR_MAX_POINTS];
};

struct OnvifTourSpot {
    int64_t stayTime; // milliseconds
    float speed;      // of the move to the spot: pan, tilt and zoom speed alike
    char presetToken[32];
    uint8_t reserved[4];
};

struct OnvifPresetTour {
    int32_t tour; // the number the operator typed; the tour token is its decimal text
    int32_t spotNum; // 0..ONVIF_TOUR_MAX_SPOTS
    char tourName[32];
    char tourToken[32];
    OnvifTourSpot spots[ONVIF_TOUR_MAX_SPOTS];
};

struct CtrlParam {
    uint8_t address;     // new VISCA address 1..7 for CTRL_OTHER_SET_ADDRESS
    uint8_t presetSpeed; // for CTRL_PTZ_PRESET_SPEED
    uint8_t reserved0[2];
    int32_t preset;
    int32_t tour;    // Pelco CTRL_PTZ_CALL_TOUR, 0-based
    int32_t pattern; // ONVIF pattern 1..16
    // Speeds in the protocol's own units: Pelco 0..63, VISCA pan 1..24 / tilt 1..20 / zoom and
    // focus 0..7, ONVIF a fraction 0..1. A call may clamp them in place.
    float panSpeed;
    float tiltSpeed;
    float zoomSpeed;
    float focusSpeed;
    PelcoTour pelcoTour;
    OnvifPresetTour onvifTour;
    int32_t result; // out: the InquiryResult of the inquiry commands
    uint8_t reserved1[4];
};

static_assert(sizeof(PelcoTourPoint) == 12, "PelcoTourPoint image");
static_assert(sizeof(PelcoTour) == 392, "PelcoTour image");
static_assert(offsetof(PelcoTour, count) == 4, "PelcoTour layout");
static_assert(offsetof(PelcoTour, points) == 8, "PelcoTour layout");
static_assert(sizeof(OnvifTourSpot) == 48, "OnvifTourSpot image");
static_assert(offsetof(OnvifTourSpot, speed) == 8, "OnvifTourSpot layout");
static_assert(offsetof(OnvifTourSpot, presetToken) == 12, "OnvifTourSpot layout");
static_assert(offsetof(OnvifTourSpot, reserved) == 44, "OnvifTourSpot layout");
static_assert(sizeof(OnvifPresetTour) == 1608, "OnvifPresetTour image");
static_assert(offsetof(OnvifPresetTour, spotNum) == 4, "OnvifPresetTour layout");
static_assert(offsetof(OnvifPresetTour, tourName) == 8, "OnvifPresetTour layout");
static_assert(offsetof(OnvifPresetTour, tourToken) == 40, "OnvifPresetTour layout");
static_assert(offsetof(OnvifPresetTour, spots) == 72, "OnvifPresetTour layout");
static_assert(sizeof(CtrlParam) == 2040, "CtrlParam image is 2040 bytes");
static_assert(offsetof(CtrlParam, presetSpeed) == 1, "CtrlParam layout");
static_assert(offsetof(CtrlParam, preset) == 4, "CtrlParam layout");
static_assert(offsetof(CtrlParam, tour) == 8, "CtrlParam layout");
static_assert(offsetof(CtrlParam, pattern) == 12, "CtrlParam layout");
static_assert(offsetof(CtrlParam, panSpeed) == 16, "CtrlParam layout");
static_assert(offsetof(CtrlParam, tiltSpeed) == 20, "CtrlParam layout");
static_assert(offsetof(CtrlParam, zoomSpeed) == 24, "CtrlParam layout");
static_assert(offsetof(CtrlParam, focusSpeed) == 28, "CtrlParam layout");
static_assert(offsetof(CtrlParam, pelcoTour) == 32, "CtrlParam layout");
static_assert(offsetof(CtrlParam, onvifTour) == 424, "CtrlParam layout");
static_assert(offsetof(CtrlParam, result) == 2032, "CtrlParam layout");
static_assert(offsetof(CtrlParam, reserved1) == 2036, "CtrlParam layout");
static_assert(sizeof(float) == 4, "speed fields are float32");

// Stores an inquiry's answer into the block's result; nothing for a null block.
void setInquiryResult(CtrlParam *param, int value);

// A float speed or value of the block brought into 0..limit as a float, before any conversion to an
// integer (converting a NaN or out-of-range float is undefined): NaN and negative give 0, above the
// limit gives the limit.
float clampCtrlFloat(float value, float limit);
