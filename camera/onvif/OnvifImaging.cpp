// Imaging service operations: options, settings, focus moves and the single-value setters.
#include "camera/onvif/OnvifOperations.h"

#include "camera/onvif/OnvifCall.h"
#include "common/Log.h"

namespace {

// Asks a camera's imaging service for its limits and present values, and changes one group of its
// settings or drives its focus. The queries and the focus stop go through simpleImagingCall, which
// builds the request, sends it and hands a successful answer to a callback; the queries' callbacks
// copy it into the context. The setters check their argument and end in setImaging, which builds a
// settings tree holding a single group. A setter does not write the new value into the context, so
// onvifGetImagingSettings has to run again before the context shows it.
void copyRange(float *out, const tt__FloatRange *range)
{
    if (range != nullptr) {
        out[0] = range->Min;
        out[1] = range->Max;
    }
}

// Optional floats arrive as pointers, and null means the camera left the element out. The target
// then keeps the value it had, so an absent element is not mistaken for a reported 0.
void copyFloat(float *out, const float *value)
{
    if (value != nullptr) {
        *out = *value;
    }
}

// Returns from the function that uses it, so it fits only functions with an int result and must
// stand before any work that would need undoing. The null test has to come first because the
// address test reads through the context. The do/while wrapper makes the macro behave as one
// statement, even under an if without braces.
#define IMAGING_CHECKS(context)                                                                               \
    do {                                                                                                      \
        if ((context) == nullptr) {                                                                           \
            return -1;                                                                                        \
        }                                                                                                     \
        if ((context)->imagingXaddr[0] == '\0') {                                                             \
            return -2;                                                                                        \
        }                                                                                                     \
    } while (0)

// Default for onAnswer: requests whose answer carries nothing to keep, such as the focus stop,
// need no callback of their own. The templated operator accepts whichever response type the call
// deduces.
struct NoAnswer {
    template <class Out> void operator()(const Out &) const {}
};

// An imaging request that names only the video source of profile 0; onAnswer reads a successful
// answer while the call's memory still holds it.
template <class In, class Out, class F = NoAnswer>
int simpleImagingCall(OnvifContext *context, const char *callName,
                      int (*send)(struct soap *, const char *, const char *, In *, Out *), F onAnswer = F())
{
    IMAGING_CHECKS(context);
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    // Both are declared after call, so they are destroyed before it, while the gSOAP memory their
    // pointers refer to still exists. Keep this order.
    In request;
    Out response;
    // The source token is read from the context rather than passed in, so profile 0 must have been
    // filled in before an imaging request can name its source.
    request.VideoSourceToken = call.token(context->profiles[0].sourceToken);
    int rc = call.run(callName, [&] { return send(call.soap(), context->imagingXaddr, nullptr, &request, &response); });
    // A failed call skips onAnswer, which is how a query leaves the context untouched on error.
    // The callback returns nothing, so it cannot change the result: an answer with empty content
    // still gives 0.
    if (rc == 0) {
        onAnswer(response);
    }
    return rc;
}

// Optional elements are pointers in the gSOAP structures, so a value to be sent needs an address
// that lives as long as the request. The float is taken from the soap context's memory, which
// gSOAP releases with the context, and the caller must not free it. When the allocation fails the
// result is null, which gSOAP treats as an element that is not there.
float *soapFloat(struct soap *soap, float value)
{
    float *out = static_cast<float *>(soap_malloc(soap, sizeof(float)));
    if (out != nullptr) {
        *out = value;
    }
    return out;
}

// Which group of the settings a setter sends; each sends the group's mode and at most one value.
enum ImagingGroup {
    GROUP_BACKLIGHT,
    GROUP_BRIGHTNESS,
    GROUP_COLOR_SATURATION,
    GROUP_CONTRAST,
    GROUP_EXPOSURE,
    GROUP_FOCUS,
    GROUP_SHARPNESS,
    GROUP_WIDE_DYNAMIC,
    GROUP_WHITE_BALANCE,
};

// Picks which optional value inside a group receives the float. MEMBER_NONE sends the mode alone,
// or goes with the four plain float groups, which have just one place for the value. A member that
// does not belong to the chosen group matches no branch in setImaging, and the value is then not
// sent.
enum ImagingMember { MEMBER_NONE, MEMBER_LEVEL, MEMBER_EXPOSURE_TIME, MEMBER_GAIN, MEMBER_IRIS, MEMBER_CR, MEMBER_CB };

// Shared end of all the setters. Callers must already have checked mode with isMode, because it is
// cast to a gSOAP enumeration here without another test. For example, onvifSetGain with mode 1 and
// gain 20 arrives as GROUP_EXPOSURE, 1, MEMBER_GAIN, 20 and produces an Exposure element holding
// Mode 1 and Gain 20, with no exposure time or iris set.
int setImaging(OnvifContext *context, ImagingGroup group, int32_t mode, ImagingMember member, float value)
{
    IMAGING_CHECKS(context);
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    struct soap *soap = call.soap();
    tt__ImagingSettings20 *settings = soap_new_tt__ImagingSettings20(soap);
    // Exactly one case runs, so a request touches one group and the other members of settings are
    // not assigned. A new group needs its own case, as there is no default branch and an unhandled
    // one would send settings with nothing filled in.
    switch (group) {
    case GROUP_BACKLIGHT:
        settings->BacklightCompensation = soap_new_tt__BacklightCompensation20(soap);
        settings->BacklightCompensation->Mode = static_cast<tt__BacklightCompensationMode>(mode);
        // The level is attached only when asked for. onvifSetBacklightCompensationMode passes
        // MEMBER_NONE with value 0, and without this test that 0 would go out as a real level.
        if (member == MEMBER_LEVEL) {
            settings->BacklightCompensation->Level = soapFloat(soap, value);
        }
        break;
    // Brightness, colour saturation, contrast and sharpness are bare floats without a mode, so
    // these cases ignore both mode and member. The value setters pass 0 and MEMBER_NONE just to
    // fill the parameters.
    case GROUP_BRIGHTNESS:
        settings->Brightness = soapFloat(soap, value);
        break;
    case GROUP_COLOR_SATURATION:
        settings->ColorSaturation = soapFloat(soap, value);
        break;
    case GROUP_CONTRAST:
        settings->Contrast = soapFloat(soap, value);
        break;
    case GROUP_EXPOSURE:
        settings->Exposure = soap_new_tt__Exposure20(soap);
        settings->Exposure->Mode = static_cast<tt__ExposureMode>(mode);
        // At most one of the three values goes out with the mode. Changing gain and iris together
        // therefore takes two calls, each repeating the mode.
        if (member == MEMBER_EXPOSURE_TIME) {
            settings->Exposure->ExposureTime = soapFloat(soap, value);
        } else if (member == MEMBER_GAIN) {
            settings->Exposure->Gain = soapFloat(soap, value);
        } else if (member == MEMBER_IRIS) {
            settings->Exposure->Iris = soapFloat(soap, value);
        }
        break;
    // Focus carries its mode alone; value and member are not looked at. Driving the lens is a
    // separate request, made by onvifFocusMove.
    case GROUP_FOCUS:
        settings->Focus = soap_new_tt__FocusConfiguration20(soap);
        settings->Focus->AutoFocusMode = static_cast<tt__AutoFocusMode>(mode);
        break;
    case GROUP_SHARPNESS:
        settings->Sharpness = soapFloat(soap, value);
        break;
    case GROUP_WIDE_DYNAMIC:
        settings->WideDynamicRange = soap_new_tt__WideDynamicRange20(soap);
        settings->WideDynamicRange->Mode = static_cast<tt__WideDynamicMode>(mode);
        if (member == MEMBER_LEVEL) {
            settings->WideDynamicRange->Level = soapFloat(soap, value);
        }
        break;
    case GROUP_WHITE_BALANCE:
        settings->WhiteBalance = soap_new_tt__WhiteBalance20(soap);
        settings->WhiteBalance->Mode = static_cast<tt__WhiteBalanceMode>(mode);
        // The two gains are sent one at a time, so setting both takes onvifSetCrGain and
        // onvifSetCbGain, each with the same mode.
        if (member == MEMBER_CR) {
            settings->WhiteBalance->CrGain = soapFloat(soap, value);
        } else if (member == MEMBER_CB) {
            settings->WhiteBalance->CbGain = soapFloat(soap, value);
        }
        break;
    }
    _timg__SetImagingSettings request;
    _timg__SetImagingSettingsResponse response;
    request.VideoSourceToken = call.token(context->profiles[0].sourceToken);
    request.ImagingSettings = settings;
    // The lambda captures by reference, which works because request, response and settings stay
    // alive until run has returned. The answer is not read; the result of run is the whole
    // outcome.
    return call.run("soap_call___timg__SetImagingSettings", [&] {
        return soap_call___timg__SetImagingSettings(soap, context->imagingXaddr, nullptr, &request, &response);
    });
}

// The ONVIF enumerations have two values; anything else would not serialise.
bool isMode(int32_t mode)
{
    // Values such as 2 or -1 are refused here, before setImaging casts the number to an
    // enumeration.
    return mode == 0 || mode == 1;
}

} // namespace

// Fills context->imagingOptions with the ranges and modes the camera offers. Each part is
// optional, so every pointer is tested before it is followed, and parts missing from the answer
// keep what the context held before.
int onvifGetImagingOptions(OnvifContext *context)
{
    auto keep = [context](const _timg__GetOptionsResponse &response) {
        const tt__ImagingOptions20 *in = response.ImagingOptions;
        OnvifImagingOptions &out = context->imagingOptions;
        // Leaving here also skips the logging below, while the caller still gets 0 because the
        // request itself succeeded.
        if (in == nullptr) {
            return;
        }
        if (in->BacklightCompensation != nullptr) {
            // The camera lists the modes it supports, but the context has room for one, so the
            // first entry is kept. The count must be tested first, since an empty list has no
            // element 0.
            if (in->BacklightCompensation->__sizeMode > 0) {
                out.backlightCompensationOptions.mode = in->BacklightCompensation->Mode[0];
            }
            copyRange(out.backlightCompensationOptions.range, in->BacklightCompensation->Level);
        }
        copyRange(out.brightnessRange, in->Brightness);
        copyRange(out.colorSaturationRange, in->ColorSaturation);
        copyRange(out.contrastRange, in->Contrast);
        if (in->Exposure != nullptr) {
            if (in->Exposure->__sizeMode > 0) {
                out.exposureOptions.mode = in->Exposure->Mode[0];
            }
            copyRange(out.exposureOptions.exposureTimeRange, in->Exposure->ExposureTime);
            copyRange(out.exposureOptions.gainRange, in->Exposure->Gain);
            copyRange(out.exposureOptions.irisRange, in->Exposure->Iris);
        }
        // Focus contributes only its mode here. The speed limits for moving the lens come from
        // onvifGetFocusMoveOption.
        if (in->Focus != nullptr && in->Focus->__sizeAutoFocusModes > 0) {
            out.focusOptions.mode = in->Focus->AutoFocusModes[0];
        }
        copyRange(out.sharpnessRange, in->Sharpness);
        if (in->WideDynamicRange != nullptr) {
            if (in->WideDynamicRange->__sizeMode > 0) {
                out.wideDynamicOptions.mode = in->WideDynamicRange->Mode[0];
            }
            copyRange(out.wideDynamicOptions.range, in->WideDynamicRange->Level);
        }
        if (in->WhiteBalance != nullptr) {
            if (in->WhiteBalance->__sizeMode > 0) {
                out.whiteBalanceOptions.mode = in->WhiteBalance->Mode[0];
            }
            // The options structure calls these gains Yb and Yr where the settings structure says
            // Cb and Cr. They are paired by their last letter, b with cb and r with cr; swapping
            // them would attach each range to the other gain.
            copyRange(out.whiteBalanceOptions.cbGainRange, in->WhiteBalance->YbGain);
            copyRange(out.whiteBalanceOptions.crGainRange, in->WhiteBalance->YrGain);
        }
        // The log prints the context rather than the answer, so a part the camera left out shows
        // its earlier value.
        LOG_INFO("backlightCompensationOptions.mode   = %d", out.backlightCompensationOptions.mode);
        LOG_INFO("backlightCompensationOptions.range  = [%f %f]", out.backlightCompensationOptions.range[0],
                 out.backlightCompensationOptions.range[1]);
        LOG_INFO("brightnessRange                     = [%f %f]", out.brightnessRange[0], out.brightnessRange[1]);
        LOG_INFO("colorSaturationRange                = [%f %f]", out.colorSaturationRange[0],
                 out.colorSaturationRange[1]);
        LOG_INFO("contrastRange                       = [%f %f]", out.contrastRange[0], out.contrastRange[1]);
        LOG_INFO("exposureOptions.mode                = %d", out.exposureOptions.mode);
        LOG_INFO("exposureOptions.exposureTimeRange   = [%f %f]", out.exposureOptions.exposureTimeRange[0],
                 out.exposureOptions.exposureTimeRange[1]);
        LOG_INFO("exposureOptions.gainRange           = [%f %f]", out.exposureOptions.gainRange[0],
                 out.exposureOptions.gainRange[1]);
        LOG_INFO("exposureOptions.irisRange           = [%f %f]", out.exposureOptions.irisRange[0],
                 out.exposureOptions.irisRange[1]);
        LOG_INFO("focusOptions.mode                   = %d", out.focusOptions.mode);
        LOG_INFO("sharpnessRange                      = [%f %f]", out.sharpnessRange[0], out.sharpnessRange[1]);
        LOG_INFO("wideDynamicOptions.mode             = %d", out.wideDynamicOptions.mode);
        LOG_INFO("wideDynamicOptions.range            = [%f %f]", out.wideDynamicOptions.range[0],
                 out.wideDynamicOptions.range[1]);
        LOG_INFO("whiteBalanceOptions.mode            = %d", out.whiteBalanceOptions.mode);
        LOG_INFO("whiteBalanceOptions.cbGainRange     = [%f %f]", out.whiteBalanceOptions.cbGainRange[0],
                 out.whiteBalanceOptions.cbGainRange[1]);
        LOG_INFO("whiteBalanceOptions.crGainRange     = [%f %f]", out.whiteBalanceOptions.crGainRange[0],
                 out.whiteBalanceOptions.crGainRange[1]);
    };
    return simpleImagingCall(context, "soap_call___timg__GetOptions", soap_call___timg__GetOptions, keep);
}

// Reads the values in force now, where onvifGetImagingOptions reads what is allowed. The lambda
// holds a copy of the context pointer and runs inside simpleImagingCall, before the answer's
// memory is released.
int onvifGetImagingSettings(OnvifContext *context)
{
    auto keep = [context](const _timg__GetImagingSettingsResponse &response) {
        const tt__ImagingSettings20 *in = response.ImagingSettings;
        OnvifImagingSettings &out = context->imagingSettings;
        if (in == nullptr) {
            return;
        }
        if (in->BacklightCompensation != nullptr) {
            // In the settings structure Mode is a single value, not a list as in the options, so
            // it needs no count test once the group is known to exist.
            out.backlightCompensation.mode = in->BacklightCompensation->Mode;
            copyFloat(&out.backlightCompensation.level, in->BacklightCompensation->Level);
        }
        copyFloat(&out.brightness, in->Brightness);
        copyFloat(&out.colorSaturation, in->ColorSaturation);
        copyFloat(&out.contrast, in->Contrast);
        if (in->Exposure != nullptr) {
            out.exposure.mode = in->Exposure->Mode;
            copyFloat(&out.exposure.exposureTime, in->Exposure->ExposureTime);
            copyFloat(&out.exposure.gain, in->Exposure->Gain);
            copyFloat(&out.exposure.iris, in->Exposure->Iris);
        }
        if (in->Focus != nullptr) {
            out.focus.mode = in->Focus->AutoFocusMode;
        }
        copyFloat(&out.sharpness, in->Sharpness);
        if (in->WideDynamicRange != nullptr) {
            out.wideDynamic.mode = in->WideDynamicRange->Mode;
            copyFloat(&out.wideDynamic.level, in->WideDynamicRange->Level);
        }
        if (in->WhiteBalance != nullptr) {
            out.whiteBalanc.mode = in->WhiteBalance->Mode;
            copyFloat(&out.whiteBalanc.crGain, in->WhiteBalance->CrGain);
            copyFloat(&out.whiteBalanc.cbGain, in->WhiteBalance->CbGain);
        }
        LOG_INFO("backlightCompensation.mode   = %d", out.backlightCompensation.mode);
        LOG_INFO("backlightCompensation.level  = %f", out.backlightCompensation.level);
        LOG_INFO("brightness                   = %f", out.brightness);
        LOG_INFO("colorSaturation              = %f", out.colorSaturation);
        LOG_INFO("contrast                     = %f", out.contrast);
        LOG_INFO("exposure.mode                = %d", out.exposure.mode);
        LOG_INFO("exposure.exposureTime        = %f", out.exposure.exposureTime);
        LOG_INFO("exposure.gain                = %f", out.exposure.gain);
        LOG_INFO("exposure.iris                = %f", out.exposure.iris);
        LOG_INFO("focus.mode                   = %d", out.focus.mode);
        LOG_INFO("sharpness                    = %f", out.sharpness);
        LOG_INFO("wideDynamic.mode             = %d", out.wideDynamic.mode);
        LOG_INFO("wideDynamic.level            = %f", out.wideDynamic.level);
        LOG_INFO("whiteBalanc.mode             = %d", out.whiteBalanc.mode);
        LOG_INFO("whiteBalanc.crGain           = %f", out.whiteBalanc.crGain);
        LOG_INFO("whiteBalanc.cbGain           = %f", out.whiteBalanc.cbGain);
    };
    return simpleImagingCall(context, "soap_call___timg__GetImagingSettings", soap_call___timg__GetImagingSettings, keep);
}

// Reads the speed limits for continuous focus moves into moveSpeedRange. A camera without
// continuous focus leaves the range as it was, and the result is still 0.
int onvifGetFocusMoveOption(OnvifContext *context)
{
    auto keep = [context](const _timg__GetMoveOptionsResponse &response) {
        if (response.MoveOptions != nullptr && response.MoveOptions->Continuous != nullptr) {
            copyRange(context->moveSpeedRange, response.MoveOptions->Continuous->Speed);
        }
        LOG_INFO("move speed range    = [%f %f]", context->moveSpeedRange[0], context->moveSpeedRange[1]);
    };
    return simpleImagingCall(context, "soap_call___timg__GetMoveOptions", soap_call___timg__GetMoveOptions, keep);
}

// Starts a continuous focus move at focus->speed; focus->mode plays no part. The speed goes out as
// given, without being compared with moveSpeedRange, so keeping it in range is up to the caller.
// onvifFocusMoveStop ends the move.
int onvifFocusMove(OnvifContext *context, const OnvifFocusRequest *focus)
{
    IMAGING_CHECKS(context);
    // Tested after the service address, so a null focus on a camera without an imaging address
    // gives -2, not -1.
    if (focus == nullptr) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    // Of the kinds of focus move, only Continuous is filled in. Both structures belong to the
    // call's soap context and need no delete.
    tt__FocusMove *move = soap_new_tt__FocusMove(call.soap());
    move->Continuous = soap_new_tt__ContinuousFocus(call.soap());
    move->Continuous->Speed = focus->speed;
    _timg__Move request;
    _timg__MoveResponse response;
    request.VideoSourceToken = call.token(context->profiles[0].sourceToken);
    request.Focus = move;
    return call.run("soap_call___timg__Move", [&] {
        return soap_call___timg__Move(call.soap(), context->imagingXaddr, nullptr, &request, &response);
    });
}

// Needs nothing beyond the source token and has no answer to keep, so the default NoAnswer
// applies.
int onvifFocusMoveStop(OnvifContext *context)
{
    return simpleImagingCall(context, "soap_call___timg__Stop", soap_call___timg__Stop);
}

int onvifSetFocusMoveMode(OnvifContext *context, const OnvifFocusRequest *focus)
{
    if (focus == nullptr || !isMode(focus->mode)) {
        // The conditional operator binds last, so this reads as (no context, or an address is
        // present) gives -1, otherwise -2. It keeps the same priority as IMAGING_CHECKS: with mode
        // 2, a camera with an address gives -1 and one without gives -2. The null test on the
        // context must stay first, as the second half reads through it.
        return context == nullptr || context->imagingXaddr[0] != '\0' ? -1 : -2;
    }
    return setImaging(context, GROUP_FOCUS, focus->mode, MEMBER_NONE, 0);
}

// Generates a setter that sends a group's mode and no value. The argument has to be tested before
// it is dereferenced for setImaging, so a bad one is answered here, with the same -1 and -2 choice
// that IMAGING_CHECKS would make.
#define MODE_SETTER(name, group)                                                                              \
    int name(OnvifContext *context, const int32_t *mode)                                                      \
    {                                                                                                         \
        if (mode == nullptr || !isMode(*mode)) {                                                              \
            return context == nullptr || context->imagingXaddr[0] != '\0' ? -1 : -2;                          \
        }                                                                                                     \
        return setImaging(context, group, *mode, MEMBER_NONE, 0);                                             \
    }

// These four cover the groups that combine a mode with optional values. Their record setters
// further down send the same mode together with one value, so a caller changing only the value
// must still supply a valid mode in the record.
MODE_SETTER(onvifSetBacklightCompensationMode, GROUP_BACKLIGHT)
MODE_SETTER(onvifSetExposureMode, GROUP_EXPOSURE)
MODE_SETTER(onvifSetWideDynamicMode, GROUP_WIDE_DYNAMIC)
MODE_SETTER(onvifSetWhiteBalancMode, GROUP_WHITE_BALANCE)

#define VALUE_SETTER(name, group)                                                                             \
    int name(OnvifContext *context, const float *value)                                                       \
    {                                                                                                         \
        if (value == nullptr) {                                                                               \
            return context == nullptr || context->imagingXaddr[0] != '\0' ? -1 : -2;                          \
        }                                                                                                     \
        return setImaging(context, group, 0, MEMBER_NONE, *value);                                            \
    }

VALUE_SETTER(onvifSetBrightness, GROUP_BRIGHTNESS)
VALUE_SETTER(onvifSetColorSaturation, GROUP_COLOR_SATURATION)
VALUE_SETTER(onvifSetContrast, GROUP_CONTRAST)
VALUE_SETTER(onvifSetSharpness, GROUP_SHARPNESS)

#define RECORD_SETTER(name, type, group, member, field)                                                       \
    int name(OnvifContext *context, const type *value)                                                        \
    {                                                                                                         \
        if (value == nullptr || !isMode(value->mode)) {                                                       \
            return context == nullptr || context->imagingXaddr[0] != '\0' ? -1 : -2;                          \
        }                                                                                                     \
        return setImaging(context, group, value->mode, member, value->field);                                 \
    }

RECORD_SETTER(onvifSetBacklightCompensation, OnvifBacklightCompensation, GROUP_BACKLIGHT, MEMBER_LEVEL, level)
RECORD_SETTER(onvifSetExposureTime, OnvifExposure, GROUP_EXPOSURE, MEMBER_EXPOSURE_TIME, exposureTime)
RECORD_SETTER(onvifSetGain, OnvifExposure, GROUP_EXPOSURE, MEMBER_GAIN, gain)
RECORD_SETTER(onvifSetIris, OnvifExposure, GROUP_EXPOSURE, MEMBER_IRIS, iris)
RECORD_SETTER(onvifSetWideDynamic, OnvifWideDynamic, GROUP_WIDE_DYNAMIC, MEMBER_LEVEL, level)
RECORD_SETTER(onvifSetCrGain, OnvifWhiteBalance, GROUP_WHITE_BALANCE, MEMBER_CR, crGain)
RECORD_SETTER(onvifSetCbGain, OnvifWhiteBalance, GROUP_WHITE_BALANCE, MEMBER_CB, cbGain)
