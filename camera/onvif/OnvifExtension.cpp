// Operations of the two camera makers' services: the pattern extension and the thermal service.
#include "camera/onvif/OnvifOperations.h"

#include "camera/onvif/OnvifCall.h"
#include "common/Log.h"
#include "common/Utils.h"

// Drives two camera-specific SOAP services: pattern recording and playback at extXaddr, and the
// thermal zoom mode at thermalXaddr. The pattern operations require a context of type
// ONVIF_TYPE_PATTERN, while the thermal one goes by whether its address is set.
// onvifGetPatternsHik stores the camera's pattern tokens in the context, but the four commands
// take theirs from the caller's OnvifPatternRequest. Each operation makes its own OnvifCall and is
// done with the response before that object is destroyed.
int onvifGetPatternsHik(OnvifContext *context)
{
    if (context == nullptr || context->type != ONVIF_TYPE_PATTERN) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _ns1__GetPatterns request;
    _ns1__GetPatternsResponse response;
    // Patterns are asked for on the first stored profile, so onvifGetProfiles has to have filled
    // slot 0 beforehand; otherwise the token is empty.
    request.ProfileToken = call.token(context->profiles[0].token);
    int rc = call.run("soap_call___ns1__GetPatterns", [&] {
        return soap_call___ns1__GetPatterns(call.soap(), context->extXaddr, nullptr, &request, &response);
    });
    if (rc != 0) {
        return rc;
    }
    // This is the camera's count, not the number stored. With 20 patterns, patternNum is 20 and
    // only patternTokens[0] to patternTokens[15] are written, so readers need both bounds. An
    // entry without a token keeps the slot's earlier text.
    context->patternNum = response.__sizePattern;
    for (int i = 0; i < response.__sizePattern && i < ONVIF_MAX_PATTERNS; i++) {
        if (response.Pattern[i].token != nullptr) {
            copyString(context->patternTokens[i], response.Pattern[i].token, ONVIF_TOKEN_SIZE);
        }
    }
    LOG_INFO("patternNum = %d", context->patternNum);
    return 0;
}

// The four pattern commands differ only in their request element.
#define PATTERN_CALL(name, element)                                                                           \
    int name(OnvifContext *context, const OnvifPatternRequest *pattern)                                       \
    {                                                                                                         \
        if (context == nullptr || context->type != ONVIF_TYPE_PATTERN || pattern == nullptr) {                \
            return -1;                                                                                        \
        }                                                                                                     \
        OnvifCall call(context);                                                                              \
        if (!call.ready()) {                                                                                  \
            return -1;                                                                                        \
        }                                                                                                     \
        _ns1__##element request;                                                                              \
        _ns1__##element##Response response;                                                                   \
        request.PatternToken = call.token(pattern->token);                                                    \
        return call.run("soap_call___ns1__" #element, [&] {                                                   \
            return soap_call___ns1__##element(call.soap(), context->extXaddr, nullptr, &request, &response);  \
        });                                                                                                   \
    }

// Each use defines a whole function, pasting the element name into the request type, the response
// type, the generated call and the logged name. The result of run() is returned as it is, and
// nothing from the response is kept.
PATTERN_CALL(onvifStartRecordPatternHik, StartRecordPattern)
PATTERN_CALL(onvifStopRecordPatternHik, StopRecordPattern)
PATTERN_CALL(onvifRunPatternHik, RunPattern)
PATTERN_CALL(onvifStopPatternHik, StopPattern)

int onvifThermalGetZoomMode(OnvifContext *context)
{
    if (context == nullptr) {
        return -1;
    }
    // -2 marks a camera with no thermal address in its context, so a caller can tell it from a
    // failed set-up, which gives -1.
    if (context->thermalXaddr[0] == '\0') {
        return -2;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _tht__GetZoomMode request;
    _tht__GetZoomModeResponse response;
    int rc = call.run("soap_call___tht__GetZoomMode", [&] {
        return soap_call___tht__GetZoomMode(call.soap(), context->thermalXaddr, nullptr, &request, &response);
    });
    // The mode is only logged; neither the context nor the return value carries it.
    if (rc == 0) {
        LOG_INFO("ZoomSyncMode = %d", static_cast<int>(response.ZoomSyncMode));
    }
    return rc;
}
