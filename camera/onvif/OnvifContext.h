// What the ONVIF client knows about one camera (OnvifContext), the request records its operations
// take, and the making and freeing of a context. Owned by ProtocolFactoryOnvif, which serialises every
// call on one context with its own lock; the client itself takes no lock.
#pragma once

#include <cstdint>

#include "common/CtrlParam.h"

#define ONVIF_STATE_INIT 0x400
#define ONVIF_STATE_READY 0x401
#define ONVIF_STATE_FAIL 0x402

#define ONVIF_TYPE_STANDARD 0x500
#define ONVIF_TYPE_PATTERN 0x501

#define ONVIF_AUTH_NONE 0x300
#define ONVIF_AUTH_WSSE 0x301
#define ONVIF_AUTH_DIGEST 0x302

#define ONVIF_XADDR_SIZE 128
#define ONVIF_TOKEN_SIZE 32
// A whole ONVIF ReferenceToken (up to 64 characters) and its terminator: preset tokens are kept
// whole, a cut one would name another preset or none.
#define ONVIF_REFERENCE_TOKEN_SIZE 65
#define ONVIF_MAX_TOURS 32
#define ONVIF_MAX_PRESETS 512
#define ONVIF_MAX_PATTERNS 16
#define ONVIF_MAX_PROFILES 3
#define ONVIF_MAX_AUX_COMMANDS 8
#define ONVIF_AUX_COMMAND_SIZE 64
#define ONVIF_TEXT_SIZE 128

struct http_da_info;

struct OnvifAuth {
    int32_t authMode;          // ONVIF_AUTH_*
    uint8_t digestSaved;       // 1 once a digest challenge is stored in digestInfo
    http_da_info *digestInfo;  // seven heap texts owned by the context
    // The nonce count the next request with the saved nonce sends: 1 after each new challenge, then
    // one up per request across calls, as servers that check the count want.
    uint32_t nonceCount;
};

struct OnvifTourInfo {
    int32_t spotNum; // spots kept, at most ONVIF_TOUR_MAX_SPOTS
    char tourName[ONVIF_TOKEN_SIZE];
    char tourToken[ONVIF_TOKEN_SIZE];
    OnvifTourSpot spots[ONVIF_TOUR_MAX_SPOTS];
};

struct OnvifPresetInfo {
    char name[ONVIF_TOKEN_SIZE];
    char token[ONVIF_REFERENCE_TOKEN_SIZE]; // "" when the camera's token did not fit
};

struct OnvifProfile {
    int32_t width;
    int32_t height;
    char name[ONVIF_TOKEN_SIZE];
    char token[ONVIF_TOKEN_SIZE];
    char sourceToken[ONVIF_TOKEN_SIZE];
};

struct OnvifStreamUri {
    int32_t timeout; // milliseconds, low 32 bits of the camera's duration
    char uri[ONVIF_TEXT_SIZE];
};

struct OnvifPresetTourOptions {
    float panTiltXRange[2];
    float panTiltYRange[2];
    float zoomRange[2];
    int64_t stayTimeRange[2]; // milliseconds
};

// Sub-records of the imaging settings; the imaging setters take records laid out like these.
struct OnvifBacklightCompensation {
    int32_t mode; // 0 OFF, 1 ON
    float level;
};

struct OnvifExposure {
    int32_t mode; // 0 AUTO, 1 MANUAL
    float exposureTime;
    float gain;
    float iris;
};

struct OnvifFocus {
    int32_t mode; // 0 AUTO, 1 MANUAL
};

struct OnvifWideDynamic {
    int32_t mode; // 0 OFF, 1 ON
    float level;
};

struct OnvifWhiteBalance {
    int32_t mode; // 0 AUTO, 1 MANUAL
    float crGain;
    float cbGain;
};

struct OnvifImagingSettings {
    OnvifBacklightCompensation backlightCompensation;
    float brightness;
    float colorSaturation;
    float contrast;
    OnvifExposure exposure;
    OnvifFocus focus;
    float sharpness;
    OnvifWideDynamic wideDynamic;
    OnvifWhiteBalance whiteBalanc;
};

struct OnvifImagingOptions {
    struct {
        int32_t mode;
        float range[2];
    } backlightCompensationOptions;
    float brightnessRange[2];
    float colorSaturationRange[2];
    float contrastRange[2];
    struct {
        int32_t mode;
        float exposureTimeRange[2];
        float gainRange[2];
        float irisRange[2];
    } exposureOptions;
    struct {
        int32_t mode;
    } focusOptions;
    float sharpnessRange[2];
    struct {
        int32_t mode;
        float range[2];
    } wideDynamicOptions;
    struct {
        int32_t mode;
        float cbGainRange[2]; // the camera's Yb gain range
        float crGainRange[2]; // its Yr gain range
    } whiteBalanceOptions;
};

struct OnvifDeviceInformation {
    char manufacturer[ONVIF_TEXT_SIZE];
    char model[ONVIF_TEXT_SIZE];
    char serialNumber[ONVIF_TEXT_SIZE];
    char hardware[ONVIF_TEXT_SIZE];
    char firmware[ONVIF_TEXT_SIZE];
};

struct OnvifContext {
    int32_t state; // ONVIF_STATE_*, written by ProtocolFactoryOnvif::init only
    int32_t type;  // ONVIF_TYPE_*
    OnvifAuth auth;
    int32_t presetNum;     // the camera's count, not capped
    int32_t presetTourNum; // the camera's count, not capped
    float continuousMovePanTiltX[2];
    float continuousMovePanTiltY[2];
    float continuousMoveZoom[2];
    int32_t maxPresetNumber;
    int32_t homeSupport;
    int32_t maxPresetTourNumber;
    int32_t maxAuxiliaryCommands; // the camera's count, not capped
    char auxiliaryCommands[ONVIF_MAX_AUX_COMMANDS][ONVIF_AUX_COMMAND_SIZE];
    OnvifPresetTourOptions presetTourOptions;
    OnvifTourInfo presetTours[ONVIF_MAX_TOURS];
    OnvifPresetInfo presets[ONVIF_MAX_PRESETS];
    float moveSpeedRange[2];
    OnvifImagingOptions imagingOptions;
    OnvifImagingSettings imagingSettings;
    int32_t patternNum; // the camera's count, not capped
    char extXaddr[ONVIF_XADDR_SIZE];
    char patternTokens[ONVIF_MAX_PATTERNS][ONVIF_TOKEN_SIZE];
    int32_t profileNum; // the camera's count, not capped
    OnvifProfile profiles[ONVIF_MAX_PROFILES];
    OnvifStreamUri streamUris[ONVIF_MAX_PROFILES];
    int32_t port;
    char ip[16];
    char username[32];
    char password[32]; // in the clear: both authentication modes need it
    OnvifDeviceInformation deviceInformation;
    char deviceXaddr[ONVIF_XADDR_SIZE];
    char eventsXaddr[ONVIF_XADDR_SIZE]; // stored, not used
    char imagingXaddr[ONVIF_XADDR_SIZE];
    char mediaXaddr[ONVIF_XADDR_SIZE];
    char ptzXaddr[ONVIF_XADDR_SIZE];
    char thermalXaddr[ONVIF_XADDR_SIZE];
    int32_t localDateTime[6]; // hour, minute, second, year, month, day
    int32_t utcDateTime[6];   // same order
};

struct OnvifPresetRequest {
    int32_t number; // the caller's preset number; not read by the client
    char name[ONVIF_TOKEN_SIZE];
    char token[ONVIF_REFERENCE_TOKEN_SIZE];
};

struct OnvifPatternRequest {
    int32_t number; // pattern number 1..16; not read by the client
    char token[ONVIF_TOKEN_SIZE];
};

struct OnvifFocusRequest {
    int32_t mode; // 0 AUTO, 1 MANUAL
    float speed;
};

// A zero-filled context with an empty digest record; null when memory runs out.
OnvifContext *onvifCreateContext();
// Frees the digest texts, the digest record and the context; *context := null. Null does nothing.
void onvifDestroyContext(OnvifContext **context);
// Frees each set text of the record and clears it.
void onvifFreeDigestInfo(http_da_info *info);
