// The ONVIF operations: one function per request, each following the call frame (OnvifCall.h).
// Results: 0; -2 the service address is empty; -1 a null argument, a pattern call on a camera
// without the maker's extension, or no gSOAP context; otherwise the gSOAP error number (1, 2 and 12
// SOAP faults, 28 no connection or no answer, 401 authentication refused). Queries copy what the
// controller needs into the context; a failed query leaves it as it was.
#pragma once

#include "camera/onvif/OnvifContext.h"
#include "camera/onvif/OnvifSoap.h"

// Device service
int onvifGetSystemDateAndTime(OnvifContext *context);
int onvifGetDeviceInfomation(OnvifContext *context);

// Media service
int onvifGetProfiles(OnvifContext *context);
int onvifGetStreamUri(OnvifContext *context, const int *channel); // channel 1..3

// PTZ service
#define ONVIF_MOVE_PANTILT 0
#define ONVIF_MOVE_ZOOM 1
int onvifGetNodes(OnvifContext *context);
int onvifContinuousMove(OnvifContext *context, const float *velocity, int kind);
int onvifContinuousMovePanTilt(OnvifContext *context, const float *velocity); // {x, y}
int onvifContinuousMoveZoom(OnvifContext *context, const float *velocity);    // {x}
int onvifPtzStop(OnvifContext *context, int kind);
int onvifPtzStopPanTilt(OnvifContext *context);
int onvifPtzStopZoom(OnvifContext *context);
int onvifPtzStopAll(OnvifContext *context);
int onvifGotoHomePosition(OnvifContext *context);
int onvifSetHomePosition(OnvifContext *context);
int onvifSendAuxiliaryCommand(OnvifContext *context, const char *command);
int onvifGetPresets(OnvifContext *context);
int onvifCreatePreset(OnvifContext *context, OnvifPresetRequest *request);
int onvifModifyPreset(OnvifContext *context, OnvifPresetRequest *request);
int onvifGotoPreset(OnvifContext *context, OnvifPresetRequest *request);
int onvifRemovePreset(OnvifContext *context, OnvifPresetRequest *request);
int onvifGetPresetTours(OnvifContext *context);
int onvifGetPresetTourOptions(OnvifContext *context);
int onvifCreatePresetTour(OnvifContext *context, OnvifPresetTour *unused);
int onvifModifyPresetTour(OnvifContext *context, const OnvifPresetTour *tour);
int onvifOperatePresetTour(OnvifContext *context, const OnvifPresetTour *tour);
int onvifRemovePresetTour(OnvifContext *context, const OnvifPresetTour *tour);
int onvifOperateTrack(OnvifContext *context, const OnvifPatternRequest *request);

// Imaging service
int onvifGetImagingOptions(OnvifContext *context);
int onvifGetImagingSettings(OnvifContext *context);
int onvifGetFocusMoveOption(OnvifContext *context);
int onvifFocusMove(OnvifContext *context, const OnvifFocusRequest *request);
int onvifFocusMoveStop(OnvifContext *context);
int onvifSetFocusMoveMode(OnvifContext *context, const OnvifFocusRequest *request);
int onvifSetBacklightCompensationMode(OnvifContext *context, const int32_t *mode);
int onvifSetBacklightCompensation(OnvifContext *context, const OnvifBacklightCompensation *value);
int onvifSetBrightness(OnvifContext *context, const float *value);
int onvifSetColorSaturation(OnvifContext *context, const float *value);
int onvifSetContrast(OnvifContext *context, const float *value);
int onvifSetExposureMode(OnvifContext *context, const int32_t *mode);
int onvifSetExposureTime(OnvifContext *context, const OnvifExposure *value);
int onvifSetGain(OnvifContext *context, const OnvifExposure *value);
int onvifSetIris(OnvifContext *context, const OnvifExposure *value);
int onvifSetSharpness(OnvifContext *context, const float *value);
int onvifSetWideDynamicMode(OnvifContext *context, const int32_t *mode);
int onvifSetWideDynamic(OnvifContext *context, const OnvifWideDynamic *value);
int onvifSetWhiteBalancMode(OnvifContext *context, const int32_t *mode);
int onvifSetCrGain(OnvifContext *context, const OnvifWhiteBalance *value);
int onvifSetCbGain(OnvifContext *context, const OnvifWhiteBalance *value);

// The camera maker's pattern extension (extXaddr); -1 unless type is ONVIF_TYPE_PATTERN.
int onvifGetPatternsHik(OnvifContext *context);
int onvifStartRecordPatternHik(OnvifContext *context, const OnvifPatternRequest *request);
int onvifStopRecordPatternHik(OnvifContext *context, const OnvifPatternRequest *request);
int onvifRunPatternHik(OnvifContext *context, const OnvifPatternRequest *request);
int onvifStopPatternHik(OnvifContext *context, const OnvifPatternRequest *request);

// The thermal-camera maker's service (thermalXaddr): logs the zoom synchronisation mode.
int onvifThermalGetZoomMode(OnvifContext *context);
