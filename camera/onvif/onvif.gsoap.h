// gSOAP interface header of the ONVIF client: soapcpp2 turns it into the C-style client calls
// (soap_call___tds__GetCapabilities, ...) at build time. It declares only what the client sends and
// reads. Request members keep the order, names and required members of the official device, media,
// PTZ and imaging definitions; answers may carry more than is declared here (unknown elements are
// skipped). WS-Discovery probes come from gSOAP's 2005/04 import (wsdd10.h, over wsa.h).

#import "wsse.h"
#import "wsa.h"
#import "wsdd10.h"
#import "custom/duration.h"

//gsoap tt schema namespace: http://www.onvif.org/ver10/schema
//gsoap tt schema elementForm: qualified
//gsoap tt schema attributeForm: unqualified

//gsoap tds service name: DeviceBinding
//gsoap tds service type: Device
//gsoap tds service namespace: http://www.onvif.org/ver10/device/wsdl
//gsoap tds schema elementForm: qualified
//gsoap tds service method-style: document
//gsoap tds service method-encoding: literal

//gsoap trt service name: MediaBinding
//gsoap trt service type: Media
//gsoap trt service namespace: http://www.onvif.org/ver10/media/wsdl
//gsoap trt schema elementForm: qualified

//gsoap tptz service name: PTZBinding
//gsoap tptz service type: PTZ
//gsoap tptz service namespace: http://www.onvif.org/ver20/ptz/wsdl
//gsoap tptz schema elementForm: qualified

//gsoap timg service name: ImagingBinding
//gsoap timg service type: Imaging
//gsoap timg service namespace: http://www.onvif.org/ver20/imaging/wsdl
//gsoap timg schema elementForm: qualified

// The camera maker's pattern extension: service and type namespaces of its own.
//gsoap ns1 service name: PtzExtBinding
//gsoap ns1 service namespace: http://www.ptzext.example/onvif/ext/ver10/wsdl
//gsoap ns1 schema elementForm: qualified
//gsoap ns2 schema namespace: http://www.ptzext.example/onvif/ext/ver10/schema
//gsoap ns2 schema elementForm: qualified

// The thermal-camera maker's service.
//gsoap tht service name: ThermalBinding
//gsoap tht service namespace: http://www.thermal.example/ver10/risethermal/wsdl
//gsoap tht schema elementForm: qualified

// The "plus" extension service and schema under the ONVIF namespace (no operation is used).
//gsoap plus schema namespace: http://www.onvif.org/ver10/plus/wsdl
//gsoap pluss schema namespace: http://www.onvif.org/ver10/plus/schema

// The ONVIF network namespace names the device type of discovery probes (dn:NetworkVideoTransmitter);
// soapcpp2 puts a prefix into the namespace table only when a type uses it.
//gsoap dn schema namespace: http://www.onvif.org/ver10/network/wsdl
typedef char *dn__NetworkVideoTransmitter;

/* ------------------------------------------------------------------ common types */

typedef char *tt__ReferenceToken;
typedef char *tt__Name;
typedef char *xsd__anyURI;
typedef char *tt__AuxiliaryData;

enum xsd__boolean { xsd__boolean__false_, xsd__boolean__true_ };

enum tt__CapabilityCategory {
    tt__CapabilityCategory__All, tt__CapabilityCategory__Analytics, tt__CapabilityCategory__Device,
    tt__CapabilityCategory__Events, tt__CapabilityCategory__Imaging, tt__CapabilityCategory__Media,
    tt__CapabilityCategory__PTZ
};
enum tt__StreamType { tt__StreamType__RTP_Unicast, tt__StreamType__RTP_Multicast };
enum tt__TransportProtocol {
    tt__TransportProtocol__UDP, tt__TransportProtocol__TCP, tt__TransportProtocol__RTSP,
    tt__TransportProtocol__HTTP
};
enum tt__PTZPresetTourState {
    tt__PTZPresetTourState__Idle, tt__PTZPresetTourState__Touring, tt__PTZPresetTourState__Paused,
    tt__PTZPresetTourState__Extended
};
enum tt__PTZPresetTourOperation {
    tt__PTZPresetTourOperation__Start, tt__PTZPresetTourOperation__Stop,
    tt__PTZPresetTourOperation__Pause, tt__PTZPresetTourOperation__Extended
};
// Mode enumerations in schema order: the client stores them as these numbers.
enum tt__BacklightCompensationMode { tt__BacklightCompensationMode__OFF, tt__BacklightCompensationMode__ON };
enum tt__ExposureMode { tt__ExposureMode__AUTO, tt__ExposureMode__MANUAL };
enum tt__AutoFocusMode { tt__AutoFocusMode__AUTO, tt__AutoFocusMode__MANUAL };
enum tt__WideDynamicMode { tt__WideDynamicMode__OFF, tt__WideDynamicMode__ON };
enum tt__WhiteBalanceMode { tt__WhiteBalanceMode__AUTO, tt__WhiteBalanceMode__MANUAL };

struct tt__FloatRange { float Min 1; float Max 1; };
struct tt__DurationRange { xsd__duration Min 1; xsd__duration Max 1; };
struct tt__Vector2D { @float x 1; @float y 1; @xsd__anyURI space 0; };
struct tt__Vector1D { @float x 1; @xsd__anyURI space 0; };
struct tt__PTZSpeed { struct tt__Vector2D *PanTilt 0; struct tt__Vector1D *Zoom 0; };

/* ------------------------------------------------------------------ device */

struct tt__DeviceCapabilities { xsd__anyURI XAddr 1; };
struct tt__EventCapabilities { xsd__anyURI XAddr 1; };
struct tt__ImagingCapabilities { xsd__anyURI XAddr 1; };
struct tt__MediaCapabilities { xsd__anyURI XAddr 1; };
struct tt__PTZCapabilities { xsd__anyURI XAddr 1; };
struct tt__Capabilities {
    struct tt__DeviceCapabilities *Device 0;
    struct tt__EventCapabilities *Events 0;
    struct tt__ImagingCapabilities *Imaging 0;
    struct tt__MediaCapabilities *Media 0;
    struct tt__PTZCapabilities *PTZ 0;
};

struct tt__Time { int Hour 1; int Minute 1; int Second 1; };
struct tt__Date { int Year 1; int Month 1; int Day 1; };
struct tt__DateTime { struct tt__Time *Time 1; struct tt__Date *Date 1; };
struct tt__SystemDateTime {
    struct tt__DateTime *UTCDateTime 0;
    struct tt__DateTime *LocalDateTime 0;
};

struct _tds__GetCapabilities { int __sizeCategory; enum tt__CapabilityCategory *Category 0; };
struct _tds__GetCapabilitiesResponse { struct tt__Capabilities *Capabilities 1; };
struct _tds__GetSystemDateAndTime { };
struct _tds__GetSystemDateAndTimeResponse { struct tt__SystemDateTime *SystemDateAndTime 1; };
struct _tds__GetDeviceInformation { };
struct _tds__GetDeviceInformationResponse {
    char *Manufacturer 1;
    char *Model 1;
    char *FirmwareVersion 1;
    char *SerialNumber 1;
    char *HardwareId 1;
};

//gsoap tds service method-action: GetCapabilities http://www.onvif.org/ver10/device/wsdl/GetCapabilities
int __tds__GetCapabilities(struct _tds__GetCapabilities *tds__GetCapabilities,
                           struct _tds__GetCapabilitiesResponse *tds__GetCapabilitiesResponse);
//gsoap tds service method-action: GetSystemDateAndTime http://www.onvif.org/ver10/device/wsdl/GetSystemDateAndTime
int __tds__GetSystemDateAndTime(struct _tds__GetSystemDateAndTime *tds__GetSystemDateAndTime,
                                struct _tds__GetSystemDateAndTimeResponse *tds__GetSystemDateAndTimeResponse);
//gsoap tds service method-action: GetDeviceInformation http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation
int __tds__GetDeviceInformation(struct _tds__GetDeviceInformation *tds__GetDeviceInformation,
                                struct _tds__GetDeviceInformationResponse *tds__GetDeviceInformationResponse);

/* ------------------------------------------------------------------ media */

struct tt__VideoSourceConfiguration { tt__ReferenceToken SourceToken 1; };
struct tt__VideoResolution { int Width 1; int Height 1; };
struct tt__VideoEncoderConfiguration { struct tt__VideoResolution *Resolution 1; };
struct tt__Profile {
    tt__Name Name 1;
    struct tt__VideoSourceConfiguration *VideoSourceConfiguration 0;
    struct tt__VideoEncoderConfiguration *VideoEncoderConfiguration 0;
    @tt__ReferenceToken token 1;
};
struct tt__Transport { enum tt__TransportProtocol Protocol 1; };
struct tt__StreamSetup { enum tt__StreamType Stream 1; struct tt__Transport *Transport 1; };
struct tt__MediaUri { xsd__anyURI Uri 1; xsd__duration *Timeout 0; };

struct _trt__GetProfiles { };
struct _trt__GetProfilesResponse { int __sizeProfiles; struct tt__Profile *Profiles 0; };
struct _trt__GetStreamUri { struct tt__StreamSetup *StreamSetup 1; tt__ReferenceToken ProfileToken 1; };
struct _trt__GetStreamUriResponse { struct tt__MediaUri *MediaUri 1; };

//gsoap trt service method-action: GetProfiles http://www.onvif.org/ver10/media/wsdl/GetProfiles
int __trt__GetProfiles(struct _trt__GetProfiles *trt__GetProfiles,
                       struct _trt__GetProfilesResponse *trt__GetProfilesResponse);
//gsoap trt service method-action: GetStreamUri http://www.onvif.org/ver10/media/wsdl/GetStreamUri
int __trt__GetStreamUri(struct _trt__GetStreamUri *trt__GetStreamUri,
                        struct _trt__GetStreamUriResponse *trt__GetStreamUriResponse);

/* ------------------------------------------------------------------ PTZ */

struct tt__Space2DDescription {
    xsd__anyURI URI 1;
    struct tt__FloatRange *XRange 1;
    struct tt__FloatRange *YRange 1;
};
struct tt__Space1DDescription { xsd__anyURI URI 1; struct tt__FloatRange *XRange 1; };
struct tt__PTZSpaces {
    int __sizeContinuousPanTiltVelocitySpace;
    struct tt__Space2DDescription *ContinuousPanTiltVelocitySpace 0;
    int __sizeContinuousZoomVelocitySpace;
    struct tt__Space1DDescription *ContinuousZoomVelocitySpace 0;
};
struct tt__PTZPresetTourSupported { int MaximumNumberOfPresetTours 1; };
struct tt__PTZNodeExtension { struct tt__PTZPresetTourSupported *SupportedPresetTour 0; };
struct tt__PTZNode {
    struct tt__PTZSpaces *SupportedPTZSpaces 1;
    int MaximumNumberOfPresets 1;
    enum xsd__boolean HomeSupported 1;
    int __sizeAuxiliaryCommands;
    tt__AuxiliaryData *AuxiliaryCommands 0;
    struct tt__PTZNodeExtension *Extension 0;
    @tt__ReferenceToken token 1;
};
struct tt__PTZPreset { tt__Name Name 0; @tt__ReferenceToken token 0; };

struct tt__PTZPresetTourPresetDetail { tt__ReferenceToken PresetToken 0; };
struct tt__PTZPresetTourSpot {
    struct tt__PTZPresetTourPresetDetail *PresetDetail 1;
    struct tt__PTZSpeed *Speed 0;
    xsd__duration *StayTime 0;
};
struct tt__PTZPresetTourStatus {
    enum tt__PTZPresetTourState State 1;
    struct tt__PTZPresetTourSpot *CurrentTourSpot 0;
};
// Every member of the starting condition is optional: the element itself is required.
struct tt__PTZPresetTourStartingCondition { };
struct tt__PresetTour {
    tt__Name Name 0;
    struct tt__PTZPresetTourStatus *Status 1;
    enum xsd__boolean AutoStart 1;
    struct tt__PTZPresetTourStartingCondition *StartingCondition 1;
    int __sizeTourSpot;
    struct tt__PTZPresetTourSpot *TourSpot 0;
    @tt__ReferenceToken token 0;
};
struct tt__PTZPresetTourPresetDetailOptions {
    struct tt__Space2DDescription *PanTiltPositionSpace 0;
    struct tt__Space1DDescription *ZoomPositionSpace 0;
};
struct tt__PTZPresetTourSpotOptions {
    struct tt__PTZPresetTourPresetDetailOptions *PresetDetail 1;
    struct tt__DurationRange *StayTime 1;
};
struct tt__PTZPresetTourOptions { struct tt__PTZPresetTourSpotOptions *TourSpot 1; };

struct _tptz__GetNodes { };
struct _tptz__GetNodesResponse { int __sizePTZNode; struct tt__PTZNode *PTZNode 0; };
struct _tptz__ContinuousMove {
    tt__ReferenceToken ProfileToken 1;
    struct tt__PTZSpeed *Velocity 1;
    xsd__duration *Timeout 0;
};
struct _tptz__ContinuousMoveResponse { };
struct _tptz__Stop {
    tt__ReferenceToken ProfileToken 1;
    enum xsd__boolean *PanTilt 0;
    enum xsd__boolean *Zoom 0;
};
struct _tptz__StopResponse { };
struct _tptz__GotoHomePosition { tt__ReferenceToken ProfileToken 1; struct tt__PTZSpeed *Speed 0; };
struct _tptz__GotoHomePositionResponse { };
struct _tptz__SetHomePosition { tt__ReferenceToken ProfileToken 1; };
struct _tptz__SetHomePositionResponse { };
struct _tptz__SendAuxiliaryCommand { tt__ReferenceToken ProfileToken 1; tt__AuxiliaryData AuxiliaryData 1; };
struct _tptz__SendAuxiliaryCommandResponse { };
struct _tptz__GetPresets { tt__ReferenceToken ProfileToken 1; };
struct _tptz__GetPresetsResponse { int __sizePreset; struct tt__PTZPreset *Preset 0; };
struct _tptz__SetPreset {
    tt__ReferenceToken ProfileToken 1;
    char *PresetName 0;
    tt__ReferenceToken PresetToken 0;
};
struct _tptz__SetPresetResponse { tt__ReferenceToken PresetToken 1; };
struct _tptz__GotoPreset {
    tt__ReferenceToken ProfileToken 1;
    tt__ReferenceToken PresetToken 1;
    struct tt__PTZSpeed *Speed 0;
};
struct _tptz__GotoPresetResponse { };
struct _tptz__RemovePreset { tt__ReferenceToken ProfileToken 1; tt__ReferenceToken PresetToken 1; };
struct _tptz__RemovePresetResponse { };
struct _tptz__GetPresetTours { tt__ReferenceToken ProfileToken 1; };
struct _tptz__GetPresetToursResponse { int __sizePresetTour; struct tt__PresetTour *PresetTour 0; };
struct _tptz__GetPresetTourOptions {
    tt__ReferenceToken ProfileToken 1;
    tt__ReferenceToken PresetTourToken 0;
};
struct _tptz__GetPresetTourOptionsResponse { struct tt__PTZPresetTourOptions *Options 1; };
struct _tptz__CreatePresetTour { tt__ReferenceToken ProfileToken 1; };
struct _tptz__CreatePresetTourResponse { tt__ReferenceToken PresetTourToken 1; };
struct _tptz__ModifyPresetTour { tt__ReferenceToken ProfileToken 1; struct tt__PresetTour *PresetTour 1; };
struct _tptz__ModifyPresetTourResponse { };
struct _tptz__OperatePresetTour {
    tt__ReferenceToken ProfileToken 1;
    tt__ReferenceToken PresetTourToken 1;
    enum tt__PTZPresetTourOperation Operation 1;
};
struct _tptz__OperatePresetTourResponse { };
struct _tptz__RemovePresetTour { tt__ReferenceToken ProfileToken 1; tt__ReferenceToken PresetTourToken 1; };
struct _tptz__RemovePresetTourResponse { };
// Not in the official PTZ definitions: cameras with tracks take it in the PTZ namespace.
struct _tptz__OperateTrack {
    tt__ReferenceToken ProfileToken 1;
    tt__ReferenceToken TrackToken 1;
    char *Operation 1;
};
struct _tptz__OperateTrackResponse { };

//gsoap tptz service method-action: GetNodes http://www.onvif.org/ver20/ptz/wsdl/GetNodes
int __tptz__GetNodes(struct _tptz__GetNodes *tptz__GetNodes, struct _tptz__GetNodesResponse *tptz__GetNodesResponse);
//gsoap tptz service method-action: ContinuousMove http://www.onvif.org/ver20/ptz/wsdl/ContinuousMove
int __tptz__ContinuousMove(struct _tptz__ContinuousMove *tptz__ContinuousMove,
                           struct _tptz__ContinuousMoveResponse *tptz__ContinuousMoveResponse);
//gsoap tptz service method-action: Stop http://www.onvif.org/ver20/ptz/wsdl/Stop
int __tptz__Stop(struct _tptz__Stop *tptz__Stop, struct _tptz__StopResponse *tptz__StopResponse);
//gsoap tptz service method-action: GotoHomePosition http://www.onvif.org/ver20/ptz/wsdl/GotoHomePosition
int __tptz__GotoHomePosition(struct _tptz__GotoHomePosition *tptz__GotoHomePosition,
                             struct _tptz__GotoHomePositionResponse *tptz__GotoHomePositionResponse);
//gsoap tptz service method-action: SetHomePosition http://www.onvif.org/ver20/ptz/wsdl/SetHomePosition
int __tptz__SetHomePosition(struct _tptz__SetHomePosition *tptz__SetHomePosition,
                            struct _tptz__SetHomePositionResponse *tptz__SetHomePositionResponse);
//gsoap tptz service method-action: SendAuxiliaryCommand http://www.onvif.org/ver20/ptz/wsdl/SendAuxiliaryCommand
int __tptz__SendAuxiliaryCommand(struct _tptz__SendAuxiliaryCommand *tptz__SendAuxiliaryCommand,
                                 struct _tptz__SendAuxiliaryCommandResponse *tptz__SendAuxiliaryCommandResponse);
//gsoap tptz service method-action: GetPresets http://www.onvif.org/ver20/ptz/wsdl/GetPresets
int __tptz__GetPresets(struct _tptz__GetPresets *tptz__GetPresets,
                       struct _tptz__GetPresetsResponse *tptz__GetPresetsResponse);
//gsoap tptz service method-action: SetPreset http://www.onvif.org/ver20/ptz/wsdl/SetPreset
int __tptz__SetPreset(struct _tptz__SetPreset *tptz__SetPreset,
                      struct _tptz__SetPresetResponse *tptz__SetPresetResponse);
//gsoap tptz service method-action: GotoPreset http://www.onvif.org/ver20/ptz/wsdl/GotoPreset
int __tptz__GotoPreset(struct _tptz__GotoPreset *tptz__GotoPreset,
                       struct _tptz__GotoPresetResponse *tptz__GotoPresetResponse);
//gsoap tptz service method-action: RemovePreset http://www.onvif.org/ver20/ptz/wsdl/RemovePreset
int __tptz__RemovePreset(struct _tptz__RemovePreset *tptz__RemovePreset,
                         struct _tptz__RemovePresetResponse *tptz__RemovePresetResponse);
//gsoap tptz service method-action: GetPresetTours http://www.onvif.org/ver20/ptz/wsdl/GetPresetTours
int __tptz__GetPresetTours(struct _tptz__GetPresetTours *tptz__GetPresetTours,
                           struct _tptz__GetPresetToursResponse *tptz__GetPresetToursResponse);
//gsoap tptz service method-action: GetPresetTourOptions http://www.onvif.org/ver20/ptz/wsdl/GetPresetTourOptions
int __tptz__GetPresetTourOptions(struct _tptz__GetPresetTourOptions *tptz__GetPresetTourOptions,
                                 struct _tptz__GetPresetTourOptionsResponse *tptz__GetPresetTourOptionsResponse);
//gsoap tptz service method-action: CreatePresetTour http://www.onvif.org/ver20/ptz/wsdl/CreatePresetTour
int __tptz__CreatePresetTour(struct _tptz__CreatePresetTour *tptz__CreatePresetTour,
                             struct _tptz__CreatePresetTourResponse *tptz__CreatePresetTourResponse);
//gsoap tptz service method-action: ModifyPresetTour http://www.onvif.org/ver20/ptz/wsdl/ModifyPresetTour
int __tptz__ModifyPresetTour(struct _tptz__ModifyPresetTour *tptz__ModifyPresetTour,
                             struct _tptz__ModifyPresetTourResponse *tptz__ModifyPresetTourResponse);
//gsoap tptz service method-action: OperatePresetTour http://www.onvif.org/ver20/ptz/wsdl/OperatePresetTour
int __tptz__OperatePresetTour(struct _tptz__OperatePresetTour *tptz__OperatePresetTour,
                              struct _tptz__OperatePresetTourResponse *tptz__OperatePresetTourResponse);
//gsoap tptz service method-action: RemovePresetTour http://www.onvif.org/ver20/ptz/wsdl/RemovePresetTour
int __tptz__RemovePresetTour(struct _tptz__RemovePresetTour *tptz__RemovePresetTour,
                             struct _tptz__RemovePresetTourResponse *tptz__RemovePresetTourResponse);
//gsoap tptz service method-action: OperateTrack http://www.onvif.org/ver20/ptz/wsdl/OperateTrack
int __tptz__OperateTrack(struct _tptz__OperateTrack *tptz__OperateTrack,
                         struct _tptz__OperateTrackResponse *tptz__OperateTrackResponse);

/* ------------------------------------------------------------------ imaging */

struct tt__BacklightCompensation20 { enum tt__BacklightCompensationMode Mode 1; float *Level 0; };
struct tt__Exposure20 {
    enum tt__ExposureMode Mode 1;
    float *ExposureTime 0;
    float *Gain 0;
    float *Iris 0;
};
struct tt__FocusConfiguration20 { enum tt__AutoFocusMode AutoFocusMode 1; };
struct tt__WideDynamicRange20 { enum tt__WideDynamicMode Mode 1; float *Level 0; };
struct tt__WhiteBalance20 { enum tt__WhiteBalanceMode Mode 1; float *CrGain 0; float *CbGain 0; };
struct tt__ImagingSettings20 {
    struct tt__BacklightCompensation20 *BacklightCompensation 0;
    float *Brightness 0;
    float *ColorSaturation 0;
    float *Contrast 0;
    struct tt__Exposure20 *Exposure 0;
    struct tt__FocusConfiguration20 *Focus 0;
    float *Sharpness 0;
    struct tt__WideDynamicRange20 *WideDynamicRange 0;
    struct tt__WhiteBalance20 *WhiteBalance 0;
};

struct tt__BacklightCompensationOptions20 {
    int __sizeMode;
    enum tt__BacklightCompensationMode *Mode 1;
    struct tt__FloatRange *Level 0;
};
struct tt__ExposureOptions20 {
    int __sizeMode;
    enum tt__ExposureMode *Mode 1;
    struct tt__FloatRange *ExposureTime 0;
    struct tt__FloatRange *Gain 0;
    struct tt__FloatRange *Iris 0;
};
struct tt__FocusOptions20 { int __sizeAutoFocusModes; enum tt__AutoFocusMode *AutoFocusModes 0; };
struct tt__WideDynamicRangeOptions20 {
    int __sizeMode;
    enum tt__WideDynamicMode *Mode 1;
    struct tt__FloatRange *Level 0;
};
struct tt__WhiteBalanceOptions20 {
    int __sizeMode;
    enum tt__WhiteBalanceMode *Mode 1;
    struct tt__FloatRange *YrGain 0;
    struct tt__FloatRange *YbGain 0;
};
struct tt__ImagingOptions20 {
    struct tt__BacklightCompensationOptions20 *BacklightCompensation 0;
    struct tt__FloatRange *Brightness 0;
    struct tt__FloatRange *ColorSaturation 0;
    struct tt__FloatRange *Contrast 0;
    struct tt__ExposureOptions20 *Exposure 0;
    struct tt__FocusOptions20 *Focus 0;
    struct tt__FloatRange *Sharpness 0;
    struct tt__WideDynamicRangeOptions20 *WideDynamicRange 0;
    struct tt__WhiteBalanceOptions20 *WhiteBalance 0;
};
struct tt__ContinuousFocusOptions { struct tt__FloatRange *Speed 1; };
struct tt__MoveOptions20 { struct tt__ContinuousFocusOptions *Continuous 0; };
struct tt__ContinuousFocus { float Speed 1; };
struct tt__FocusMove { struct tt__ContinuousFocus *Continuous 0; };

struct _timg__GetOptions { tt__ReferenceToken VideoSourceToken 1; };
struct _timg__GetOptionsResponse { struct tt__ImagingOptions20 *ImagingOptions 1; };
struct _timg__GetImagingSettings { tt__ReferenceToken VideoSourceToken 1; };
struct _timg__GetImagingSettingsResponse { struct tt__ImagingSettings20 *ImagingSettings 1; };
struct _timg__SetImagingSettings {
    tt__ReferenceToken VideoSourceToken 1;
    struct tt__ImagingSettings20 *ImagingSettings 1;
    enum xsd__boolean *ForcePersistence 0;
};
struct _timg__SetImagingSettingsResponse { };
struct _timg__GetMoveOptions { tt__ReferenceToken VideoSourceToken 1; };
struct _timg__GetMoveOptionsResponse { struct tt__MoveOptions20 *MoveOptions 1; };
struct _timg__Move { tt__ReferenceToken VideoSourceToken 1; struct tt__FocusMove *Focus 1; };
struct _timg__MoveResponse { };
struct _timg__Stop { tt__ReferenceToken VideoSourceToken 1; };
struct _timg__StopResponse { };

//gsoap timg service method-action: GetOptions http://www.onvif.org/ver20/imaging/wsdl/GetOptions
int __timg__GetOptions(struct _timg__GetOptions *timg__GetOptions,
                       struct _timg__GetOptionsResponse *timg__GetOptionsResponse);
//gsoap timg service method-action: GetImagingSettings http://www.onvif.org/ver20/imaging/wsdl/GetImagingSettings
int __timg__GetImagingSettings(struct _timg__GetImagingSettings *timg__GetImagingSettings,
                               struct _timg__GetImagingSettingsResponse *timg__GetImagingSettingsResponse);
//gsoap timg service method-action: SetImagingSettings http://www.onvif.org/ver20/imaging/wsdl/SetImagingSettings
int __timg__SetImagingSettings(struct _timg__SetImagingSettings *timg__SetImagingSettings,
                               struct _timg__SetImagingSettingsResponse *timg__SetImagingSettingsResponse);
//gsoap timg service method-action: GetMoveOptions http://www.onvif.org/ver20/imaging/wsdl/GetMoveOptions
int __timg__GetMoveOptions(struct _timg__GetMoveOptions *timg__GetMoveOptions,
                           struct _timg__GetMoveOptionsResponse *timg__GetMoveOptionsResponse);
//gsoap timg service method-action: Move http://www.onvif.org/ver20/imaging/wsdl/Move
int __timg__Move(struct _timg__Move *timg__Move, struct _timg__MoveResponse *timg__MoveResponse);
//gsoap timg service method-action: Stop http://www.onvif.org/ver20/imaging/wsdl/FocusStop
int __timg__Stop(struct _timg__Stop *timg__Stop, struct _timg__StopResponse *timg__StopResponse);

/* ------------------------------------------------------------------ pattern extension */

struct ns2__Pattern { @char *token 0; };

struct _ns1__GetPatterns { tt__ReferenceToken ProfileToken 1; };
struct _ns1__GetPatternsResponse { int __sizePattern; struct ns2__Pattern *Pattern 0; };
struct _ns1__StartRecordPattern { tt__ReferenceToken PatternToken 1; };
struct _ns1__StartRecordPatternResponse { };
struct _ns1__StopRecordPattern { tt__ReferenceToken PatternToken 1; };
struct _ns1__StopRecordPatternResponse { };
struct _ns1__RunPattern { tt__ReferenceToken PatternToken 1; };
struct _ns1__RunPatternResponse { };
struct _ns1__StopPattern { tt__ReferenceToken PatternToken 1; };
struct _ns1__StopPatternResponse { };

//gsoap ns1 service method-action: GetPatterns http://www.ptzext.example/onvif/ext/ver10/wsdl/GetPatterns
int __ns1__GetPatterns(struct _ns1__GetPatterns *ns1__GetPatterns,
                       struct _ns1__GetPatternsResponse *ns1__GetPatternsResponse);
//gsoap ns1 service method-action: StartRecordPattern http://www.ptzext.example/onvif/ext/ver10/wsdl/StartRecordPattern
int __ns1__StartRecordPattern(struct _ns1__StartRecordPattern *ns1__StartRecordPattern,
                              struct _ns1__StartRecordPatternResponse *ns1__StartRecordPatternResponse);
//gsoap ns1 service method-action: StopRecordPattern http://www.ptzext.example/onvif/ext/ver10/wsdl/StopRecordPattern
int __ns1__StopRecordPattern(struct _ns1__StopRecordPattern *ns1__StopRecordPattern,
                             struct _ns1__StopRecordPatternResponse *ns1__StopRecordPatternResponse);
//gsoap ns1 service method-action: RunPattern http://www.ptzext.example/onvif/ext/ver10/wsdl/RunPattern
int __ns1__RunPattern(struct _ns1__RunPattern *ns1__RunPattern, struct _ns1__RunPatternResponse *ns1__RunPatternResponse);
//gsoap ns1 service method-action: StopPattern http://www.ptzext.example/onvif/ext/ver10/wsdl/StopPattern
int __ns1__StopPattern(struct _ns1__StopPattern *ns1__StopPattern,
                       struct _ns1__StopPatternResponse *ns1__StopPatternResponse);

/* ------------------------------------------------------------------ thermal service */

enum tht__ZoomSyncModeType { tht__ZoomSyncModeType__Independent, tht__ZoomSyncModeType__VisibleLeads, tht__ZoomSyncModeType__ThermalLeads };

struct _tht__GetZoomMode { };
struct _tht__GetZoomModeResponse { enum tht__ZoomSyncModeType ZoomSyncMode 1; };

//gsoap tht service method-action: GetZoomMode http://www.thermal.example/ver10/risethermal/wsdl/GetZoomMode
int __tht__GetZoomMode(struct _tht__GetZoomMode *tht__GetZoomMode, struct _tht__GetZoomModeResponse *tht__GetZoomModeResponse);
