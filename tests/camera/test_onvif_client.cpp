// The ONVIF client against the simulated camera: call frame, both authentication modes, faults,
// address repair and what the queries keep.
#include <arpa/inet.h>
#include <set>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "OnvifTestCamera.h"
#include "camera/onvif/OnvifSoap.h"
#include "sim/onvif/OnvifSimAnswers.h"
#include "sim/onvif/SoapXml.h"
#include "soapH.h"

// The tests call client functions on a context from onvifTestContext, aimed at a simulated camera
// on loopback, and check the return code, the fields left in the context and the exchanges the
// simulator recorded. Camera ties simulator and context together; behaviour is chosen through
// OnvifSimConfig before it is built, or through setFault before the call. This function finds a
// port for the refused connection: it binds to one the system picks, reads the number back and
// closes the socket without ever listening. The port is only free, not reserved, so it should be
// used soon.
int onvifClosedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr;
    // The zeroed sin_port asks bind to pick a free port, which getsockname then writes into addr.
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr));
    getsockname(fd, reinterpret_cast<struct sockaddr *>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

namespace {

// Owns one running simulator and the context that points at it. The context can be made only after
// start, because it stores the port the simulator listens on; the destructor goes the other way
// and releases the context before stopping the simulator.
struct Camera {
    explicit Camera(const OnvifSimConfig &config = OnvifSimConfig(), int authMode = ONVIF_AUTH_WSSE) : sim(config)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(sim.start(), 0);
        context = onvifTestContext(sim.port(), authMode);
    }
    ~Camera()
    {
        onvifDestroyContext(&context);
        sim.stop();
    }
    OnvifCameraSim sim;
    OnvifContext *context;
};

TEST(OnvifClient, DeviceInformationIsCopiedBounded)
{
    Camera camera;
    ASSERT_EQ(onvifGetDeviceInfomation(camera.context), 0);
    EXPECT_STREQ(camera.context->deviceInformation.manufacturer, "SimCam");
    EXPECT_STREQ(camera.context->deviceInformation.model, "PTZ-1000");
    EXPECT_STREQ(camera.context->deviceInformation.serialNumber, "SN0042");
    EXPECT_STREQ(camera.context->deviceInformation.hardware, "HW-7");
    EXPECT_STREQ(camera.context->deviceInformation.firmware, "2.4.1");
}

} // namespace

namespace {

// One client mode against one camera behaviour. Three calls share a context because digest mode
// carries a challenge from one call to the next, which a single call would not show.
struct AuthCase {
    const char *label;
    int mode;
    OnvifSimAuth camera;
    int code;      // of each of three calls
    size_t sent;   // exchanges the camera saw for the three
};

TEST(OnvifClient, AuthenticationMatrix)
{
    const AuthCase cases[] = {
        {"wsse on open camera", ONVIF_AUTH_WSSE, ONVIF_SIM_AUTH_NONE, 0, 3},
        {"wsse on wsse camera", ONVIF_AUTH_WSSE, ONVIF_SIM_AUTH_WSSE, 0, 3},
        {"wsse on digest camera: no retry in this mode", ONVIF_AUTH_WSSE, ONVIF_SIM_AUTH_DIGEST, 401, 3},
        {"wsse on basic-only camera", ONVIF_AUTH_WSSE, ONVIF_SIM_AUTH_BASIC_ONLY, 401, 3},
        {"digest on open camera", ONVIF_AUTH_DIGEST, ONVIF_SIM_AUTH_NONE, 0, 3},
        {"digest on wsse camera: a SOAP fault", ONVIF_AUTH_DIGEST, ONVIF_SIM_AUTH_WSSE, 12, 3},
        {"digest: one challenge, then the stored one", ONVIF_AUTH_DIGEST, ONVIF_SIM_AUTH_DIGEST, 0, 4},
        {"digest, counting server: one challenge, then the count goes on", ONVIF_AUTH_DIGEST,
         ONVIF_SIM_AUTH_DIGEST_STRICT, 0, 4},
        {"digest, nonce used up after two: a stale challenge", ONVIF_AUTH_DIGEST, ONVIF_SIM_AUTH_DIGEST_EXPIRE, 0, 5},
        {"digest on basic-only camera: never answered", ONVIF_AUTH_DIGEST, ONVIF_SIM_AUTH_BASIC_ONLY, 401, 3},
    };
    for (const AuthCase &c : cases) {
        SCOPED_TRACE(c.label);
        OnvifSimConfig config;
        config.auth = c.camera;
        Camera camera(config, c.mode);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(onvifGetDeviceInfomation(camera.context), c.code) << "call " << i;
        }
        std::vector<OnvifSimExchange> seen = camera.sim.exchanges();
        EXPECT_EQ(seen.size(), c.sent);
        for (const OnvifSimExchange &exchange : seen) {
            EXPECT_EQ(exchange.authorization.find("Basic"), std::string::npos);
            if (c.camera == ONVIF_SIM_AUTH_BASIC_ONLY || c.mode == ONVIF_AUTH_WSSE) {
                EXPECT_EQ(exchange.authorization, "");
            }
            EXPECT_EQ(exchange.body.find("UsernameToken") != std::string::npos, c.mode == ONVIF_AUTH_WSSE);
            EXPECT_EQ(exchange.body.find("cam-secret"), std::string::npos) << "a password in the clear";
        }
        EXPECT_EQ(camera.context->auth.digestSaved,
                  c.mode == ONVIF_AUTH_DIGEST && c.camera >= ONVIF_SIM_AUTH_DIGEST &&
                          c.camera <= ONVIF_SIM_AUTH_DIGEST_EXPIRE
                      ? 1
                      : 0);
    }
}

// Each call ends after two exchanges, so a refused answer cannot start an endless round of
// challenges: 2 after the first call, 4 after the second. The stored challenge does not spare the
// second call its retry, because the password is still refused.
TEST(OnvifClient, WrongPasswordInDigestModeFailsAfterOneRetryAndKeepsTheChallenge)
{
    OnvifSimConfig config;
    config.auth = ONVIF_SIM_AUTH_DIGEST;
    Camera camera(config, ONVIF_AUTH_DIGEST);
    copyString(camera.context->password, "wrong", sizeof(camera.context->password));
    EXPECT_EQ(onvifGetDeviceInfomation(camera.context), 401);
    EXPECT_EQ(camera.sim.exchanges().size(), 2u);
    EXPECT_EQ(camera.context->auth.digestSaved, 1);
    EXPECT_EQ(onvifGetDeviceInfomation(camera.context), 401);
    EXPECT_EQ(camera.sim.exchanges().size(), 4u);
}

std::string nonceCountOf(const OnvifSimExchange &exchange)
{
    size_t at = exchange.authorization.find("nc=");
    return at == std::string::npos ? "" : exchange.authorization.substr(at + 3, 8);
}

TEST(OnvifClient, DigestNonceCountGoesUpAcrossCallsAndRestartsWithANewNonce)
{
    OnvifSimConfig config;
    config.auth = ONVIF_SIM_AUTH_DIGEST_STRICT;
    Camera camera(config, ONVIF_AUTH_DIGEST);
    float velocity[2] = {0.5f, 0};
    for (int i = 0; i < 20; i++) {
        int rc = i % 2 == 0 ? onvifContinuousMovePanTilt(camera.context, velocity) : onvifPtzStopPanTilt(camera.context);
        ASSERT_EQ(rc, 0) << "call " << i;
    }
    std::vector<OnvifSimExchange> seen = camera.sim.exchanges();
    ASSERT_EQ(seen.size(), 21u) << "one challenge, then one exchange per call";
    EXPECT_EQ(seen[0].status, 401);
    std::set<std::string> cnonces;
    for (size_t i = 1; i < seen.size(); i++) {
        char expected[24];
        snprintf(expected, sizeof(expected), "%08zx", i);
        EXPECT_EQ(seen[i].status, 200) << i;
        EXPECT_EQ(nonceCountOf(seen[i]), expected) << seen[i].authorization;
        size_t at = seen[i].authorization.find("cnonce=\"");
        cnonces.insert(at == std::string::npos ? "" : seen[i].authorization.substr(at, 40));
    }
    EXPECT_EQ(cnonces.size(), 20u) << "a new cnonce per request";

    // A camera that forgets its nonces (a restart) challenges anew: the count starts again at 1.
    camera.sim.stop();
    OnvifCameraSim again(config);
    ASSERT_EQ(again.start(camera.context->port), 0);
    EXPECT_EQ(onvifPtzStopPanTilt(camera.context), 0);
    EXPECT_EQ(onvifPtzStopPanTilt(camera.context), 0);
    seen = again.exchanges();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].status, 401);
    EXPECT_EQ(nonceCountOf(seen[1]), "00000001");
    EXPECT_EQ(nonceCountOf(seen[2]), "00000002");
    again.stop();
}

// The counting camera is what shows a count that does not go on: it must refuse a count it has
// seen and challenge with a nonce of its own again.
TEST(OnvifClient, TheCountingCameraRefusesARepeatedCountWithAFreshNonce)
{
    OnvifSimConfig config;
    config.auth = ONVIF_SIM_AUTH_DIGEST_STRICT;
    Camera camera(config, ONVIF_AUTH_DIGEST);
    ASSERT_EQ(onvifPtzStopPanTilt(camera.context), 0);
    ASSERT_EQ(onvifPtzStopPanTilt(camera.context), 0);
    camera.context->auth.nonceCount = 2; // the count the last request sent
    ASSERT_EQ(onvifPtzStopPanTilt(camera.context), 0);
    std::vector<OnvifSimExchange> seen = camera.sim.exchanges();
    ASSERT_EQ(seen.size(), 5u);
    auto nonceOf = [](const OnvifSimExchange &exchange) {
        size_t at = exchange.authorization.find(", nonce=\"");
        return at == std::string::npos ? "" : exchange.authorization.substr(at + 9, 16);
    };
    EXPECT_EQ(seen[2].status, 200);
    EXPECT_EQ(nonceCountOf(seen[2]), "00000002");
    EXPECT_EQ(seen[3].status, 401) << "the count 2 again";
    EXPECT_EQ(nonceCountOf(seen[3]), "00000002");
    EXPECT_EQ(nonceOf(seen[3]), nonceOf(seen[2]));
    EXPECT_EQ(seen[4].status, 200);
    EXPECT_EQ(nonceCountOf(seen[4]), "00000001");
    EXPECT_NE(nonceOf(seen[4]), nonceOf(seen[2])) << "a fresh nonce";
}

// The strict camera's Stop as the PTZ definitions have it: an absent flag stops that movement too.
TEST(OnvifClient, TheStrictStopStopsWhatItDoesNotNameFalse)
{
    struct {
        const char *panTilt, *zoom; // the flags' texts, nullptr when absent
        bool lenientPan, lenientZoom, strictPan, strictZoom; // still moving afterwards
    } cases[] = {
        {nullptr, nullptr, false, false, false, false}, {"true", nullptr, false, true, false, false},
        {nullptr, "true", true, false, false, false},   {"true", "false", false, true, false, true},
        {"false", "true", true, false, true, false},    {"false", "false", true, true, true, true},
    };
    for (const auto &c : cases) {
        for (bool strict : {false, true}) {
            SCOPED_TRACE(std::string(c.panTilt != nullptr ? c.panTilt : "-") + " " +
                         (c.zoom != nullptr ? c.zoom : "-") + (strict ? " strict" : " lenient"));
            std::string body = "<e:Envelope xmlns:e=\"" NS_SOAP12 "\" xmlns:p=\"" NS_TPTZ "\"><e:Body><p:Stop>"
                               "<p:ProfileToken>profile_1</p:ProfileToken>";
            body += c.panTilt != nullptr ? std::string("<p:PanTilt>") + c.panTilt + "</p:PanTilt>" : "";
            body += c.zoom != nullptr ? std::string("<p:Zoom>") + c.zoom + "</p:Zoom>" : "";
            mxml_node_t *document = soapxml::parse(body + "</p:Stop></e:Body></e:Envelope>");
            ASSERT_NE(document, nullptr);
            OnvifSimConfig config;
            config.strictStop = strict;
            OnvifSimState state;
            state.panTiltMoving = state.zoomMoving = true;
            std::string fault;
            simAnswer(config, state, "PTZ.Stop", NS_TPTZ, "/onvif/ptz_service",
                      soapxml::find(document, NS_TPTZ, "Stop"), 0, &fault);
            mxmlDelete(document);
            EXPECT_EQ(fault, "");
            EXPECT_EQ(state.panTiltMoving, strict ? c.strictPan : c.lenientPan);
            EXPECT_EQ(state.zoomMoving, strict ? c.strictZoom : c.lenientZoom);
        }
    }
}

struct FaultCase {
    const char *label;
    OnvifSimFault fault;
    int code;
};

// A fault that arrives as a SOAP message gives 12, whichever side it blames, while a bare HTTP
// error gives its status. A connection closed without an answer shares code 28 with an unreachable
// camera.
TEST(OnvifClient, FaultsAndSilenceGiveTheirCodes)
{
    const FaultCase cases[] = {
        {"Sender fault", ONVIF_SIM_FAULT_SENDER, 12},
        {"Receiver fault (ActionNotSupported)", ONVIF_SIM_FAULT_RECEIVER, 12},
        {"HTTP 500 without a body", ONVIF_SIM_FAULT_HTTP500, 500},
        {"hangs up without answering: as unreachable", ONVIF_SIM_FAULT_CLOSE, 28},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.label);
        Camera camera;
        camera.sim.setFault("GetDeviceInformation", c.fault);
        EXPECT_EQ(onvifGetDeviceInfomation(camera.context), c.code);
        // The context is new in each case, so the old value is the empty string.
        EXPECT_STREQ(camera.context->deviceInformation.model, "") << "a failed query keeps the old values";
    }
    // Kept out of the table because no exact code is required for a broken answer, only one that
    // is neither success nor the time-out code.
    Camera camera;
    camera.sim.setFault("GetDeviceInformation", ONVIF_SIM_FAULT_MALFORMED);
    int rc = onvifGetDeviceInfomation(camera.context);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, 28) << "a broken answer is not a time-out";
}

TEST(OnvifClient, RefusedAndSilentCamerasAreTimeOuts)
{
    // No simulator stands behind this context, so it is made without Camera and has to be
    // destroyed by hand.
    OnvifContext *context = onvifTestContext(onvifClosedPort(), ONVIF_AUTH_WSSE);
    EXPECT_EQ(onvifGetDeviceInfomation(context), 28);
    onvifDestroyContext(&context);

    Camera camera;
    camera.sim.setFault("PTZ.Stop", ONVIF_SIM_FAULT_STALL);
    struct timeval before, after;
    getMonotonicTime(&before);
    EXPECT_EQ(onvifPtzStopPanTilt(camera.context), 28);
    getMonotonicTime(&after);
    // Only whole seconds are compared, so a wait slightly under 5 s, say from 10.0 to 14.9, counts
    // as 4.
    EXPECT_GE(after.tv_sec - before.tv_sec, 4) << "the 5 s receive time-out";
    EXPECT_LE(after.tv_sec - before.tv_sec, 30);
}

// Two refusals are told apart: -1 for an argument or context type the call cannot use, -2 for a
// service address that is empty. Neither may reach the camera, which the empty exchange list
// confirms for all the calls made before it.
TEST(OnvifClient, ArgumentChecksSendNothing)
{
    Camera camera;
    OnvifContext *context = camera.context;
    float velocity[2] = {0.5f, 0.5f};
    int channel = 4;
    EXPECT_EQ(onvifContinuousMove(context, velocity, 2), -1);
    EXPECT_EQ(onvifGetStreamUri(context, &channel), -1);
    EXPECT_EQ(onvifGetStreamUri(context, nullptr), -1);
    EXPECT_EQ(onvifGotoPreset(context, nullptr), -1);
    // Returns success without a request, so a 0 from this call does not prove that the options
    // were filled.
    EXPECT_EQ(onvifGetPresetTourOptions(context), 0) << "no tour known yet";
    // onvifTestContext sets ONVIF_TYPE_PATTERN; with another type both pattern calls are refused
    // even though the service addresses are filled.
    context->type = ONVIF_TYPE_STANDARD;
    OnvifPatternRequest pattern = {1, "pattern_1"};
    EXPECT_EQ(onvifRunPatternHik(context, &pattern), -1);
    EXPECT_EQ(onvifGetPatternsHik(context), -1);
    // With the addresses gone, the null preset that gave -1 above now gives -2: the address is
    // checked before the argument.
    context->ptzXaddr[0] = '\0';
    context->imagingXaddr[0] = '\0';
    EXPECT_EQ(onvifContinuousMovePanTilt(context, velocity), -2);
    EXPECT_EQ(onvifGotoPreset(context, nullptr), -2);
    EXPECT_EQ(onvifGetImagingSettings(context), -2);
    EXPECT_EQ(onvifSetIris(context, nullptr), -2);
    EXPECT_TRUE(camera.sim.exchanges().empty());
    EXPECT_EQ(onvifGetStreamUri(nullptr, &channel), -1);
    EXPECT_EQ(onvifGetCapabilities(nullptr), -1);
}

// One rewrite of an address field in place. For the cases that fail, result equals address, since
// the field must come back untouched.
struct FixCase {
    const char *label;
    const char *address;
    const char *ip;
    int port;
    int rc;
    const char *result;
};

TEST(OnvifClient, FixXaddrKeepsThePathAndNeverCuts)
{
    std::string longPath = "http://10.0.0.5/" + std::string(100, 'p');
    // "http://192.168.1.20/" and 108 characters of path: 128, the field's size with no room for its end.
    std::string fullPath = "http://10.0.0.5/" + std::string(108, 'q');
    const FixCase cases[] = {
        {"port 80 has no port part", "http://10.0.0.5/onvif/ptz", "192.168.1.20", 80, 0, "http://192.168.1.20/onvif/ptz"},
        {"another port", "http://10.0.0.5:8899/onvif/media", "192.168.1.20", 8080, 0,
         "http://192.168.1.20:8080/onvif/media"},
        {"no path", "http://10.0.0.5", "192.168.1.20", 80, 0, "http://192.168.1.20/"},
        {"a path beyond 31 characters is kept whole", "http://10.0.0.5/onvif/a_rather_long_service_path_name/v1",
         "192.168.1.20", 80, 0, "http://192.168.1.20/onvif/a_rather_long_service_path_name/v1"},
        {"empty", "", "192.168.1.20", 80, -1, ""},
        {"no scheme separator", "10.0.0.5/onvif", "192.168.1.20", 80, -1, "10.0.0.5/onvif"},
        {"ip that is not IPv4", "http://10.0.0.5/onvif", "camera.local", 80, -1, "http://10.0.0.5/onvif"},
        {"does not fit the field", longPath.c_str(), "192.168.100.200", 65535, -1, longPath.c_str()},
        {"rewrite of exactly the field size", fullPath.c_str(), "192.168.1.20", 80, -1, fullPath.c_str()},
    };
    for (const FixCase &c : cases) {
        SCOPED_TRACE(c.label);
        char field[ONVIF_XADDR_SIZE];
        copyString(field, c.address, sizeof(field));
        EXPECT_EQ(onvifFixXaddr(field, c.ip, c.port), c.rc);
        EXPECT_STREQ(field, c.result);
    }
}

// The camera advertises a host and port that the client was not given. Each service address has to
// come back with the context's own ip and port and the advertised path, all from a single request.
TEST(OnvifClient, CapabilitiesFromAnotherNetworkAreRewritten)
{
    OnvifSimConfig config;
    config.advertisedHost = "10.0.0.5";
    config.advertisedPort = 8899;
    Camera camera(config);
    // onvifTestContext fills these two with the very values expected below, so they are emptied to
    // show that the call sets them. It also shows that the request itself does not need a device
    // address.
    camera.context->deviceXaddr[0] = camera.context->ptzXaddr[0] = '\0';
    ASSERT_EQ(onvifGetCapabilities(camera.context), 0);
    std::string base = "http://127.0.0.1:" + std::to_string(camera.sim.port());
    EXPECT_EQ(camera.context->deviceXaddr, base + "/onvif/device_service");
    EXPECT_EQ(camera.context->ptzXaddr, base + "/onvif/ptz_service");
    EXPECT_EQ(camera.context->mediaXaddr, base + "/onvif/media_service");
    EXPECT_EQ(camera.context->imagingXaddr, base + "/onvif/imaging_service");
    EXPECT_EQ(camera.context->eventsXaddr, base + "/onvif/event_service");
    EXPECT_EQ(camera.context->extXaddr, base + "/onvif/onvif_ext");
    EXPECT_EQ(camera.context->thermalXaddr, base + "/onvif/risethermal");
    ASSERT_EQ(camera.sim.exchanges().size(), 1u);
    EXPECT_NE(camera.sim.exchanges()[0].body.find("<tds:Category>All</tds:Category>"), std::string::npos);
}

// The two missing entries are treated differently. The device address is still set, to the usual
// path at the context's ip and port, while a PTZ address the answer does not mention keeps its old
// value; port 1 makes that value easy to tell from a rewritten one.
TEST(OnvifClient, CapabilitiesWithoutServicesLeaveTheirAddresses)
{
    OnvifSimConfig config;
    config.ptzService = false;
    config.deviceCapability = false;
    Camera camera(config);
    camera.context->deviceXaddr[0] = '\0';
    copyString(camera.context->ptzXaddr, "http://127.0.0.1:1/kept", ONVIF_XADDR_SIZE);
    ASSERT_EQ(onvifGetCapabilities(camera.context), 0);
    EXPECT_EQ(camera.context->deviceXaddr,
              "http://127.0.0.1:" + std::to_string(camera.sim.port()) + "/onvif/device_service");
    EXPECT_STREQ(camera.context->ptzXaddr, "http://127.0.0.1:1/kept");
}

// The profile, preset and pattern counts are the camera's own totals, such as 600 presets, while
// the entries checked go no further than presets[511] and patternTokens[15]. The spot count of a
// tour is different: 40 spots are reported as 32, the number the table holds.
TEST(OnvifClient, QueriesKeepTheFirstEntriesAndTheFullCounts)
{
    OnvifSimConfig config;
    config.profiles = 5;
    config.presets = 600;
    config.tours = 2;
    config.tourSpots = 40;
    config.patterns = 20;
    Camera camera(config);
    OnvifContext *context = camera.context;
    ASSERT_EQ(onvifGetProfiles(context), 0);
    EXPECT_EQ(context->profileNum, 5);
    EXPECT_STREQ(context->profiles[2].token, "profile_3");
    EXPECT_STREQ(context->profiles[1].sourceToken, "source_2");
    EXPECT_EQ(context->profiles[0].width, 1920);
    EXPECT_EQ(context->profiles[1].height, 540);
    ASSERT_EQ(onvifGetPresets(context), 0);
    EXPECT_EQ(context->presetNum, 600);
    EXPECT_STRNE(context->presets[511].token, "");
    ASSERT_EQ(onvifGetPresetTours(context), 0);
    EXPECT_EQ(context->presetTourNum, 2);
    EXPECT_EQ(context->presetTours[1].spotNum, 32) << "a camera's spot count is clamped to the table";
    EXPECT_STREQ(context->presetTours[0].tourToken, "tour_1");
    EXPECT_EQ(context->presetTours[0].spots[1].stayTime, 10000);
    EXPECT_FLOAT_EQ(context->presetTours[0].spots[1].speed, 0.2f);
    EXPECT_STREQ(context->presetTours[0].spots[0].presetToken, "1");
    // Has to follow onvifGetPresetTours: with no tour known the call returns 0 without asking the
    // camera, and the ranges checked below would stay unset.
    ASSERT_EQ(onvifGetPresetTourOptions(context), 0);
    EXPECT_EQ(context->presetTourOptions.stayTimeRange[0], 1000);
    EXPECT_EQ(context->presetTourOptions.stayTimeRange[1], 60000);
    EXPECT_FLOAT_EQ(context->presetTourOptions.zoomRange[1], 1.0f);
    ASSERT_EQ(onvifGetPatternsHik(context), 0);
    EXPECT_EQ(context->patternNum, 20);
    EXPECT_STREQ(context->patternTokens[15], "pattern_16");
    // Channels count from one and the table from zero, so channel 1 fills streamUris[0].
    int channel = 1;
    ASSERT_EQ(onvifGetStreamUri(context, &channel), 0);
    EXPECT_STREQ(context->streamUris[0].uri, "rtsp://127.0.0.1:554/stream1");
    EXPECT_EQ(context->streamUris[0].timeout, 60000);
    ASSERT_EQ(onvifGetSystemDateAndTime(context), 0);
    // The order is hour, minute, second, year, month, day, so element 0 of the UTC time is the
    // hour: 8 against the local 9.
    const int32_t local[6] = {9, 26, 53, 2025, 3, 14};
    EXPECT_EQ(memcmp(context->localDateTime, local, sizeof(local)), 0);
    EXPECT_EQ(context->utcDateTime[0], 8);
    ASSERT_EQ(onvifThermalGetZoomMode(context), 0);
}

TEST(OnvifClient, NodeAndImagingQueries)
{
    OnvifSimConfig config;
    // Only one end of each range is changed, and by different amounts, so swapped axes or swapped
    // ends would show in the checks below.
    config.panRange[0] = -2.0f;
    config.tiltRange[1] = 0.5f;
    config.irisRange[0] = 0.0f;
    // The second end lies below the first; the range is kept as the camera sends it, without
    // sorting.
    config.irisRange[1] = -22.0f;
    Camera camera(config);
    OnvifContext *context = camera.context;
    ASSERT_EQ(onvifGetNodes(context), 0);
    EXPECT_FLOAT_EQ(context->continuousMovePanTiltX[0], -2.0f);
    EXPECT_FLOAT_EQ(context->continuousMovePanTiltY[1], 0.5f);
    EXPECT_EQ(context->maxPresetNumber, 255);
    EXPECT_EQ(context->homeSupport, 1);
    EXPECT_EQ(context->maxPresetTourNumber, 8);
    EXPECT_EQ(context->maxAuxiliaryCommands, 2);
    EXPECT_STREQ(context->auxiliaryCommands[1], "tt:Wiper|Off");
    ASSERT_EQ(onvifGetImagingOptions(context), 0);
    EXPECT_FLOAT_EQ(context->imagingOptions.exposureOptions.irisRange[1], -22.0f);
    EXPECT_FLOAT_EQ(context->imagingOptions.whiteBalanceOptions.cbGainRange[1], 255.0f);
    EXPECT_EQ(context->imagingOptions.backlightCompensationOptions.mode, 0);
    EXPECT_EQ(context->imagingOptions.exposureOptions.mode, 0);
    ASSERT_EQ(onvifGetImagingSettings(context), 0);
    EXPECT_EQ(context->imagingSettings.backlightCompensation.mode, 0);
    EXPECT_FLOAT_EQ(context->imagingSettings.backlightCompensation.level, 40.0f) << "Mode and Level both kept";
    EXPECT_FLOAT_EQ(context->imagingSettings.exposure.iris, 10.0f);
    ASSERT_EQ(onvifGetFocusMoveOption(context), 0);
    EXPECT_FLOAT_EQ(context->moveSpeedRange[0], -1.0f);
}

TEST(OnvifClient, AnAnswerBeyondTheSizeLimitFailsTheCall)
{
    OnvifSimConfig config;
    config.presets = 70000; // about 5 MB of presets; 30000 (2 MB) still pass
    Camera camera(config);
    int rc = onvifGetPresets(camera.context);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, 28);
    // The failed call leaves the count at zero instead of reporting part of the list.
    EXPECT_EQ(camera.context->presetNum, 0);

    // A second camera with a large list that still passes shows that the limit concerns the size
    // of the answer, not a full preset table.
    OnvifSimConfig fits;
    fits.presets = 30000;
    Camera large(fits);
    EXPECT_EQ(onvifGetPresets(large.context), 0);
    EXPECT_EQ(large.context->presetNum, 30000);
}

// The request is used in both directions: it goes in with an empty token and comes back with the
// one the camera assigned. The simulator's state then confirms that the name is stored under that
// same token.
TEST(OnvifClient, SetPresetAnswersTheNewToken)
{
    Camera camera;
    OnvifPresetRequest request = {0, "Door", ""};
    ASSERT_EQ(onvifCreatePreset(camera.context, &request), 0);
    EXPECT_STREQ(request.token, "103");
    EXPECT_EQ(camera.sim.state().presets.at("103"), "Door");
}

TEST(OnvifClient, AStopNamesTheOtherMovementFalse)
{
    struct {
        const char *label;
        int (*stop)(OnvifContext *);
        const char *flags; // as the request carries them
        bool panTiltMoving, zoomMoving;
    } cases[] = {
        {"pan-tilt stop", onvifPtzStopPanTilt, "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>false</tptz:Zoom>", false,
         true},
        {"zoom stop", onvifPtzStopZoom, "<tptz:PanTilt>false</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom>", true, false},
        {"all-stop", onvifPtzStopAll, "<tptz:PanTilt>true</tptz:PanTilt><tptz:Zoom>true</tptz:Zoom>", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        OnvifSimConfig config;
        config.strictStop = true;
        Camera camera(config);
        float panTilt[2] = {0.5f, 0};
        float zoom[1] = {0.5f};
        ASSERT_EQ(onvifContinuousMovePanTilt(camera.context, panTilt), 0);
        ASSERT_EQ(onvifContinuousMoveZoom(camera.context, zoom), 0);
        ASSERT_EQ(c.stop(camera.context), 0);
        OnvifSimState state = camera.sim.state();
        EXPECT_EQ(state.panTiltMoving, c.panTiltMoving);
        EXPECT_EQ(state.zoomMoving, c.zoomMoving);
        EXPECT_NE(camera.sim.exchanges().back().body.find(c.flags), std::string::npos)
            << camera.sim.exchanges().back().body;
    }
}

TEST(OnvifClient, PresetTokensAreKeptWholeOrNotAtAll)
{
    const std::string longest(64, 't');   // as long as an ONVIF token may be
    const std::string tooLong(65, 'u');
    Camera camera;
    OnvifSimState state = camera.sim.state();
    state.presets = {{longest, "9"}, {tooLong, "8"}};
    camera.sim.setState(state);
    ASSERT_EQ(onvifGetPresets(camera.context), 0);
    ASSERT_EQ(camera.context->presetNum, 2);
    int whole = camera.context->presets[0].name[0] == '9' ? 0 : 1;
    EXPECT_EQ(camera.context->presets[whole].token, longest);
    EXPECT_STREQ(camera.context->presets[1 - whole].token, "") << "a cut token would name another preset";
    EXPECT_STREQ(camera.context->presets[1 - whole].name, "8");

    OnvifPresetRequest request;
    memset(&request, 0, sizeof(request));
    copyString(request.token, longest.c_str(), sizeof(request.token));
    ASSERT_EQ(onvifGotoPreset(camera.context, &request), 0);
    EXPECT_EQ(camera.sim.state().lastPreset, longest);

    OnvifSimConfig config;
    config.presetTokens = ONVIF_SIM_PRESETS_ISSUED;
    config.presetTokenPrefix = std::string(62, 'p');
    config.presets = 9;
    Camera issuing(config);
    OnvifPresetRequest create = {1, "Tenth", ""};
    ASSERT_EQ(onvifCreatePreset(issuing.context, &create), 0);
    EXPECT_EQ(create.token, config.presetTokenPrefix + "10");
    ASSERT_EQ(onvifModifyPreset(issuing.context, &create), 0) << "the whole token names the preset";
    OnvifSimState next = issuing.sim.state();
    next.presetsIssued = 99; // the next token is prefix + "100"
    issuing.sim.setState(next);
    OnvifPresetRequest beyond = {1, "Hundredth", ""};
    ASSERT_EQ(onvifCreatePreset(issuing.context, &beyond), 0);
    EXPECT_STREQ(beyond.token, "") << "a 65-character token is not kept";
}

TEST(OnvifClient, APresetWithoutANameHasNone)
{
    Camera camera;
    ASSERT_EQ(onvifGetPresets(camera.context), 0);
    EXPECT_STREQ(camera.context->presets[0].name, "Preset 1");
    OnvifSimState state = camera.sim.state();
    state.presets = {{"1", ""}};
    camera.sim.setState(state);
    ASSERT_EQ(onvifGetPresets(camera.context), 0);
    EXPECT_STREQ(camera.context->presets[0].name, "") << "not the name the last list gave this slot";
}

} // namespace

namespace {

TEST(OnvifClient, SameNetworkCheckIsASubstringTestOfHostAndPort)
{
    struct {
        const char *label;
        const char *host;
        int port; // 0: the port the camera listens on
        const char *shownHost; // host of the PTZ address afterwards
    } cases[] = {
        {"same host and port", "127.0.0.1", 0, "127.0.0.1"},
        {"a longer host that contains ours passes unchanged", "127.0.0.10", 0, "127.0.0.10"},
        {"right host without our port is rewritten", "127.0.0.1", 80, "127.0.0.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        OnvifSimConfig config;
        config.advertisedHost = c.host;
        config.advertisedPort = c.port;
        Camera camera(config);
        ASSERT_EQ(onvifGetCapabilities(camera.context), 0);
        EXPECT_EQ(camera.context->ptzXaddr,
                  "http://" + std::string(c.shownHost) + ":" + std::to_string(camera.sim.port()) + "/onvif/ptz_service");
    }
}

TEST(OnvifClient, SoapSetUpForProbesAndDefaults)
{
    SOAP_ENV__Header header;
    OnvifWsaPair pair = {"urn:schemas-xmlsoap-org:ws:2005:04:discovery",
                         "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe"};
    OnvifAuth none = {ONVIF_AUTH_NONE, 0, nullptr, 0};
    struct soap *soap = onvifInitSoapHeader(&header, &pair, 0, &none, nullptr, nullptr);
    ASSERT_NE(soap, nullptr);
    EXPECT_EQ(soap->connect_timeout, 10);
    EXPECT_EQ(soap->recv_timeout, 10);
    EXPECT_EQ(soap->send_timeout, 10);
    ASSERT_EQ(soap->header, &header);
    EXPECT_STREQ(header.wsa__To, pair.to);
    EXPECT_STREQ(header.wsa__Action, pair.action);
    ASSERT_NE(header.wsa__MessageID, nullptr);
    unsigned number = 0;
    char tail[13] = "";
    ASSERT_EQ(sscanf(header.wsa__MessageID, "uuid:%4ud68a-1dd2-11b2-a105-%12[0-9a-f]", &number, tail), 2)
        << header.wsa__MessageID;
    EXPECT_GE(number, 1000u);
    EXPECT_LE(number, 9999u);
    EXPECT_EQ(strlen(tail), 12u);
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);

    srand(7);
    int expected = rand();
    srand(7);
    char id[ONVIF_MESSAGE_ID_SIZE];
    onvifMakeMessageId(id, sizeof(id));
    EXPECT_EQ(rand(), expected) << "the message id leaves the process's generator alone";
}

} // namespace
