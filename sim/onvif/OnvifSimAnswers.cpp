// Answers of the simulated ONVIF camera; see OnvifSimAnswers.h. Element names, namespaces and order
// follow ver10/device, ver10/media, ver20/ptz, ver20/imaging and ver10/schema/onvif.xsd.
#include "sim/onvif/OnvifSimAnswers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "sim/onvif/SoapXml.h"

namespace {

// Builds the text of the simulated camera's answers: the SOAP content per operation, the envelope
// or fault around it, and the HTTP reply. simAnswer() finds the operation in OPERATIONS, checks
// namespace, path and service, then the profile or video source, and then runs down a chain of
// operation blocks that read the configuration and read or change the state. On success it returns
// bare content, which the caller wraps with simEnvelope() and simHttpReply(); on failure it fills
// the fault with a finished envelope. The state belongs to OnvifCameraSim, whose answer() holds
// its mutex during the call.
const char *PATH_DEVICE = "/onvif/device_service";
const char *PATH_MEDIA = "/onvif/media_service";
const char *PATH_PTZ = "/onvif/ptz_service";
const char *PATH_IMAGING = "/onvif/imaging_service";
const char *PATH_EXT = "/onvif/onvif_ext";
const char *PATH_THERMAL = "/onvif/risethermal";

struct Operation {
    const char *name;
    const char *ns;
    const char *path;
};

// An operation is served at one path in one namespace, and a name without a row is refused. The
// path column must hold the PATH_ constants themselves, because simAnswer() also compares them as
// pointers. The two Stop rows carry the qualified names that OnvifCameraSim::answer() makes from
// the namespace, as the plain name would fit both services. A new row also needs a block of its
// own in simAnswer().
const Operation OPERATIONS[] = {
    {"GetCapabilities", NS_TDS, PATH_DEVICE},       {"GetSystemDateAndTime", NS_TDS, PATH_DEVICE},
    {"GetDeviceInformation", NS_TDS, PATH_DEVICE},  {"GetProfiles", NS_TRT, PATH_MEDIA},
    {"GetStreamUri", NS_TRT, PATH_MEDIA},           {"GetNodes", NS_TPTZ, PATH_PTZ},
    {"ContinuousMove", NS_TPTZ, PATH_PTZ},          {"PTZ.Stop", NS_TPTZ, PATH_PTZ},
    {"GotoHomePosition", NS_TPTZ, PATH_PTZ},        {"SetHomePosition", NS_TPTZ, PATH_PTZ},
    {"SendAuxiliaryCommand", NS_TPTZ, PATH_PTZ},    {"GetPresets", NS_TPTZ, PATH_PTZ},
    {"SetPreset", NS_TPTZ, PATH_PTZ},               {"GotoPreset", NS_TPTZ, PATH_PTZ},
    {"RemovePreset", NS_TPTZ, PATH_PTZ},            {"GetPresetTours", NS_TPTZ, PATH_PTZ},
    {"GetPresetTourOptions", NS_TPTZ, PATH_PTZ},    {"CreatePresetTour", NS_TPTZ, PATH_PTZ},
    {"ModifyPresetTour", NS_TPTZ, PATH_PTZ},        {"OperatePresetTour", NS_TPTZ, PATH_PTZ},
    {"RemovePresetTour", NS_TPTZ, PATH_PTZ},        {"OperateTrack", NS_TPTZ, PATH_PTZ},
    {"GetOptions", NS_TIMG, PATH_IMAGING},          {"GetImagingSettings", NS_TIMG, PATH_IMAGING},
    {"SetImagingSettings", NS_TIMG, PATH_IMAGING},  {"GetMoveOptions", NS_TIMG, PATH_IMAGING},
    {"Move", NS_TIMG, PATH_IMAGING},                {"Imaging.Stop", NS_TIMG, PATH_IMAGING},
    {"GetPatterns", NS_PTZ_EXT, PATH_EXT},          {"StartRecordPattern", NS_PTZ_EXT, PATH_EXT},
    {"StopRecordPattern", NS_PTZ_EXT, PATH_EXT},    {"RunPattern", NS_PTZ_EXT, PATH_EXT},
    {"StopPattern", NS_PTZ_EXT, PATH_EXT},          {"GetZoomMode", NS_THERMAL, PATH_THERMAL},
};

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: the first pass writes nothing and yields the length, the second fills a string of
// that size. The first pass uses up args, so the second needs a copy made beforehand. A formatting
// error gives an empty string.
std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        // The + 1 makes room for the NUL, which lands on the string's own terminator; without it
        // the last character would be cut off.
        vsnprintf(&out[0], out.size() + 1, fmt, again);
    }
    va_end(again);
    return out;
}

// values holds the minimum, then the maximum. %g drops trailing zeros, so -1.0 is written as -1,
// and it changes to exponents for large numbers: 1000000 would come out as 1e+06.
std::string range(const char *element, const float *values)
{
    return format("<tt:%s><tt:Min>%g</tt:Min><tt:Max>%g</tt:Max></tt:%s>", element, values[0], values[1], element);
}

// Whole seconds and a three-digit remainder: 1500 ms gives PT1.500S. The zero padding is needed,
// as 1005 ms would otherwise read PT1.5S.
std::string duration(int64_t ms)
{
    return format("PT%lld.%03lldS", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
}

// Adds up pairs of number and unit and returns milliseconds, or -1 for a missing PT, a missing
// number or an unknown unit. PT1M30S adds 60 and 30 seconds and gives 90000; a bare PT gives 0.
int64_t parseDuration(const std::string &text)
{
    // PTnS, PTn.mmmS, PTnMnS: enough for the stay times a client sends.
    double seconds = 0;
    const char *p = text.c_str();
    if (text.compare(0, 2, "PT") != 0) {
        return -1;
    }
    p += 2;
    while (*p != '\0') {
        char *end = nullptr;
        double value = strtod(p, &end);
        // strtod leaves end at p when it finds no number. Without this test PTS would pass as zero
        // seconds.
        if (end == p) {
            return -1;
        }
        if (*end == 'H') {
            seconds += value * 3600;
        } else if (*end == 'M') {
            seconds += value * 60;
        } else if (*end == 'S') {
            seconds += value;
        } else {
            return -1;
        }
        p = end + 1;
    }
    // The cast truncates, so the added half rounds to the nearest millisecond: 1.2346 s gives
    // 1235.
    return static_cast<int64_t>(seconds * 1000 + 0.5);
}

const char *mode(int value, const char *zero, const char *one)
{
    return value == 0 ? zero : one;
}

// The reverse of mode(), with 0 for any text but the one name, so an unknown mode ends up as AUTO
// or OFF.
int modeOf(const std::string &text, const char *one)
{
    return text == one ? 1 : 0;
}

} // namespace

// A status other than 200, 400 and 401 gets the reason phrase of a 500. extraHeaders must be empty
// or end with CRLF, because the blank line that closes the header block follows it directly.
// Content-Length counts the bytes of body, which is appended unformatted. Connection: close
// matches the server, which handles one request per connection.
std::string simHttpReply(int status, const std::string &body, const std::string &extraHeaders)
{
    const char *reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : status == 401 ? "Unauthorized"
                                                                                               : "Internal Server Error";
    return format("HTTP/1.1 %d %s\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: %zu\r\n"
                  "Connection: close\r\n%s\r\n",
                  status, reason, body.size(), extraHeaders.c_str()) +
           body;
}

// Declares the prefixes that the answer fragments use, so they need no declarations of their own.
// A fragment with a new prefix needs it added here, or a namespace-aware parser will reject the
// answer. body is inserted unchanged and must already be XML.
std::string simEnvelope(const std::string &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<env:Envelope xmlns:env=\"" NS_SOAP12 "\" xmlns:tt=\"" NS_TT "\" xmlns:dev=\"" NS_TDS
           "\" xmlns:med=\"" NS_TRT "\" xmlns:ptz=\"" NS_TPTZ "\" xmlns:img=\"" NS_TIMG "\" xmlns:pe=\"" NS_PTZ_EXT
           "\" xmlns:pes=\"" NS_PTZ_EXT_SCHEMA "\" xmlns:th=\"" NS_THERMAL "\">"
           "<env:Body>" +
           body + "</env:Body></env:Envelope>\n";
}

// code is Sender or Receiver without a prefix, and it also settles the HTTP status:
// OnvifCameraSim::answer() sends 500 when the fault text contains Receiver and 400 otherwise. A
// Sender fault must therefore not use that word in its reason. The ter prefix is declared on the
// fault because simEnvelope() does not declare it.
std::string simFault(const char *code, const char *subcode, const char *reason)
{
    return simEnvelope(format("<env:Fault xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Code>"
                              "<env:Value>env:%s</env:Value><env:Subcode><env:Value>%s</env:Value></env:Subcode>"
                              "</env:Code><env:Reason><env:Text xml:lang=\"en\">%s</env:Text></env:Reason>"
                              "</env:Fault>",
                              code, subcode, reason));
}

std::string simAnswer(const OnvifSimConfig &config, OnvifSimState &state, const std::string &operation,
                      const std::string &ns, const std::string &path, mxml_node_t *request, int port,
                      std::string *fault)
{
    const Operation *known = nullptr;
    for (const Operation &op : OPERATIONS) {
        if (operation == op.name) {
            known = &op;
        }
    }
    bool served = known != nullptr && ns == known->ns && path == known->path &&
                  !(known->path == PATH_PTZ && !config.ptzService) &&
                  !(known->path == PATH_IMAGING && !config.imagingService) &&
                  !(known->path == PATH_EXT && !config.patternExtension);
    if (!served) {
        *fault = simFault("Receiver", "ter:ActionNotSupported", "action not supported");
        return "";
    }
    // Every PTZ and pattern request names the first profile; every imaging request its video source.
    std::string profile = soapxml::childText(request, known->ns, "ProfileToken", "<none>");
    std::string source = soapxml::childText(request, NS_TIMG, "VideoSourceToken", "<none>");
    bool needsProfile = (known->path == PATH_PTZ && operation != "GetNodes") || operation == "GetPatterns" || operation == "GetStreamUri";
    if ((needsProfile && profile != "profile_1") || (known->path == PATH_IMAGING && source != "source_1")) {
        *fault = simFault("Sender", "ter:NoProfile", "unknown profile or video source");
        return "";
    }
    std::string host = config.advertisedHost.empty() ? "127.0.0.1" : config.advertisedHost;
    int shownPort = config.advertisedPort != 0 ? config.advertisedPort : port;
    std::string base = shownPort == 80 ? "http://" + host : format("http://%s:%d", host.c_str(), shownPort);

    if (operation == "GetCapabilities") {
        std::string caps;
        if (config.deviceCapability) {
            caps += "<tt:Device><tt:XAddr>" + base + PATH_DEVICE + "</tt:XAddr></tt:Device>";
        }
        caps += "<tt:Events><tt:XAddr>" + base + "/onvif/event_service</tt:XAddr>"
                "<tt:WSSubscriptionPolicySupport>false</tt:WSSubscriptionPolicySupport>"
                "<tt:WSPullPointSupport>true</tt:WSPullPointSupport>"
                "<tt:WSPausableSubscriptionManagerInterfaceSupport>false"
                "</tt:WSPausableSubscriptionManagerInterfaceSupport></tt:Events>";
        if (config.imagingService) {
            caps += "<tt:Imaging><tt:XAddr>" + base + PATH_IMAGING + "</tt:XAddr></tt:Imaging>";
        }
        caps += "<tt:Media><tt:XAddr>" + base + PATH_MEDIA + "</tt:XAddr><tt:StreamingCapabilities>"
                "<tt:RTPMulticast>false</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP>"
                "<tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP></tt:StreamingCapabilities></tt:Media>";
        if (config.ptzService) {
            caps += "<tt:PTZ><tt:XAddr>" + base + PATH_PTZ + "</tt:XAddr></tt:PTZ>";
        }
        return "<dev:GetCapabilitiesResponse><dev:Capabilities>" + caps + "</dev:Capabilities></dev:GetCapabilitiesResponse>";
    }
    if (operation == "GetSystemDateAndTime") {
        auto dateTime = [](const char *element, const int *d) {
            return format("<tt:%s><tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second>"
                          "</tt:Time><tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day>"
                          "</tt:Date></tt:%s>",
                          element, d[3], d[4], d[5], d[0], d[1], d[2], element);
        };
        std::string times = config.answerDate ? dateTime("UTCDateTime", config.utcDate) +
                                                    dateTime("LocalDateTime", config.localDate)
                                              : "";
        return "<dev:GetSystemDateAndTimeResponse><dev:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
               "<tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>CET-1</tt:TZ></tt:TimeZone>" +
               times + "</dev:SystemDateAndTime></dev:GetSystemDateAndTimeResponse>";
    }
    if (operation == "GetDeviceInformation") {
        return "<dev:GetDeviceInformationResponse><dev:Manufacturer>SimCam</dev:Manufacturer>"
               "<dev:Model>PTZ-1000</dev:Model><dev:FirmwareVersion>2.4.1</dev:FirmwareVersion>"
               "<dev:SerialNumber>SN0042</dev:SerialNumber><dev:HardwareId>HW-7</dev:HardwareId>"
               "</dev:GetDeviceInformationResponse>";
    }
    if (operation == "GetProfiles") {
        std::string profiles;
        for (int i = 1; i <= config.profiles; i++) {
            profiles += format("<med:Profiles token=\"profile_%d\" fixed=\"true\"><tt:Name>Profile %d</tt:Name>"
                               "<tt:VideoSourceConfiguration token=\"vsc_%d\"><tt:Name>VSC</tt:Name>"
                               "<tt:UseCount>1</tt:UseCount><tt:SourceToken>source_%d</tt:SourceToken>"
                               "<tt:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/>"
                               "</tt:VideoSourceConfiguration>"
                               "<tt:VideoEncoderConfiguration token=\"vec_%d\"><tt:Name>VEC</tt:Name>"
                               "<tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding>"
                               "<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>"
                               "<tt:Quality>5</tt:Quality><tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type>"
                               "<tt:IPv4Address>0.0.0.0</tt:IPv4Address></tt:Address><tt:Port>0</tt:Port>"
                               "<tt:TTL>1</tt:TTL><tt:AutoStart>false</tt:AutoStart></tt:Multicast>"
                               "<tt:SessionTimeout>PT60S</tt:SessionTimeout></tt:VideoEncoderConfiguration>"
                               "</med:Profiles>",
                               i, i, i, i, i, 1920 / i, 1080 / i);
        }
        return "<med:GetProfilesResponse>" + profiles + "</med:GetProfilesResponse>";
    }
    if (operation == "GetStreamUri") {
        return format("<med:GetStreamUriResponse><med:MediaUri><tt:Uri>rtsp://%s:554/stream1</tt:Uri>"
                      "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>"
                      "<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot><tt:Timeout>PT60S</tt:Timeout>"
                      "</med:MediaUri></med:GetStreamUriResponse>",
                      host.c_str());
    }
    if (operation == "GetNodes") {
        std::string spaces;
        if (config.velocitySpaces) {
            spaces = "<tt:ContinuousPanTiltVelocitySpace><tt:URI>"
                     "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace</tt:URI>" +
                     range("XRange", config.panRange) + range("YRange", config.tiltRange) +
                     "</tt:ContinuousPanTiltVelocitySpace><tt:ContinuousZoomVelocitySpace><tt:URI>"
                     "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace</tt:URI>" +
                     range("XRange", config.zoomRange) + "</tt:ContinuousZoomVelocitySpace>";
        }
        std::string extension = config.maxTours > 0
                                    ? format("<tt:Extension><tt:SupportedPresetTour><tt:MaximumNumberOfPresetTours>%d"
                                             "</tt:MaximumNumberOfPresetTours><tt:PTZPresetTourOperation>Start"
                                             "</tt:PTZPresetTourOperation></tt:SupportedPresetTour></tt:Extension>",
                                             config.maxTours)
                                    : "";
        return format("<ptz:GetNodesResponse><ptz:PTZNode token=\"node_1\" FixedHomePosition=\"false\">"
                      "<tt:Name>Node 1</tt:Name><tt:SupportedPTZSpaces>%s</tt:SupportedPTZSpaces>"
                      "<tt:MaximumNumberOfPresets>%d</tt:MaximumNumberOfPresets><tt:HomeSupported>true"
                      "</tt:HomeSupported><tt:AuxiliaryCommands>tt:Wiper|On</tt:AuxiliaryCommands>"
                      "<tt:AuxiliaryCommands>tt:Wiper|Off</tt:AuxiliaryCommands>%s</ptz:PTZNode>"
                      "</ptz:GetNodesResponse>",
                      spaces.c_str(), config.maxPresets, extension.c_str());
    }
    if (operation == "ContinuousMove") {
        mxml_node_t *velocity = soapxml::child(request, NS_TPTZ, "Velocity");
        mxml_node_t *panTilt = soapxml::child(velocity, NS_TT, "PanTilt");
        mxml_node_t *zoom = soapxml::child(velocity, NS_TT, "Zoom");
        if (velocity == nullptr || (panTilt == nullptr && zoom == nullptr)) {
            *fault = simFault("Sender", "ter:InvalidArgVal", "no velocity");
            return "";
        }
        if (panTilt != nullptr) {
            const char *x = soapxml::attribute(panTilt, "x");
            const char *y = soapxml::attribute(panTilt, "y");
            if (x == nullptr || y == nullptr) {
                *fault = simFault("Sender", "ter:InvalidArgVal", "PanTilt needs x and y");
                return "";
            }
            state.panTiltVelocity[0] = strtof(x, nullptr);
            state.panTiltVelocity[1] = strtof(y, nullptr);
            state.panTiltMoving = state.panTiltVelocity[0] != 0 || state.panTiltVelocity[1] != 0;
        }
        if (zoom != nullptr) {
            const char *x = soapxml::attribute(zoom, "x");
            if (x == nullptr) {
                *fault = simFault("Sender", "ter:InvalidArgVal", "Zoom needs x");
                return "";
            }
            state.zoomVelocity = strtof(x, nullptr);
            state.zoomMoving = state.zoomVelocity != 0;
        }
        state.atHome = false;
        return "<ptz:ContinuousMoveResponse/>";
    }
    if (operation == "PTZ.Stop") {
        std::string panTilt = soapxml::childText(request, NS_TPTZ, "PanTilt");
        std::string zoom = soapxml::childText(request, NS_TPTZ, "Zoom");
        bool both = panTilt.empty() && zoom.empty();
        if (panTilt == "true" || (panTilt.empty() && (both || config.strictStop))) {
            state.panTiltMoving = false;
            state.panTiltVelocity[0] = state.panTiltVelocity[1] = 0;
        }
        if (zoom == "true" || (zoom.empty() && (both || config.strictStop))) {
            state.zoomMoving = false;
            state.zoomVelocity = 0;
        }
        return "<ptz:StopResponse/>";
    }
    if (operation == "GotoHomePosition" || operation == "SetHomePosition") {
        state.atHome = operation == "GotoHomePosition";
        return "<ptz:" + operation + "Response/>";
    }
    if (operation == "SendAuxiliaryCommand") {
        return "<ptz:SendAuxiliaryCommandResponse><ptz:AuxiliaryResponse>" +
               soapxml::childText(request, NS_TPTZ, "AuxiliaryData") +
               "</ptz:AuxiliaryResponse></ptz:SendAuxiliaryCommandResponse>";
    }
    if (operation == "GetPresets") {
        std::string presets;
        for (const auto &preset : state.presets) {
            // Name is optional: a preset without one is listed without the element.
            std::string name = preset.second.empty() ? "" : "<tt:Name>" + preset.second + "</tt:Name>";
            presets += "<ptz:Preset token=\"" + preset.first + "\">" + name + "</ptz:Preset>";
        }
        return "<ptz:GetPresetsResponse>" + presets + "</ptz:GetPresetsResponse>";
    }
    if (operation == "SetPreset") {
        std::string token = soapxml::childText(request, NS_TPTZ, "PresetToken");
        std::string name = soapxml::childText(request, NS_TPTZ, "PresetName");
        if (config.presetTokens == ONVIF_SIM_PRESETS_ISSUED) {
            if (!token.empty() && state.presets.count(token) == 0) {
                *fault = simFault("Sender", "ter:NoToken", "no preset with this token");
                return "";
            }
            for (const auto &preset : state.presets) {
                if (!name.empty() && preset.second == name && preset.first != token) {
                    *fault = simFault("Sender", "ter:PresetExist", "a preset of this name exists");
                    return "";
                }
            }
            if (token.empty()) {
                token = config.presetTokenPrefix + std::to_string(++state.presetsIssued);
            }
        } else if (token.empty()) {
            token = std::to_string(100 + static_cast<int>(state.presets.size()));
        }
        if (!name.empty() || state.presets.count(token) == 0) {
            state.presets[token] = name.empty() ? "Preset " + token : name;
        }
        state.presetPositions[token] = std::make_pair(state.position[0], state.position[1]);
        return "<ptz:SetPresetResponse><ptz:PresetToken>" + token + "</ptz:PresetToken></ptz:SetPresetResponse>";
    }
    if (operation == "GotoPreset" || operation == "RemovePreset") {
        std::string token = soapxml::childText(request, NS_TPTZ, "PresetToken");
        if (token.empty() ||
            (config.presetTokens == ONVIF_SIM_PRESETS_ISSUED && state.presets.count(token) == 0)) {
            *fault = simFault("Sender", "ter:NoToken", "no preset with this token");
            return "";
        }
        if (operation == "GotoPreset") {
            state.lastPreset = token;
            auto kept = state.presetPositions.find(token);
            if (kept != state.presetPositions.end()) {
                state.position[0] = kept->second.first;
                state.position[1] = kept->second.second;
            }
        } else {
            state.presets.erase(token);
            state.presetPositions.erase(token);
        }
        return "<ptz:" + operation + "Response/>";
    }
    if (operation == "GetPresetTours") {
        std::string tours;
        for (int t = 1; t <= config.tours; t++) {
            std::string spots;
            for (int s = 1; s <= config.tourSpots; s++) {
                spots += format("<tt:TourSpot><tt:PresetDetail><tt:PresetToken>%d</tt:PresetToken></tt:PresetDetail>"
                                "<tt:Speed><tt:PanTilt x=\"0.%d\" y=\"0.%d\"/><tt:Zoom x=\"0.5\"/></tt:Speed>"
                                "<tt:StayTime>PT%dS</tt:StayTime></tt:TourSpot>",
                                s, s, s, 5 * s);
            }
            tours += format("<ptz:PresetTour token=\"tour_%d\"><tt:Name>Tour %d</tt:Name><tt:Status><tt:State>Idle"
                            "</tt:State></tt:Status><tt:AutoStart>false</tt:AutoStart><tt:StartingCondition/>%s"
                            "</ptz:PresetTour>",
                            t, t, spots.c_str());
        }
        return "<ptz:GetPresetToursResponse>" + tours + "</ptz:GetPresetToursResponse>";
    }
    if (operation == "GetPresetTourOptions") {
        const float panTilt[2] = {-1, 1};
        const float zoom[2] = {0, 1};
        return "<ptz:GetPresetTourOptionsResponse><ptz:Options><tt:AutoStart>true</tt:AutoStart>"
               "<tt:StartingCondition><tt:RecurringTime><tt:Min>0</tt:Min><tt:Max>10</tt:Max></tt:RecurringTime>"
               "</tt:StartingCondition><tt:TourSpot><tt:PresetDetail><tt:PresetToken>1</tt:PresetToken>"
               "<tt:Home>true</tt:Home><tt:PanTiltPositionSpace><tt:URI>"
               "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace</tt:URI>" +
               range("XRange", panTilt) + range("YRange", panTilt) +
               "</tt:PanTiltPositionSpace><tt:ZoomPositionSpace><tt:URI>"
               "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace</tt:URI>" +
               range("XRange", zoom) + "</tt:ZoomPositionSpace></tt:PresetDetail><tt:StayTime><tt:Min>" +
               duration(config.stayTimeRange[0]) + "</tt:Min><tt:Max>" + duration(config.stayTimeRange[1]) +
               "</tt:Max></tt:StayTime></tt:TourSpot></ptz:Options></ptz:GetPresetTourOptionsResponse>";
    }
    if (operation == "CreatePresetTour") {
        state.toursCreated++;
        return format("<ptz:CreatePresetTourResponse><ptz:PresetTourToken>new_%d</ptz:PresetTourToken>"
                      "</ptz:CreatePresetTourResponse>",
                      state.toursCreated);
    }
    if (operation == "ModifyPresetTour") {
        // StartingCondition, Status and AutoStart are required members of a PresetTour.
        mxml_node_t *tour = soapxml::child(request, NS_TPTZ, "PresetTour");
        if (tour == nullptr || soapxml::child(tour, NS_TT, "Status") == nullptr ||
            soapxml::child(tour, NS_TT, "AutoStart") == nullptr ||
            soapxml::child(tour, NS_TT, "StartingCondition") == nullptr) {
            *fault = simFault("Sender", "ter:InvalidArgVal", "incomplete PresetTour");
            return "";
        }
        for (mxml_node_t *spot = soapxml::child(tour, NS_TT, "TourSpot"); spot != nullptr;
             spot = soapxml::nextElement(spot)) {
            std::string stay = soapxml::childText(spot, NS_TT, "StayTime");
            if (soapxml::localName(spot) == "TourSpot" && !stay.empty() && parseDuration(stay) < 0) {
                *fault = simFault("Sender", "ter:InvalidArgVal", "bad StayTime");
                return "";
            }
        }
        return "<ptz:ModifyPresetTourResponse/>";
    }
    if (operation == "OperatePresetTour") {
        state.lastTourOperation = soapxml::childText(request, NS_TPTZ, "PresetTourToken") + " " +
                                  soapxml::childText(request, NS_TPTZ, "Operation");
        return "<ptz:OperatePresetTourResponse/>";
    }
    if (operation == "RemovePresetTour" || operation == "OperateTrack") {
        return "<ptz:" + operation + "Response/>";
    }
    if (operation == "GetOptions") {
        const float level[2] = {0, 100};
        return "<img:GetOptionsResponse><img:ImagingOptions><tt:BacklightCompensation><tt:Mode>OFF</tt:Mode>"
               "<tt:Mode>ON</tt:Mode>" +
               range("Level", level) + "</tt:BacklightCompensation>" + range("Brightness", level) +
               range("ColorSaturation", level) + range("Contrast", level) +
               "<tt:Exposure><tt:Mode>AUTO</tt:Mode><tt:Mode>MANUAL</tt:Mode>" +
               range("ExposureTime", config.exposureTimeRange) + range("Gain", config.gainRange) +
               range("Iris", config.irisRange) +
               "</tt:Exposure><tt:Focus><tt:AutoFocusModes>AUTO</tt:AutoFocusModes>"
               "<tt:AutoFocusModes>MANUAL</tt:AutoFocusModes></tt:Focus>" +
               range("Sharpness", level) + "<tt:WideDynamicRange><tt:Mode>OFF</tt:Mode><tt:Mode>ON</tt:Mode>" +
               range("Level", level) + "</tt:WideDynamicRange><tt:WhiteBalance><tt:Mode>AUTO</tt:Mode>"
               "<tt:Mode>MANUAL</tt:Mode>" +
               range("YrGain", config.gainCrRange) + range("YbGain", config.gainCbRange) +
               "</tt:WhiteBalance></img:ImagingOptions></img:GetOptionsResponse>";
    }
    if (operation == "GetImagingSettings") {
        return format("<img:GetImagingSettingsResponse><img:ImagingSettings><tt:BacklightCompensation>"
                      "<tt:Mode>%s</tt:Mode><tt:Level>40</tt:Level></tt:BacklightCompensation>"
                      "<tt:Brightness>50</tt:Brightness><tt:ColorSaturation>50</tt:ColorSaturation>"
                      "<tt:Contrast>50</tt:Contrast><tt:Exposure><tt:Mode>%s</tt:Mode>"
                      "<tt:ExposureTime>%g</tt:ExposureTime><tt:Gain>%g</tt:Gain><tt:Iris>%g</tt:Iris></tt:Exposure>"
                      "<tt:Focus><tt:AutoFocusMode>%s</tt:AutoFocusMode></tt:Focus><tt:Sharpness>50</tt:Sharpness>"
                      "<tt:WideDynamicRange><tt:Mode>OFF</tt:Mode></tt:WideDynamicRange><tt:WhiteBalance>"
                      "<tt:Mode>%s</tt:Mode><tt:CrGain>%g</tt:CrGain><tt:CbGain>%g</tt:CbGain></tt:WhiteBalance>"
                      "</img:ImagingSettings></img:GetImagingSettingsResponse>",
                      mode(state.backlightMode, "OFF", "ON"), mode(state.exposureMode, "AUTO", "MANUAL"),
                      state.exposureTime, state.gain, state.iris, mode(state.focusMode, "AUTO", "MANUAL"),
                      mode(state.whiteBalanceMode, "AUTO", "MANUAL"), state.crGain, state.cbGain);
    }
    if (operation == "SetImagingSettings") {
        mxml_node_t *settings = soapxml::child(request, NS_TIMG, "ImagingSettings");
        if (settings == nullptr) {
            *fault = simFault("Sender", "ter:InvalidArgVal", "no ImagingSettings");
            return "";
        }
        if (mxml_node_t *b = soapxml::child(settings, NS_TT, "BacklightCompensation")) {
            state.backlightMode = modeOf(soapxml::childText(b, NS_TT, "Mode"), "ON");
        }
        if (mxml_node_t *e = soapxml::child(settings, NS_TT, "Exposure")) {
            state.exposureMode = modeOf(soapxml::childText(e, NS_TT, "Mode"), "MANUAL");
            std::string value = soapxml::childText(e, NS_TT, "ExposureTime");
            if (!value.empty()) {
                state.exposureTime = strtof(value.c_str(), nullptr);
            }
            value = soapxml::childText(e, NS_TT, "Gain");
            if (!value.empty()) {
                state.gain = strtof(value.c_str(), nullptr);
            }
            value = soapxml::childText(e, NS_TT, "Iris");
            if (!value.empty()) {
                state.iris = strtof(value.c_str(), nullptr);
            }
        }
        if (mxml_node_t *f = soapxml::child(settings, NS_TT, "Focus")) {
            state.focusMode = modeOf(soapxml::childText(f, NS_TT, "AutoFocusMode"), "MANUAL");
        }
        if (mxml_node_t *w = soapxml::child(settings, NS_TT, "WhiteBalance")) {
            state.whiteBalanceMode = modeOf(soapxml::childText(w, NS_TT, "Mode"), "MANUAL");
            std::string value = soapxml::childText(w, NS_TT, "CrGain");
            if (!value.empty()) {
                state.crGain = strtof(value.c_str(), nullptr);
            }
            value = soapxml::childText(w, NS_TT, "CbGain");
            if (!value.empty()) {
                state.cbGain = strtof(value.c_str(), nullptr);
            }
        }
        return "<img:SetImagingSettingsResponse/>";
    }
    if (operation == "GetMoveOptions") {
        return "<img:GetMoveOptionsResponse><img:MoveOptions><tt:Continuous>" +
               range("Speed", config.focusSpeedRange) + "</tt:Continuous></img:MoveOptions></img:GetMoveOptionsResponse>";
    }
    if (operation == "Move") {
        mxml_node_t *continuous = soapxml::child(soapxml::child(request, NS_TIMG, "Focus"), NS_TT, "Continuous");
        std::string speed = soapxml::childText(continuous, NS_TT, "Speed");
        if (speed.empty()) {
            *fault = simFault("Sender", "ter:InvalidArgVal", "no continuous speed");
            return "";
        }
        state.focusSpeed = strtof(speed.c_str(), nullptr);
        state.focusMoving = true;
        return "<img:MoveResponse/>";
    }
    if (operation == "Imaging.Stop") {
        state.focusMoving = false;
        return "<img:StopResponse/>";
    }
    if (operation == "GetPatterns") {
        std::string patterns;
        for (int i = 1; i <= config.patterns; i++) {
            patterns += format("<pe:Pattern token=\"pattern_%d\"><pes:Name>Pattern %d</pes:Name></pe:Pattern>", i, i);
        }
        return "<pe:GetPatternsResponse>" + patterns + "</pe:GetPatternsResponse>";
    }
    if (known->path == PATH_EXT) {
        state.lastPattern = operation + " " + soapxml::childText(request, NS_PTZ_EXT, "PatternToken");
        return "<pe:" + operation + "Response/>";
    }
    return "<th:GetZoomModeResponse><th:ZoomSyncMode>VisibleLeads</th:ZoomSyncMode></th:GetZoomModeResponse>";
}
