// PTZ service operations: node, movement, home, presets, preset tours, track.
#include "camera/onvif/OnvifOperations.h"

#include <cinttypes>
#include <cstring>

#include "camera/onvif/OnvifCall.h"
#include "common/Log.h"
#include "common/Utils.h"

namespace {

// Drives a camera's movement, presets, preset tours and tracks through its PTZ service, using the
// token of profile 0 in the requests. Most simple requests go through simplePtzCall, which checks,
// builds, sends and passes a successful answer to a callback; operations with nested structures
// repeat the same steps by hand. Queries copy limits, presets and tours into fixed tables in the
// context, and later calls take tokens from there or from the caller's record.
// onvifGetPresetTourOptions depends on this order, as it asks about the first tour that
// onvifGetPresetTours stored.
void copyRange(float *out, const tt__FloatRange *range)
{
    if (range != nullptr) {
        out[0] = range->Min;
        out[1] = range->Max;
    }
}

void copyText(char *field, const char *text, int size)
{
    if (text != nullptr) {
        copyString(field, text, size);
    }
}

// A preset token is kept whole or not at all (field: ONVIF_REFERENCE_TOKEN_SIZE bytes, left as it
// was when the token is missing or too long).
void keepToken(char *field, const char *token)
{
    if (token == nullptr) {
        return;
    }
    if (strlen(token) >= ONVIF_REFERENCE_TOKEN_SIZE) {
        LOG_ERR("preset token %.64s... longer than %d characters, not kept", token, ONVIF_REFERENCE_TOKEN_SIZE - 1);
        return;
    }
    copyString(field, token, ONVIF_REFERENCE_TOKEN_SIZE);
}

// The request every PTZ call starts from: context and service checks, then the call frame.
#define PTZ_CHECKS(context)                                                                                   \
    do {                                                                                                      \
        if ((context) == nullptr) {                                                                           \
            return -1;                                                                                        \
        }                                                                                                     \
        if ((context)->ptzXaddr[0] == '\0') {                                                                 \
            return -2;                                                                                        \
        }                                                                                                     \
    } while (0)

// A PTZ request that names the profile and, when tokenField is given, one token of the caller's record
// (haveRecord false: the record is missing, -1 after the address check). fill sets the request's other
// members; onAnswer reads a successful answer while the call's memory still holds it.
struct NoAnswer {
    template <class Out> void operator()(const Out &) const {}
};

// Keeps a parameter out of template deduction (In comes from send alone).
template <class T> struct Same {
    // Callers pass nullptr for tokenField when there is no second token, and the compiler cannot
    // deduce In from nullptr. Going through Same<In>::type excludes that parameter from deduction,
    // so such calls still compile.
    typedef T type;
};

// Default for fill, used by requests that need nothing beyond their tokens. It takes the request
// by reference, as a real fill has to modify it.
struct NoFill {
    template <class In> void operator()(OnvifCall &, In &) const {}
};

template <class In, class Out, class F = NoAnswer, class G = NoFill>
int simplePtzCall(OnvifContext *context, bool haveRecord, const char *callName,
                  int (*send)(struct soap *, const char *, const char *, In *, Out *),
                  char *Same<In>::type::*tokenField = nullptr, const char *token = nullptr, F onAnswer = F(),
                  G fill = G())
{
    PTZ_CHECKS(context);
    if (!haveRecord) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    In request;
    Out response;
    request.ProfileToken = call.token(context->profiles[0].token);
    if (tokenField != nullptr) {
        request.*tokenField = call.token(token, ONVIF_REFERENCE_TOKEN_SIZE);
    }
    fill(call, request);
    int rc = call.run(callName, [&] { return send(call.soap(), context->ptzXaddr, nullptr, &request, &response); });
    if (rc == 0) {
        onAnswer(response);
    }
    return rc;
}

} // namespace

// Reads the limits of the camera's first PTZ node into the context: speed ranges, preset and tour
// counts, home support and auxiliary commands. Further nodes in the answer are not looked at.
int onvifGetNodes(OnvifContext *context)
{
    PTZ_CHECKS(context);
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _tptz__GetNodes request;
    _tptz__GetNodesResponse response;
    int rc = call.run("soap_call___tptz__GetNodes", [&] {
        return soap_call___tptz__GetNodes(call.soap(), context->ptzXaddr, nullptr, &request, &response);
    });
    if (rc != 0) {
        return rc;
    }
    // An answer without nodes counts as success and changes nothing in the context.
    if (response.__sizePTZNode < 1 || response.PTZNode == nullptr) {
        return 0;
    }
    const tt__PTZNode &node = response.PTZNode[0];
    const tt__PTZSpaces *spaces = node.SupportedPTZSpaces;
    // A camera may offer several velocity spaces; the first one of each kind supplies the range. A
    // count of 0 has to be ruled out before element 0 is read.
    if (spaces != nullptr && spaces->__sizeContinuousPanTiltVelocitySpace > 0) {
        copyRange(context->continuousMovePanTiltX, spaces->ContinuousPanTiltVelocitySpace[0].XRange);
        copyRange(context->continuousMovePanTiltY, spaces->ContinuousPanTiltVelocitySpace[0].YRange);
    }
    if (spaces != nullptr && spaces->__sizeContinuousZoomVelocitySpace > 0) {
        copyRange(context->continuousMoveZoom, spaces->ContinuousZoomVelocitySpace[0].XRange);
    }
    context->maxPresetNumber = node.MaximumNumberOfPresets;
    context->homeSupport = node.HomeSupported == xsd__boolean__true_ ? 1 : 0;
    // Stores the count as the camera gave it, which may be larger than the table. The loops here
    // therefore stop at ONVIF_MAX_AUX_COMMANDS as well, and other readers of the table need the
    // same double limit.
    context->maxAuxiliaryCommands = node.__sizeAuxiliaryCommands;
    for (int i = 0; i < node.__sizeAuxiliaryCommands && i < ONVIF_MAX_AUX_COMMANDS; i++) {
        copyText(context->auxiliaryCommands[i], node.AuxiliaryCommands[i], ONVIF_AUX_COMMAND_SIZE);
    }
    // The tour limit sits in an optional extension. Without it maxPresetTourNumber keeps its
    // earlier value instead of becoming 0.
    if (node.Extension != nullptr && node.Extension->SupportedPresetTour != nullptr) {
        context->maxPresetTourNumber = node.Extension->SupportedPresetTour->MaximumNumberOfPresetTours;
    }
    LOG_INFO("continuousMovePanTiltX = [%f %f]", context->continuousMovePanTiltX[0],
             context->continuousMovePanTiltX[1]);
    LOG_INFO("continuousMovePanTiltY = [%f %f]", context->continuousMovePanTiltY[0],
             context->continuousMovePanTiltY[1]);
    LOG_INFO("continuousMoveZoom     = [%f %f]", context->continuousMoveZoom[0], context->continuousMoveZoom[1]);
    LOG_INFO("maxPresetNumber        = %d", context->maxPresetNumber);
    LOG_INFO("homeSupport            = %d", context->homeSupport);
    LOG_INFO("maxPresetTourNumber    = %d", context->maxPresetTourNumber);
    LOG_INFO("maxAuxiliaryCommands   = %d", context->maxAuxiliaryCommands);
    for (int i = 0; i < context->maxAuxiliaryCommands && i < ONVIF_MAX_AUX_COMMANDS; i++) {
        LOG_INFO("AuxiliaryCommands      = %s", context->auxiliaryCommands[i]);
    }
    return 0;
}

// Starts a movement at the given velocity, along pan and tilt or along zoom, never both in one
// request. The velocity is sent without being compared with the ranges from onvifGetNodes. A stop
// call for the same kind ends the movement.
int onvifContinuousMove(OnvifContext *context, const float *velocity, int kind)
{
    PTZ_CHECKS(context);
    if (velocity == nullptr || (kind != ONVIF_MOVE_PANTILT && kind != ONVIF_MOVE_ZOOM)) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    tt__PTZSpeed *speed = soap_new_tt__PTZSpeed(call.soap());
    // velocity must hold two floats for pan and tilt but is read for only one with zoom. {0.5,
    // -0.2} becomes x 0.5 and y -0.2, while for zoom {0.5} becomes x 0.5. The structure for the
    // other kind is not created, so the request does not mention it.
    if (kind == ONVIF_MOVE_PANTILT) {
        speed->PanTilt = soap_new_tt__Vector2D(call.soap());
        speed->PanTilt->x = velocity[0];
        speed->PanTilt->y = velocity[1];
    } else {
        speed->Zoom = soap_new_tt__Vector1D(call.soap());
        speed->Zoom->x = velocity[0];
    }
    _tptz__ContinuousMove request;
    _tptz__ContinuousMoveResponse response;
    request.ProfileToken = call.token(context->profiles[0].token);
    request.Velocity = speed;
    return call.run("soap_call___tptz__ContinuousMove", [&] {
        return soap_call___tptz__ContinuousMove(call.soap(), context->ptzXaddr, nullptr, &request, &response);
    });
}

int onvifContinuousMovePanTilt(OnvifContext *context, const float *velocity)
{
    return onvifContinuousMove(context, velocity, ONVIF_MOVE_PANTILT);
}

int onvifContinuousMoveZoom(OnvifContext *context, const float *velocity)
{
    return onvifContinuousMove(context, velocity, ONVIF_MOVE_ZOOM);
}

namespace {

int sendStop(OnvifContext *context, bool panTilt, bool zoom)
{
    PTZ_CHECKS(context);
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    // An absent flag means "stop that too" to a camera that follows the PTZ definitions: the movement
    // a stop does not name is named false, so a zoom stop leaves a running pan alone.
    enum xsd__boolean yes = xsd__boolean__true_;
    enum xsd__boolean no = xsd__boolean__false_;
    _tptz__Stop request;
    _tptz__StopResponse response;
    request.ProfileToken = call.token(context->profiles[0].token);
    request.PanTilt = panTilt ? &yes : &no;
    request.Zoom = zoom ? &yes : &no;
    return call.run("soap_call___tptz__Stop", [&] {
        return soap_call___tptz__Stop(call.soap(), context->ptzXaddr, nullptr, &request, &response);
    });
}

} // namespace

// Turns kind into the two flags of sendStop: ONVIF_MOVE_ZOOM gives panTilt false and zoom true, so
// only the Zoom element is sent.
int onvifPtzStop(OnvifContext *context, int kind)
{
    // Tested before the context, so an unknown kind gives -1 even where the service address is
    // empty; onvifContinuousMove answers -2 in that case.
    if (kind != ONVIF_MOVE_PANTILT && kind != ONVIF_MOVE_ZOOM) {
        return -1;
    }
    return sendStop(context, kind == ONVIF_MOVE_PANTILT, kind == ONVIF_MOVE_ZOOM);
}

int onvifPtzStopPanTilt(OnvifContext *context)
{
    return onvifPtzStop(context, ONVIF_MOVE_PANTILT);
}

int onvifPtzStopZoom(OnvifContext *context)
{
    return onvifPtzStop(context, ONVIF_MOVE_ZOOM);
}

// Stops both kinds with a single request, which avoids one axis running on between two separate
// stops.
int onvifPtzStopAll(OnvifContext *context)
{
    return sendStop(context, true, true);
}

int onvifGotoHomePosition(OnvifContext *context)
{
    return simplePtzCall(context, true, "soap_call___tptz__GotoHomePosition", soap_call___tptz__GotoHomePosition);
}

// Makes the present position the home position that onvifGotoHomePosition returns to. The request
// carries no coordinates, only the profile.
int onvifSetHomePosition(OnvifContext *context)
{
    return simplePtzCall(context, true, "soap_call___tptz__SetHomePosition", soap_call___tptz__SetHomePosition);
}

// Sends a command text to the camera. It is not compared with the auxiliaryCommands list from
// onvifGetNodes, so an unsupported command is left for the camera to refuse.
int onvifSendAuxiliaryCommand(OnvifContext *context, const char *command)
{
    PTZ_CHECKS(context);
    if (command == nullptr) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    // The buffer comes from the soap context, so it lasts through the call and needs no free. Its
    // size matches the limit passed to copyString below; the two must change together.
    char *data = static_cast<char *>(soap_malloc(call.soap(), ONVIF_AUX_COMMAND_SIZE));
    if (data == nullptr) {
        return -1;
    }
    copyString(data, command, ONVIF_AUX_COMMAND_SIZE);
    _tptz__SendAuxiliaryCommand request;
    _tptz__SendAuxiliaryCommandResponse response;
    request.ProfileToken = call.token(context->profiles[0].token);
    request.AuxiliaryData = data;
    return call.run("soap_call___tptz__SendAuxiliaryCommand", [&] {
        return soap_call___tptz__SendAuxiliaryCommand(call.soap(), context->ptzXaddr, nullptr, &request,
                                                      &response);
    });
}

int onvifGetPresets(OnvifContext *context)
{
    return simplePtzCall(context, true, "soap_call___tptz__GetPresets", soap_call___tptz__GetPresets, nullptr, nullptr,
                         [context](const _tptz__GetPresetsResponse &response) {
        context->presetNum = response.__sizePreset;
        for (int i = 0; i < response.__sizePreset && i < ONVIF_MAX_PRESETS; i++) {
            // Each entry is this preset's alone: a name the answer lacks is none, not the last list's.
            OnvifPresetInfo &kept = context->presets[i];
            memset(&kept, 0, sizeof(kept));
            copyText(kept.name, response.Preset[i].Name, ONVIF_TOKEN_SIZE);
            keepToken(kept.token, response.Preset[i].token);
            LOG_INFO("No:%3d Name: %s\t Token:%s", i + 1, kept.name, kept.token);
        }
    });
}

namespace {

// SetPreset either names a new preset (the camera answers its token into the request) or stores the
// present position under the request's token.
int setPreset(OnvifContext *context, OnvifPresetRequest *request, bool create)
{
    PTZ_CHECKS(context);
    if (request == nullptr) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _tptz__SetPreset in;
    _tptz__SetPresetResponse out;
    in.ProfileToken = call.token(context->profiles[0].token);
    if (create) {
        in.PresetName = call.token(request->name);
    } else {
        in.PresetToken = call.token(request->token, ONVIF_REFERENCE_TOKEN_SIZE);
    }
    int rc = call.run("soap_call___tptz__SetPreset", [&] {
        return soap_call___tptz__SetPreset(call.soap(), context->ptzXaddr, nullptr, &in, &out);
    });
    if (rc != 0) {
        return rc;
    }
    if (create) {
        request->token[0] = '\0';
        keepToken(request->token, out.PresetToken);
    }
    LOG_INFO("preset token  =  %s", out.PresetToken != nullptr ? out.PresetToken : "");
    return 0;
}

} // namespace

int onvifCreatePreset(OnvifContext *context, OnvifPresetRequest *request)
{
    return setPreset(context, request, true);
}

// Moves an existing preset to where the camera points now. request->name is not sent, so this does
// not rename it.
int onvifModifyPreset(OnvifContext *context, OnvifPresetRequest *request)
{
    return setPreset(context, request, false);
}

int onvifGotoPreset(OnvifContext *context, OnvifPresetRequest *request)
{
    // Arguments are evaluated before simplePtzCall can test haveRecord, so the token needs its own
    // null test here; request->token on a null record would fail before the check is reached.
    return simplePtzCall(context, request != nullptr, "soap_call___tptz__GotoPreset", soap_call___tptz__GotoPreset,
                         &_tptz__GotoPreset::PresetToken, request != nullptr ? request->token : nullptr);
}

// Removes the preset on the camera only. The presets table in the context keeps the entry until
// onvifGetPresets runs again.
int onvifRemovePreset(OnvifContext *context, OnvifPresetRequest *request)
{
    return simplePtzCall(context, request != nullptr, "soap_call___tptz__RemovePreset", soap_call___tptz__RemovePreset,
                         &_tptz__RemovePreset::PresetToken, request != nullptr ? request->token : nullptr);
}

int onvifGetPresetTours(OnvifContext *context)
{
    auto keep = [context](const _tptz__GetPresetToursResponse &response) {
        // As with presets, this is the camera's total, while the loop stores no more than
        // ONVIF_MAX_TOURS tours.
        context->presetTourNum = response.__sizePresetTour;
        LOG_INFO("GetPresetTours total=%d", response.__sizePresetTour);
        for (int i = 0; i < response.__sizePresetTour && i < ONVIF_MAX_TOURS; i++) {
            const tt__PresetTour &in = response.PresetTour[i];
            OnvifTourInfo &out = context->presetTours[i];
            copyText(out.tourName, in.Name, ONVIF_TOKEN_SIZE);
            copyText(out.tourToken, in.token, ONVIF_TOKEN_SIZE);
            // A camera's count is outside input: keep it inside the table whatever it says.
            int spots = in.__sizeTourSpot;
            // A count of -1 becomes 0, and one above ONVIF_TOUR_MAX_SPOTS becomes
            // ONVIF_TOUR_MAX_SPOTS. Since spotNum is stored already limited, it can be used
            // directly as the loop bound over spots, unlike presetTourNum.
            out.spotNum = spots < 0 ? 0 : (spots > ONVIF_TOUR_MAX_SPOTS ? ONVIF_TOUR_MAX_SPOTS : spots);
            LOG_INFO("tour %d", i + 1);
            LOG_INFO("tourName        = %s", out.tourName);
            LOG_INFO("tourToken       = %s", out.tourToken);
            for (int j = 0; j < out.spotNum; j++) {
                const tt__PTZPresetTourSpot &spot = in.TourSpot[j];
                OnvifTourSpot &kept = out.spots[j];
                // The context keeps one speed for each spot, taken from the pan component; tilt
                // and zoom speeds in the answer are dropped. Spots without a speed, stay time or
                // preset keep the slot's earlier values.
                if (spot.Speed != nullptr && spot.Speed->PanTilt != nullptr) {
                    kept.speed = spot.Speed->PanTilt->x;
                }
                if (spot.StayTime != nullptr) {
                    kept.stayTime = *spot.StayTime;
                }
                if (spot.PresetDetail != nullptr) {
                    copyText(kept.presetToken, spot.PresetDetail->PresetToken, ONVIF_TOKEN_SIZE);
                }
                LOG_INFO("presetToken   = %s", kept.presetToken);
                LOG_INFO("speed         = %f", kept.speed);
                LOG_INFO("stayTime      = %lld", static_cast<long long>(kept.stayTime));
            }
        }
    };
    return simplePtzCall(context, true, "soap_call___tptz__GetPresetTours", soap_call___tptz__GetPresetTours, nullptr,
                         nullptr, keep);
}

// Asks for the limits of a tour's spots, using the first stored tour as the example to ask about.
// Run onvifGetPresetTours first, because it supplies the token.
int onvifGetPresetTourOptions(OnvifContext *context)
{
    PTZ_CHECKS(context);
    // With no tour stored there is nothing to ask about, so this returns 0 without contacting the
    // camera and leaves presetTourOptions unchanged. A result of 0 therefore does not prove that
    // the ranges were filled in.
    if (context->presetTours[0].tourToken[0] == '\0') {
        LOG_INFO("prestTour[0] token NULL");
        return 0;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _tptz__GetPresetTourOptions request;
    _tptz__GetPresetTourOptionsResponse response;
    request.ProfileToken = call.token(context->profiles[0].token);
    request.PresetTourToken = call.token(context->presetTours[0].tourToken);
    int rc = call.run("soap_call___tptz__GetPresetTourOptions", [&] {
        return soap_call___tptz__GetPresetTourOptions(call.soap(), context->ptzXaddr, nullptr, &request,
                                                      &response);
    });
    if (rc != 0) {
        return rc;
    }
    OnvifPresetTourOptions &options = context->presetTourOptions;
    // Folds two null cases into one: spot is null when either the options or their spot part is
    // missing, and the tests below then need to check only spot.
    const tt__PTZPresetTourSpotOptions *spot = response.Options != nullptr ? response.Options->TourSpot : nullptr;
    if (spot != nullptr && spot->PresetDetail != nullptr) {
        const tt__Space2DDescription *panTilt = spot->PresetDetail->PanTiltPositionSpace;
        const tt__Space1DDescription *zoom = spot->PresetDetail->ZoomPositionSpace;
        if (panTilt != nullptr) {
            copyRange(options.panTiltXRange, panTilt->XRange);
            copyRange(options.panTiltYRange, panTilt->YRange);
        }
        if (zoom != nullptr) {
            copyRange(options.zoomRange, zoom->XRange);
        }
    }
    // Stay time does not depend on PresetDetail, so it is handled separately and is kept even when
    // the position ranges are missing.
    if (spot != nullptr && spot->StayTime != nullptr) {
        options.stayTimeRange[0] = spot->StayTime->Min;
        options.stayTimeRange[1] = spot->StayTime->Max;
    }
    LOG_INFO("============= GetPresetTourOptions success =============");
    LOG_INFO("presetTourOptions.panTiltXRange    = [%f %f]", options.panTiltXRange[0], options.panTiltXRange[1]);
    LOG_INFO("presetTourOptions.panTiltYRange    = [%f %f]", options.panTiltYRange[0], options.panTiltYRange[1]);
    LOG_INFO("presetTourOptions.zoomRange        = [%f %f]", options.zoomRange[0], options.zoomRange[1]);
    LOG_INFO("presetTourOptions.stayTimeRange    = [%lld %lld]", static_cast<long long>(options.stayTimeRange[0]),
             static_cast<long long>(options.stayTimeRange[1]));
    return 0;
}

// Creates an empty tour; its spots are added later with onvifModifyPresetTour. The second
// parameter is ignored and may be null.
int onvifCreatePresetTour(OnvifContext *context, OnvifPresetTour *)
{
    return simplePtzCall(context, true, "soap_call___tptz__CreatePresetTour", soap_call___tptz__CreatePresetTour,
                         nullptr, nullptr, [](const _tptz__CreatePresetTourResponse &response) {
        // The token is logged but not handed back, so the caller has to run onvifGetPresetTours to
        // obtain it for later calls.
        LOG_INFO("preset tour token  =  %s", response.PresetTourToken != nullptr ? response.PresetTourToken : "");
    });
}

// Builds the full tour from the caller's record and sends it under tour->tourToken. The list of
// spots goes out as a whole, so the record should contain every spot the tour is to have, not just
// the changed ones. tourName is not sent.
int onvifModifyPresetTour(OnvifContext *context, const OnvifPresetTour *tour)
{
    PTZ_CHECKS(context);
    if (tour == nullptr) {
        return -1;
    }
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    struct soap *soap = call.soap();
    tt__PresetTour *out = soap_new_tt__PresetTour(soap);
    out->Status = soap_new_tt__PTZPresetTourStatus(soap);
    out->Status->State = tt__PTZPresetTourState__Idle;
    out->AutoStart = xsd__boolean__false_;
    // The element is required by the PTZ definitions even with nothing in it.
    out->StartingCondition = soap_new_tt__PTZPresetTourStartingCondition(soap);
    out->token = call.token(tour->tourToken);
    // The same limit as when reading tours: spots in the record is a fixed table, so a count
    // outside 0 to ONVIF_TOUR_MAX_SPOTS must not reach the loop.
    int spots = tour->spotNum < 0 ? 0 : (tour->spotNum > ONVIF_TOUR_MAX_SPOTS ? ONVIF_TOUR_MAX_SPOTS : tour->spotNum);
    out->__sizeTourSpot = spots;
    // With no spots the pointer stays null beside a count of 0, which sends a tour without spots.
    // Count and array must agree, since gSOAP reads as many elements as the count says.
    out->TourSpot = spots > 0 ? soap_new_tt__PTZPresetTourSpot(soap, spots) : nullptr;
    for (int i = 0; i < spots; i++) {
        const OnvifTourSpot &in = tour->spots[i];
        tt__PTZPresetTourSpot &spot = out->TourSpot[i];
        spot.PresetDetail = soap_new_tt__PTZPresetTourPresetDetail(soap);
        spot.PresetDetail->PresetToken = call.token(in.presetToken);
        spot.Speed = soap_new_tt__PTZSpeed(soap);
        spot.Speed->PanTilt = soap_new_tt__Vector2D(soap);
        // The record has a single speed, so it is used for pan, tilt and zoom alike: 0.5 gives x
        // 0.5, y 0.5 and zoom 0.5. onvifGetPresetTours reads back the pan value, so a speed
        // written here returns unchanged if the camera keeps it.
        spot.Speed->PanTilt->x = in.speed;
        spot.Speed->PanTilt->y = in.speed;
        spot.Speed->Zoom = soap_new_tt__Vector1D(soap);
        spot.Speed->Zoom->x = in.speed;
        spot.StayTime = static_cast<LONG64 *>(soap_malloc(soap, sizeof(LONG64)));
        *spot.StayTime = in.stayTime;
    }
    _tptz__ModifyPresetTour request;
    _tptz__ModifyPresetTourResponse response;
    request.ProfileToken = call.token(context->profiles[0].token);
    request.PresetTour = out;
    return call.run("soap_call___tptz__ModifyPresetTour", [&] {
        return soap_call___tptz__ModifyPresetTour(soap, context->ptzXaddr, nullptr, &request, &response);
    });
}

// Starts the tour named by tour->tourToken. The rest of the record is not read, so spots changed
// in it must first be sent with onvifModifyPresetTour.
int onvifOperatePresetTour(OnvifContext *context, const OnvifPresetTour *tour)
{
    return simplePtzCall(context, tour != nullptr, "soap_call___tptz__OperatePresetTour",
                         soap_call___tptz__OperatePresetTour, &_tptz__OperatePresetTour::PresetTourToken,
                         tour != nullptr ? tour->tourToken : nullptr, NoAnswer(),
                         [](OnvifCall &, _tptz__OperatePresetTour &request) {
        // The operation is always Start; pausing or stopping a tour would need a parameter of its
        // own.
        request.Operation = tt__PTZPresetTourOperation__Start;
    });
}

// Deletes the tour on the camera. presetTours in the context still lists it until the next
// onvifGetPresetTours, including slot 0, which onvifGetPresetTourOptions uses.
int onvifRemovePresetTour(OnvifContext *context, const OnvifPresetTour *tour)
{
    return simplePtzCall(context, tour != nullptr, "soap_call___tptz__RemovePresetTour",
                         soap_call___tptz__RemovePresetTour, &_tptz__RemovePresetTour::PresetTourToken,
                         tour != nullptr ? tour->tourToken : nullptr);
}

int onvifOperateTrack(OnvifContext *context, const OnvifPatternRequest *request)
{
    // Operation is a text in this request, not an enumeration as for tours, so fill uses its call
    // parameter to turn the word into a string the request can hold. request->token names the
    // track and has the same null test as the preset calls.
    return simplePtzCall(context, request != nullptr, "soap_call___tptz__OperateTrack", soap_call___tptz__OperateTrack,
                         &_tptz__OperateTrack::TrackToken, request != nullptr ? request->token : nullptr, NoAnswer(),
                         [](OnvifCall &call, _tptz__OperateTrack &in) { in.Operation = call.token("Start"); });
}
