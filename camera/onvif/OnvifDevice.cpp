// Device and media service operations: clock, identity, profiles, stream address.
#include "camera/onvif/OnvifOperations.h"

#include "camera/onvif/OnvifCall.h"
#include "common/Log.h"
#include "common/Utils.h"

namespace {

// Asks the camera's device service for its clock and identity and its media service for profiles
// and stream addresses, and copies the answers into the context. Each operation checks its
// arguments, makes an OnvifCall on the stack, sends through its run() and reads the response
// before that object goes, because the response points into gSOAP memory. onvifGetProfiles has to
// come before onvifGetStreamUri, which takes its token from the stored profiles. A failed call
// leaves the context's data alone, and a part missing from an answer keeps its earlier value.
void storeDateTime(int32_t *out, const tt__DateTime *value)
{
    if (value == nullptr) {
        return;
    }
    if (value->Time != nullptr) {
        out[0] = value->Time->Hour;
        out[1] = value->Time->Minute;
        out[2] = value->Time->Second;
    }
    if (value->Date != nullptr) {
        out[3] = value->Date->Year;
        out[4] = value->Date->Month;
        out[5] = value->Date->Day;
    }
}

void logDateTime(const char *title, const int32_t *value)
{
    LOG_INFO("%s", title);
    LOG_INFO("year        = %d", value[3]);
    LOG_INFO("month       = %d", value[4]);
    LOG_INFO("day         = %d", value[5]);
    LOG_INFO("hour        = %d", value[0]);
    LOG_INFO("minute      = %d", value[1]);
    LOG_INFO("second      = %d", value[2]);
}

// The generated response gives null for an element the camera left out. The field then keeps its
// text, which is empty in a context fresh from calloc.
void copyText(char *field, const char *text, int size)
{
    if (text != nullptr) {
        copyString(field, text, size);
    }
}

} // namespace

int onvifGetSystemDateAndTime(OnvifContext *context)
{
    if (context == nullptr) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _tds__GetSystemDateAndTime request;
    _tds__GetSystemDateAndTimeResponse response;
    // The lambda captures by reference, so a resend after a digest challenge uses the same request
    // and fills the same response.
    int rc = call.run("soap_call___tds__GetSystemDateAndTime", [&] {
        return soap_call___tds__GetSystemDateAndTime(call.soap(), context->deviceXaddr, nullptr, &request,
                                                     &response);
    });
    if (rc != 0) {
        return rc;
    }
    if (response.SystemDateAndTime != nullptr) {
        storeDateTime(context->localDateTime, response.SystemDateAndTime->LocalDateTime);
        storeDateTime(context->utcDateTime, response.SystemDateAndTime->UTCDateTime);
    }
    // These lines print the context, not the response: a time the camera omitted shows its
    // previous value, or zeros if it was never received.
    logDateTime("UTC Date And Time", context->utcDateTime);
    logDateTime("Local Date And Time", context->localDateTime);
    return 0;
}

int onvifGetDeviceInfomation(OnvifContext *context)
{
    if (context == nullptr) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _tds__GetDeviceInformation request;
    _tds__GetDeviceInformationResponse response;
    int rc = call.run("soap_call___tds__GetDeviceInformation", [&] {
        return soap_call___tds__GetDeviceInformation(call.soap(), context->deviceXaddr, nullptr, &request,
                                                     &response);
    });
    if (rc != 0) {
        return rc;
    }
    OnvifDeviceInformation &info = context->deviceInformation;
    copyText(info.manufacturer, response.Manufacturer, ONVIF_TEXT_SIZE);
    copyText(info.model, response.Model, ONVIF_TEXT_SIZE);
    copyText(info.serialNumber, response.SerialNumber, ONVIF_TEXT_SIZE);
    copyText(info.hardware, response.HardwareId, ONVIF_TEXT_SIZE);
    copyText(info.firmware, response.FirmwareVersion, ONVIF_TEXT_SIZE);
    LOG_INFO("manufacturer     = %s", info.manufacturer);
    LOG_INFO("model            = %s", info.model);
    LOG_INFO("serialNumber     = %s", info.serialNumber);
    LOG_INFO("hardware         = %s", info.hardware);
    LOG_INFO("firmware         = %s", info.firmware);
    return 0;
}

int onvifGetProfiles(OnvifContext *context)
{
    if (context == nullptr) {
        return -1;
    }
    // -2 tells the caller that the media service address is not known, apart from -1 for a null
    // context or a failed set-up. Nothing is sent in that case.
    if (context->mediaXaddr[0] == '\0') {
        return -2;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _trt__GetProfiles request;
    _trt__GetProfilesResponse response;
    int rc = call.run("soap_call___trt__GetProfiles", [&] {
        return soap_call___trt__GetProfiles(call.soap(), context->mediaXaddr, nullptr, &request, &response);
    });
    if (rc != 0) {
        return rc;
    }
    // The camera's full count is kept although at most three profiles are stored. With five
    // profiles, profileNum becomes 5 and only profiles[0] to profiles[2] are filled, so a loop
    // over the array also needs the ONVIF_MAX_PROFILES bound.
    context->profileNum = response.__sizeProfiles;
    for (int i = 0; i < response.__sizeProfiles && i < ONVIF_MAX_PROFILES; i++) {
        const tt__Profile &in = response.Profiles[i];
        OnvifProfile &out = context->profiles[i];
        copyText(out.name, in.Name, ONVIF_TOKEN_SIZE);
        copyText(out.token, in.token, ONVIF_TOKEN_SIZE);
        if (in.VideoSourceConfiguration != nullptr) {
            copyText(out.sourceToken, in.VideoSourceConfiguration->SourceToken, ONVIF_TOKEN_SIZE);
        }
        // Both levels can be absent, so each is tested before use. A profile without an encoder
        // configuration keeps the width and height already in its slot.
        if (in.VideoEncoderConfiguration != nullptr && in.VideoEncoderConfiguration->Resolution != nullptr) {
            out.width = in.VideoEncoderConfiguration->Resolution->Width;
            out.height = in.VideoEncoderConfiguration->Resolution->Height;
        }
        LOG_INFO("token        = %s", out.token);
        LOG_INFO("name         = %s", out.name);
        LOG_INFO("sourceToken  = %s", out.sourceToken);
        LOG_INFO("resolution   = [%d %d]", out.width, out.height);
    }
    return 0;
}

int onvifGetStreamUri(OnvifContext *context, const int *channel)
{
    if (context == nullptr) {
        return -1;
    }
    if (context->mediaXaddr[0] == '\0') {
        return -2;
    }
    // Channels count from 1 and the arrays from 0: channel 1 uses slot 0 and channel 3 uses slot
    // 2. The range test has to precede both uses of *channel - 1 below.
    if (channel == nullptr || *channel < 1 || *channel > ONVIF_MAX_PROFILES) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    // Both records are allocated in the call's gSOAP context, so they outlast a resend and are
    // released with it; deleting them here would free them twice.
    tt__Transport *transport = soap_new_tt__Transport(call.soap());
    tt__StreamSetup *setup = soap_new_tt__StreamSetup(call.soap());
    transport->Protocol = tt__TransportProtocol__RTSP;
    setup->Stream = tt__StreamType__RTP_Unicast;
    setup->Transport = transport;
    _trt__GetStreamUri request;
    _trt__GetStreamUriResponse response;
    request.StreamSetup = setup;
    request.ProfileToken = call.token(context->profiles[*channel - 1].token);
    int rc = call.run("soap_call___trt__GetStreamUri", [&] {
        return soap_call___trt__GetStreamUri(call.soap(), context->mediaXaddr, nullptr, &request, &response);
    });
    if (rc != 0) {
        return rc;
    }
    OnvifStreamUri &out = context->streamUris[*channel - 1];
    if (response.MediaUri != nullptr) {
        copyText(out.uri, response.MediaUri->Uri, ONVIF_TEXT_SIZE);
        if (response.MediaUri->Timeout != nullptr) {
            // The duration is wider than the field. 60000 ms passes unchanged, while 4294967301 ms
            // (2^32 + 5) is stored as 5.
            out.timeout = static_cast<int32_t>(*response.MediaUri->Timeout & 0xffffffff);
        }
    }
    LOG_INFO("rtsp uri = %s", out.uri);
    LOG_INFO("timeout  = %ld", static_cast<long>(out.timeout));
    return 0;
}
