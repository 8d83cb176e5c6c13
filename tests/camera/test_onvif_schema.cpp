// Independent check of the client's requests: every body the simulated camera captured is
// validated against the official ONVIF definitions, not against the client's own bindings.
#include "OnvifTestCamera.h"
#include "sim/onvif/SoapXml.h"
#include "tests/camera/OnvifSchema.h"

namespace {

// Puts each problem on its own line. An empty list gives an empty string, so a passing check adds
// nothing to the test output.
std::string joined(const std::vector<std::string> &problems)
{
    std::string out;
    for (const std::string &p : problems) {
        out += p + "\n";
    }
    return out;
}

// Loads the definitions afresh for each test and turns a request text into a list of problems. An
// empty list means valid, so a body that cannot be parsed, or that has no Body, must yield an
// entry of its own instead of an empty list.
class OnvifSchemaCheck : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no request is ever judged
    // against definitions that did not load.
    void SetUp() override { ASSERT_TRUE(schema.load(ONVIF_FIXTURES)); }
    // Problems of a whole SOAP request text.
    std::vector<std::string> check(const std::string &body)
    {
        mxml_node_t *document = soapxml::parse(body);
        // Returning here is fine without a delete, as no tree was built.
        if (document == nullptr) {
            return {"not XML"};
        }
        // The validator gets the operation element inside the Body, not the envelope around it.
        mxml_node_t *request = soapxml::bodyElement(document);
        std::vector<std::string> problems = request != nullptr ? schema.validate(request)
                                                               : std::vector<std::string>{"no Body"};
        // The tree may go only after validation has walked it. The problems are std::string
        // values, so they outlive it.
        mxmlDelete(document);
        return problems;
    }
    // Filled by SetUp and then used by check for every request of the test.
    OnvifSchema schema;
};

// Tests the checker itself: one sound request must pass and each spoilt one must yield a problem.
// Without this, a checker that accepted everything would make the test of the client below pass
// for nothing.
TEST_F(OnvifSchemaCheck, TheCheckerCatchesNamingAndOrderSlips)
{
    // The prefixes e, p and t are bound to their namespaces here, and every case body relies on
    // them. The namespace macros must be string literals, because they are joined to the text
    // around them at compile time.
    const char *head = "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"" NS_SOAP12 "\" xmlns:p=\"" NS_TPTZ
                       "\" xmlns:t=\"" NS_TT "\"><e:Body>";
    const char *tail = "</e:Body></e:Envelope>";
    // Each bad row breaks one kind of rule: member order, a required attribute or member, the
    // namespace, the spelling (Pantilt for PanTilt), or the value. For example, "yes" is no XML
    // Schema boolean, which allows only true, false, 1 and 0.
    struct {
        const char *label;
        const char *request;
        bool valid;
    } cases[] = {
        {"valid", "<p:ContinuousMove><p:ProfileToken>a</p:ProfileToken><p:Velocity><t:PanTilt x=\"1\" y=\"0\"/>"
                  "</p:Velocity></p:ContinuousMove>", true},
        {"members swapped", "<p:ContinuousMove><p:Velocity><t:PanTilt x=\"1\" y=\"0\"/></p:Velocity>"
                            "<p:ProfileToken>a</p:ProfileToken></p:ContinuousMove>", false},
        {"y missing", "<p:ContinuousMove><p:ProfileToken>a</p:ProfileToken><p:Velocity><t:PanTilt x=\"1\"/>"
                      "</p:Velocity></p:ContinuousMove>", false},
        {"PanTilt in the PTZ namespace", "<p:ContinuousMove><p:ProfileToken>a</p:ProfileToken><p:Velocity>"
                                         "<p:PanTilt x=\"1\" y=\"0\"/></p:Velocity></p:ContinuousMove>", false},
        {"misspelt", "<p:Stop><p:ProfileToken>a</p:ProfileToken><p:Pantilt>true</p:Pantilt></p:Stop>", false},
        {"not a boolean", "<p:Stop><p:ProfileToken>a</p:ProfileToken><p:PanTilt>yes</p:PanTilt></p:Stop>", false},
        {"tour without its required members", "<p:ModifyPresetTour><p:ProfileToken>a</p:ProfileToken>"
                                              "<p:PresetTour><t:Status><t:State>Idle</t:State></t:Status>"
                                              "<t:AutoStart>false</t:AutoStart></p:PresetTour></p:ModifyPresetTour>",
         false},
        {"operation not in the enumeration", "<p:OperatePresetTour><p:ProfileToken>a</p:ProfileToken>"
                                             "<p:PresetTourToken>1</p:PresetTourToken><p:Operation>Go</p:Operation>"
                                             "</p:OperatePresetTour>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> problems = check(std::string(head) + c.request + tail);
        // Compares only whether there are problems, not their wording. The joined text is printed
        // when a row fails.
        EXPECT_EQ(problems.empty(), c.valid) << joined(problems);
    }
}

// Calls the client's functions one after another against the simulated camera, then validates
// every request body the camera recorded. The return codes show that each exchange worked, and the
// schema check shows that what was sent is well formed.
TEST_F(OnvifSchemaCheck, EveryStandardRequestTheClientSendsIsValid)
{
    OnvifCameraSim sim;
    // The simulator must be running before the context is made, since the context is given its
    // port.
    ASSERT_EQ(sim.start(), 0);
    OnvifContext *context = onvifTestContext(sim.port(), ONVIF_AUTH_WSSE);
    float panTilt[2] = {0.5f, -0.25f};
    float zoom[1] = {-1.0f};
    int channel = 1;
    OnvifPresetRequest preset = {3, "Gate", "3"};
    OnvifFocusRequest focus = {1, 0.5f};
    int32_t on = 1;
    float value = 42.0f;
    OnvifExposure exposure = {1, 200.0f, 3.0f, 7.0f};
    OnvifWhiteBalance balance = {1, 120.0f, 80.0f};
    OnvifBacklightCompensation backlight = {1, 30.0f};
    OnvifWideDynamic wide = {1, 60.0f};
    OnvifPresetTour tour;
    // Zeroes the whole tour first, so that the spots beyond spotNum and the fields not set below
    // hold no stray stack data.
    memset(&tour, 0, sizeof(tour));
    copyString(tour.tourToken, "2", sizeof(tour.tourToken));
    tour.spotNum = 2;
    for (int i = 0; i < 2; i++) {
        // The two spots differ, with stay times of 5000 and 10000 and preset tokens "1" and "2".
        tour.spots[i].stayTime = 5000 * (i + 1);
        tour.spots[i].speed = 0.5f;
        copyString(tour.spots[i].presetToken, i == 0 ? "1" : "2", 32);
    }
    EXPECT_EQ(onvifGetCapabilities(context), 0);
    EXPECT_EQ(onvifGetSystemDateAndTime(context), 0);
    EXPECT_EQ(onvifGetDeviceInfomation(context), 0);
    EXPECT_EQ(onvifGetProfiles(context), 0);
    EXPECT_EQ(onvifGetStreamUri(context, &channel), 0);
    EXPECT_EQ(onvifGetNodes(context), 0);
    EXPECT_EQ(onvifContinuousMovePanTilt(context, panTilt), 0);
    EXPECT_EQ(onvifContinuousMoveZoom(context, zoom), 0);
    EXPECT_EQ(onvifPtzStopPanTilt(context), 0);
    EXPECT_EQ(onvifPtzStopZoom(context), 0);
    EXPECT_EQ(onvifPtzStopAll(context), 0);
    EXPECT_EQ(onvifGotoHomePosition(context), 0);
    EXPECT_EQ(onvifSetHomePosition(context), 0);
    EXPECT_EQ(onvifSendAuxiliaryCommand(context, "tt:Wiper|On"), 0);
    EXPECT_EQ(onvifGetPresets(context), 0);
    EXPECT_EQ(onvifCreatePreset(context, &preset), 0);
    EXPECT_EQ(onvifModifyPreset(context, &preset), 0);
    EXPECT_EQ(onvifGotoPreset(context, &preset), 0);
    EXPECT_EQ(onvifRemovePreset(context, &preset), 0);
    EXPECT_EQ(onvifGetPresetTours(context), 0);
    EXPECT_EQ(onvifGetPresetTourOptions(context), 0);
    EXPECT_EQ(onvifCreatePresetTour(context, &tour), 0);
    EXPECT_EQ(onvifModifyPresetTour(context, &tour), 0);
    EXPECT_EQ(onvifOperatePresetTour(context, &tour), 0);
    EXPECT_EQ(onvifRemovePresetTour(context, &tour), 0);
    EXPECT_EQ(onvifGetImagingOptions(context), 0);
    EXPECT_EQ(onvifGetImagingSettings(context), 0);
    EXPECT_EQ(onvifGetFocusMoveOption(context), 0);
    EXPECT_EQ(onvifSetFocusMoveMode(context, &focus), 0);
    EXPECT_EQ(onvifFocusMove(context, &focus), 0);
    EXPECT_EQ(onvifFocusMoveStop(context), 0);
    EXPECT_EQ(onvifSetBacklightCompensationMode(context, &on), 0);
    EXPECT_EQ(onvifSetBacklightCompensation(context, &backlight), 0);
    EXPECT_EQ(onvifSetBrightness(context, &value), 0);
    EXPECT_EQ(onvifSetColorSaturation(context, &value), 0);
    EXPECT_EQ(onvifSetContrast(context, &value), 0);
    EXPECT_EQ(onvifSetExposureMode(context, &on), 0);
    EXPECT_EQ(onvifSetExposureTime(context, &exposure), 0);
    EXPECT_EQ(onvifSetGain(context, &exposure), 0);
    EXPECT_EQ(onvifSetIris(context, &exposure), 0);
    EXPECT_EQ(onvifSetSharpness(context, &value), 0);
    EXPECT_EQ(onvifSetWideDynamicMode(context, &on), 0);
    EXPECT_EQ(onvifSetWideDynamic(context, &wide), 0);
    EXPECT_EQ(onvifSetWhiteBalancMode(context, &on), 0);
    EXPECT_EQ(onvifSetCrGain(context, &balance), 0);
    EXPECT_EQ(onvifSetCbGain(context, &balance), 0);

    // Counted because the loop below would also pass if the camera had recorded nothing.
    size_t checked = 0;
    for (const OnvifSimExchange &exchange : sim.exchanges()) {
        SCOPED_TRACE(exchange.operation);
        std::vector<std::string> problems = check(exchange.body);
        EXPECT_TRUE(problems.empty()) << joined(problems) << exchange.body;
        checked++;
    }
    // One exchange for each of the 46 client calls above. Adding or removing a call, or making one
    // send a second request, means changing this number.
    EXPECT_EQ(checked, 46u);
    onvifDestroyContext(&context);
    sim.stop();
}

} // namespace
