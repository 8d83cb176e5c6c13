// ONVIF camera control against the simulated camera: the set-up sequence and its authentication
// switches, the clock set through the date stand-in, movement, presets, tours, patterns, imaging
// steps, inquiries and the busy object. Inside platform/sandbox only: init sets the clock.
#include "camera/ProtocolFactoryOnvif.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "camera/Connect.h"
#include "camera/onvif/OnvifContext.h"
#include "sim/onvif/OnvifCameraSim.h"
#include "common/Utils.h"
#include "store/DeviceInfo.h"
#include "tests/camera/SandboxOnly.h"

namespace {

// A list of operation names in the order the simulated camera received them, compared as a whole
// so that a missing, extra or swapped call fails the test.
typedef std::vector<std::string> Ops;

// Opens up two inner parts of the factory for the tests: the context, to check state and
// authentication mode, and the lock, to make the object look busy. Both still belong to the object
// and go away with it.
class TestOnvif : public ProtocolFactoryOnvif {
public:
    using ProtocolFactoryOnvif::ProtocolFactoryOnvif;
    OnvifContext *context() { return mClient.onvif; }
    pthread_rwlock_t *lock() { return &mLock; }
};

// Clears the struct first, so that fields not filled in here are zero and not stack garbage. A
// test varies just the port and the host; the login stays the same.
ConnectInfo onvifInfo(int port, const char *host = "127.0.0.1")
{
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = PROTOCOL_ONVIF;
    info.port = port;
    copyString(info.host, host, sizeof(info.host));
    copyString(info.username, "admin", sizeof(info.username));
    copyString(info.password, "cam-secret", sizeof(info.password));
    return info;
}

std::string dateCalls()
{
    std::ifstream in("/tmp/standin-calls.log");
    std::string line;
    std::string calls;
    while (std::getline(in, line)) {
        if (line.compare(0, 5, "date ") == 0) {
            calls += line + "\n";
        }
    }
    return calls;
}

// The full sequence for a camera with PTZ, imaging, tours and patterns. Its order and its length
// both matter: the digest test adds its two refused calls to the size.
const Ops SET_UP = {"GetCapabilities", "GetSystemDateAndTime", "GetProfiles", "GetDeviceInformation",
                    "GetStreamUri", "GetNodes", "GetOptions", "GetMoveOptions", "GetPresetTours",
                    "GetPresetTourOptions", "GetPatterns"};

class OnvifFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before anything else because a successful init sets the clock, which must not
        // happen on a developer's machine.
        REQUIRE_SANDBOX();
        // Empties the log so that dateCalls does not return calls left over from an earlier test.
        std::ofstream("/tmp/standin-calls.log", std::ios::trunc).close();
    }
    // Starts the camera and runs init; the object stays in camera_.
    int connect(const OnvifSimConfig &config = OnvifSimConfig())
    {
        // A test may call connect several times; each call replaces the simulator and then the
        // camera object, so no state passes from one configuration to the next.
        sim_.reset(new OnvifCameraSim(config));
        EXPECT_EQ(sim_->start(), 0);
        // The port is known only once the simulator has started, so the connection data is built
        // after start.
        ConnectInfo info = onvifInfo(sim_->port());
        camera_.reset(new TestOnvif(&info));
        return camera_->init();
    }
    void TearDown() override
    {
        // The camera object goes first, while its simulator is still up. The pointer check below
        // covers a test that ended before it made a simulator.
        camera_.reset();
        if (sim_) {
            sim_->stop();
        }
    }
    std::unique_ptr<OnvifCameraSim> sim_;
    std::unique_ptr<TestOnvif> camera_;
};

TEST_F(OnvifFactory, WsseCameraSetsUpInOrderAndSetsTheClock)
{
    ASSERT_EQ(connect(), 0);
    OnvifContext *context = camera_->context();
    // Eleven calls, each made once: WS-Security is accepted at the first attempt, so nothing is
    // repeated.
    EXPECT_EQ(sim_->operations(), SET_UP);
    EXPECT_EQ(context->state, ONVIF_STATE_READY);
    EXPECT_EQ(context->type, ONVIF_TYPE_PATTERN);
    EXPECT_EQ(context->auth.authMode, ONVIF_AUTH_WSSE);
    EXPECT_EQ(dateCalls(), "date -s 2025-03-14 09:26:53\n");
    EXPECT_EQ(camera_->isPresetTourSupported(), 1);
    EXPECT_EQ(camera_->isPatternSupported(), 1);
    EXPECT_EQ(camera_->isAuxCommandSupported(), 1);
    EXPECT_EQ(camera_->getMaxPresetNumber(), 255);
    EXPECT_EQ(camera_->getMaxPresetTourNumber(), 8);
    // Stay times are in seconds here, while the tour commands use milliseconds: 60 stands for the
    // 60000 to which the tour test sees a longer stay cut.
    EXPECT_EQ(camera_->getMaxStayTime(), 60);
    EXPECT_EQ(camera_->getMinStayTime(), 1);
    EXPECT_EQ(camera_->menuCtrl(CTRL_MENU_ON, nullptr), CTRL_RESULT_NOT_SUPPORT);
}

TEST_F(OnvifFactory, DigestOnlyCameraSwitchesModeForGood)
{
    OnvifSimConfig config;
    config.auth = ONVIF_SIM_AUTH_DIGEST;
    ASSERT_EQ(connect(config), 0);
    EXPECT_EQ(camera_->context()->auth.authMode, ONVIF_AUTH_DIGEST);
    // 11 set-up calls and 2 refusals make 13 exchanges. If the object went back to WS-Security, or
    // waited for a new challenge on each call, there would be more of them, and some with status
    // 401 after index 1.
    std::vector<OnvifSimExchange> seen = sim_->exchanges();
    // WS-Security refused, then one challenge, then every call authenticates at once.
    ASSERT_EQ(seen.size(), SET_UP.size() + 2);
    EXPECT_EQ(seen[0].status, 401);
    EXPECT_EQ(seen[1].status, 401);
    for (size_t i = 2; i < seen.size(); i++) {
        EXPECT_EQ(seen[i].status, 200) << seen[i].operation;
        EXPECT_EQ(seen[i].authorization.compare(0, 7, "Digest "), 0);
    }
    EXPECT_EQ(dateCalls(), "date -s 2025-03-14 09:26:53\n");
}

TEST_F(OnvifFactory, UnreachableAndSilentCamerasFailAtOnceWithTimeOut)
{
    sim_.reset(new OnvifCameraSim());
    ASSERT_EQ(sim_->start(), 0);
    // Starting and stopping a simulator yields a port on which nothing listens any more, so the
    // connection is refused.
    int port = sim_->port();
    sim_->stop();
    ConnectInfo info = onvifInfo(port);
    TestOnvif refused(&info);
    // A refused connection and a camera that accepts but stays silent must both give 28, so the
    // caller can treat them alike.
    EXPECT_EQ(refused.init(), 28);
    EXPECT_EQ(refused.context()->state, ONVIF_STATE_FAIL);
    EXPECT_EQ(refused.context()->auth.authMode, ONVIF_AUTH_WSSE) << "no second mode for an unreachable camera";

    OnvifSimConfig config;
    config.faults["GetCapabilities"] = ONVIF_SIM_FAULT_STALL;
    EXPECT_EQ(connect(config), 28);
    // A single request shows that init gives up after the stall. Trying the other authentication
    // mode as well would make the caller wait through a second time-out.
    EXPECT_EQ(sim_->operations(), Ops{"GetCapabilities"});
    EXPECT_EQ(dateCalls(), "");
}

TEST_F(OnvifFactory, ProfilesFaultFailsKeepingTheModeThatWorked)
{
    OnvifSimConfig config;
    config.faults["GetProfiles"] = ONVIF_SIM_FAULT_SENDER;
    EXPECT_EQ(connect(config), 12);
    EXPECT_EQ(camera_->context()->state, ONVIF_STATE_FAIL);
    EXPECT_EQ(camera_->context()->auth.authMode, ONVIF_AUTH_WSSE);
    // The faulty call is sent a second time, and then init ends without the remaining steps. The
    // mode must read WSSE afterwards, since the calls before it succeeded with that one.
    EXPECT_EQ(sim_->operations(), (Ops{"GetCapabilities", "GetSystemDateAndTime", "GetProfiles", "GetProfiles"}));
}

TEST_F(OnvifFactory, CameraWithoutPtzOrImagingService)
{
    OnvifSimConfig config;
    config.ptzService = false;
    config.imagingService = false;
    config.patternExtension = false;
    ASSERT_EQ(connect(config), 0);
    // Compared with SET_UP, the calls about nodes, options, move options and preset tours are left
    // out. GetPatterns is still sent, and the type becomes STANDARD since the camera lacks the
    // extension.
    EXPECT_EQ(sim_->operations(),
              (Ops{"GetCapabilities", "GetSystemDateAndTime", "GetProfiles", "GetDeviceInformation", "GetStreamUri",
                   "GetPatterns"}));
    EXPECT_EQ(camera_->context()->type, ONVIF_TYPE_STANDARD);
    sim_->clearExchanges();
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    // The speed and the pattern number are valid values, so the failures below come from the
    // absent services and not from the arguments.
    param.tiltSpeed = 0.5f;
    param.pattern = 1;
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_UP, &param), CTRL_RESULT_FAIL);
    EXPECT_EQ(camera_->imageCtrl(CTRL_IMAGE_AE_AUTO, &param), CTRL_RESULT_FAIL);
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_CALL_PATTERN, &param), CTRL_RESULT_FAIL);
    EXPECT_TRUE(sim_->exchanges().empty());
    EXPECT_EQ(camera_->isPatternSupported(), 0);
}

TEST_F(OnvifFactory, ClockComesFromTheUtcDateWhenTheLocalOneIsEmptyAndOnlyFromPlausibleValues)
{
    struct {
        const char *label;
        // Year, month, day, hour, minute, second, in the order the date command prints them.
        int local[6];
        int utc[6];
        const char *calls;
    } cases[] = {
        {"local year 0, UTC 2024", {0, 1, 1, 0, 0, 0}, {2024, 2, 29, 23, 59, 58}, "date -s 2024-02-29 23:59:58\n"},
        {"neither", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, ""},
        {"month 13 is refused", {2025, 13, 1, 10, 0, 0}, {0, 0, 0, 0, 0, 0}, ""},
        {"hour 24 is refused", {2025, 1, 1, 24, 0, 0}, {0, 0, 0, 0, 0, 0}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied for each case, because connect runs four times within this one test and SetUp
        // clears the log only once.
        std::ofstream("/tmp/standin-calls.log", std::ios::trunc).close();
        OnvifSimConfig config;
        memcpy(config.localDate, c.local, sizeof(c.local));
        memcpy(config.utcDate, c.utc, sizeof(c.utc));
        // A date that is refused leaves the clock alone but does not fail the connection.
        ASSERT_EQ(connect(config), 0);
        EXPECT_EQ(dateCalls(), c.calls);
    }
}

TEST_F(OnvifFactory, ConnectMakesOnvifCameras)
{
    sim_.reset(new OnvifCameraSim());
    ASSERT_EQ(sim_->start(), 0);
    ConnectInfo info = onvifInfo(sim_->port());
    ProtocolFactory *slot = nullptr;
    // Creates the factory and runs its init in one step, as the second call shows by returning
    // init's 28 once the simulator is stopped.
    ASSERT_EQ(createConnect(&slot, &info, 0), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getMaxPresetNumber(), 255);
    destroyConnect(&slot);
    sim_->stop();
    EXPECT_EQ(createConnect(&slot, &info, 0), 28);
    // After a failed connect the slot must be null, so that the caller holds no half-made camera.
    EXPECT_EQ(slot, nullptr);
}

// The speeds are what the caller passes in; panTilt and zoomVelocity are what the camera should
// hold afterwards, with signs and scaling applied.
struct MoveCase {
    const char *label;
    int cmd;
    float pan, tilt, zoom;
    int result;
    Ops ops;
    float panTilt[2]; // camera's velocity afterwards
    float zoomVelocity;
};

TEST_F(OnvifFactory, MovementPresetsAndStops)
{
    OnvifSimConfig config;
    // A pan range twice the usual width makes the scaling visible. Left at 0.25 becomes 0.25 x -2
    // = -0.5, and right at 0.5 becomes 0.5 x 2 = 1. Without scaling the camera would see -0.25 and
    // 0.5.
    config.panRange[0] = -2.0f;
    config.panRange[1] = 2.0f;
    ASSERT_EQ(connect(config), 0);
    // The order of the rows matters, since the camera keeps its velocity between them. The stop
    // follows a move that left {1, -1}, and the zoom stop follows a zoom at -0.25, so their zeros
    // prove that something was really stopped. Down right also shows the cap: tilt 3.0 is limited
    // to 1 and then turned to -1.
    const MoveCase cases[] = {
        {"up half speed", CTRL_PTZ_UP, 0, 0.5f, 0, CTRL_RESULT_SUCC, {"ContinuousMove"}, {0, 0.5f}, 0},
        {"up beyond full speed is capped", CTRL_PTZ_UP, 0, 1.5f, 0, CTRL_RESULT_SUCC, {"ContinuousMove"}, {0, 1}, 0},
        {"left scales the minimum", CTRL_PTZ_LEFT, 0.25f, 0, 0, CTRL_RESULT_SUCC, {"ContinuousMove"}, {-0.5f, 0}, 0},
        {"down right", CTRL_PTZ_DOWN_RIGHT, 0.5f, 3.0f, 0, CTRL_RESULT_SUCC, {"ContinuousMove"}, {1, -1}, 0},
        {"stop: zero velocity, then Stop twice", CTRL_PTZ_STOP, 0, 0, 0, CTRL_RESULT_SUCC,
         {"ContinuousMove", "PTZ.Stop", "PTZ.Stop"}, {0, 0}, 0},
        {"tele at the range's end", CTRL_PTZ_ZOOM_TELE, 0, 0, 0, CTRL_RESULT_SUCC, {"ContinuousMove"}, {0, 0}, 1},
        {"wide at a speed", CTRL_PTZ_ZOOM_WIDE_SPEED, 0, 0, 0.25f, CTRL_RESULT_SUCC, {"ContinuousMove"}, {0, 0},
         -0.25f},
        {"zoom stop", CTRL_PTZ_ZOOM_STOP, 0, 0, 0, CTRL_RESULT_SUCC, {"ContinuousMove", "PTZ.Stop", "PTZ.Stop"},
         {0, 0}, 0},
        {"home", CTRL_PTZ_HOME, 0, 0, 0, CTRL_RESULT_SUCC, {"GotoHomePosition"}, {0, 0}, 0},
        {"preset speed is not an ONVIF command", CTRL_PTZ_PRESET_SPEED, 0, 0, 0, CTRL_RESULT_NOT_SUPPORT, {}, {0, 0}, 0},
        {"a focus command on ptzCtrl", CTRL_IMAGE_FOCUS_AUTO, 0, 0, 0, CTRL_RESULT_NOT_SUPPORT, {}, {0, 0}, 0},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.label);
        sim_->clearExchanges();
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        param.panSpeed = c.pan;
        param.tiltSpeed = c.tilt;
        param.zoomSpeed = c.zoom;
        EXPECT_EQ(camera_->ptzCtrl(c.cmd, &param), c.result);
        EXPECT_EQ(sim_->operations(), c.ops);
        OnvifSimState state = sim_->state();
        EXPECT_FLOAT_EQ(state.panTiltVelocity[0], c.panTilt[0]);
        EXPECT_FLOAT_EQ(state.panTiltVelocity[1], c.panTilt[1]);
        EXPECT_FLOAT_EQ(state.zoomVelocity, c.zoomVelocity);
    }
    sim_->clearExchanges();
    // A move needs its speeds, so a null parameter is refused before anything is sent. A stop
    // needs none and accepts null, as used further down.
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_UP, nullptr), CTRL_RESULT_FAIL);
    EXPECT_TRUE(sim_->exchanges().empty());

    CtrlParam param;
    memset(&param, 0, sizeof(param));
    // The preset number becomes the camera's token as plain decimal text: 7 turns into "7".
    param.preset = 7;
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param), CTRL_RESULT_SUCC);
    EXPECT_EQ(sim_->state().lastPreset, "7");
    param.preset = 42;
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_SET_PRESET, &param), CTRL_RESULT_SUCC);
    EXPECT_EQ(sim_->state().presets.count("42"), 1u);
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_CLEAR_PRESET, &param), CTRL_RESULT_SUCC);
    EXPECT_EQ(sim_->state().presets.count("42"), 0u);

    // A camera that stops answering: the stop ends after the first call.
    sim_->clearExchanges();
    // A stop normally makes three calls. When the first one fails because the connection is
    // closed, the other two are skipped, so the caller does not wait for each of them in turn.
    sim_->setFault("ContinuousMove", ONVIF_SIM_FAULT_CLOSE);
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_STOP, nullptr), CTRL_RESULT_TIMEOUT);
    EXPECT_EQ(sim_->operations(), Ops{"ContinuousMove"});
    // The two presets calls separate the error kinds: a SOAP fault from the camera gives FAULT,
    // while a bare HTTP 500 without one gives FAIL.
    sim_->setFault("GotoPreset", ONVIF_SIM_FAULT_RECEIVER);
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param), CTRL_RESULT_FAULT);
    sim_->setFault("GotoPreset", ONVIF_SIM_FAULT_HTTP500);
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_CALL_PRESET, &param), CTRL_RESULT_FAIL);
}

// Preset numbers against cameras that name presets by number and by tokens of their own.
class OnvifPresets : public OnvifFactory {
protected:
    int preset(int cmd, int number)
    {
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        param.preset = number;
        return camera_->ptzCtrl(cmd, &param);
    }
    void pointAt(float pan, float tilt)
    {
        OnvifSimState state = sim_->state();
        state.position[0] = pan;
        state.position[1] = tilt;
        sim_->setState(state);
    }
    // A camera that numbers its own tokens 1, 2, ... in order of creation, with no preset at start.
    int connectNumbering()
    {
        OnvifSimConfig config;
        config.presetTokens = ONVIF_SIM_PRESETS_ISSUED;
        config.presetTokenPrefix = "";
        config.presets = 0;
        return connect(config);
    }
    // Operation and preset token of each exchange but the preset list reads.
    std::vector<std::string> presetRequests()
    {
        std::vector<std::string> out;
        for (const OnvifSimExchange &exchange : sim_->exchanges()) {
            if (exchange.operation != "GetPresets") {
                out.push_back(exchange.operation + " " + exchange.presetToken + " " + std::to_string(exchange.status));
            }
        }
        return out;
    }
};

TEST_F(OnvifPresets, StoredPresetsAreRecalledOnNumericAndTokenIssuingCameras)
{
    const int numbers[] = {1, 2, 255};
    for (OnvifSimPresets kind : {ONVIF_SIM_PRESETS_ANY, ONVIF_SIM_PRESETS_ISSUED}) {
        SCOPED_TRACE(kind == ONVIF_SIM_PRESETS_ANY ? "numeric tokens" : "tokens of the camera's own");
        OnvifSimConfig config;
        config.presetTokens = kind;
        ASSERT_EQ(connect(config), 0);
        sim_->clearExchanges();
        for (int n : numbers) {
            pointAt(static_cast<float>(n), static_cast<float>(-n));
            EXPECT_EQ(preset(CTRL_PTZ_SET_PRESET, n), CTRL_RESULT_SUCC) << n;
        }
        pointAt(0, 0);
        for (int n : numbers) {
            EXPECT_EQ(preset(CTRL_PTZ_CALL_PRESET, n), CTRL_RESULT_SUCC) << n;
            OnvifSimState state = sim_->state();
            EXPECT_FLOAT_EQ(state.position[0], static_cast<float>(n)) << "the preset stored as " << n;
            EXPECT_FLOAT_EQ(state.position[1], static_cast<float>(-n));
        }
        if (kind == ONVIF_SIM_PRESETS_ANY) {
            EXPECT_EQ(presetRequests(), (std::vector<std::string>{"SetPreset 1 200", "SetPreset 2 200",
                                                                  "SetPreset 255 200", "GotoPreset 1 200",
                                                                  "GotoPreset 2 200", "GotoPreset 255 200"}))
                << "today's requests";
            continue;
        }
        // Three presets at start: the camera refuses token N and issues the next of its own.
        EXPECT_EQ(presetRequests(),
                  (std::vector<std::string>{"SetPreset 1 400", "SetPreset PresetToken_4 200", "SetPreset 2 400",
                                            "SetPreset PresetToken_5 200", "SetPreset 255 400",
                                            "SetPreset PresetToken_6 200", "GotoPreset PresetToken_4 200",
                                            "GotoPreset PresetToken_5 200", "GotoPreset PresetToken_6 200"}));
        EXPECT_EQ(sim_->state().presets.at("PresetToken_6"), "255");
        sim_->clearExchanges();
        pointAt(7, 7);
        EXPECT_EQ(preset(CTRL_PTZ_SET_PRESET, 2), CTRL_RESULT_SUCC);
        EXPECT_EQ(presetRequests(), std::vector<std::string>{"SetPreset PresetToken_5 200"})
            << "a preset the camera knows is stored again under its token";
    }
}

TEST_F(OnvifPresets, ATokenHeldByAnotherNumbersPresetIsNotOverwritten)
{
    // Tokens 1, 2, ... in order of creation: storing 5 first makes token 1, which is preset 5's.
    ASSERT_EQ(connectNumbering(), 0);
    sim_->clearExchanges();
    pointAt(5, 5);
    EXPECT_EQ(preset(CTRL_PTZ_SET_PRESET, 5), CTRL_RESULT_SUCC);
    pointAt(1, 1);
    EXPECT_EQ(preset(CTRL_PTZ_SET_PRESET, 1), CTRL_RESULT_SUCC);
    EXPECT_EQ(presetRequests(), (std::vector<std::string>{"SetPreset 5 400", "SetPreset 1 200", "SetPreset 2 200"}))
        << "preset 1 is made at once, not stored under preset 5's token";
    EXPECT_EQ(preset(CTRL_PTZ_CALL_PRESET, 5), CTRL_RESULT_SUCC);
    EXPECT_FLOAT_EQ(sim_->state().position[0], 5.0f);
    EXPECT_EQ(preset(CTRL_PTZ_CALL_PRESET, 1), CTRL_RESULT_SUCC);
    EXPECT_FLOAT_EQ(sim_->state().position[0], 1.0f);
    EXPECT_EQ(sim_->state().lastPreset, "2");
}

TEST_F(OnvifPresets, ANumberWhoseTokenIsAnotherNumbersPresetIsNeitherCalledNorDeleted)
{
    // Tokens 1, 2, ... in order of creation: after 5 and 1, token "2" is preset 1's and there is no
    // preset 2. Sending "2" would move to preset 1, or delete it.
    ASSERT_EQ(connectNumbering(), 0);
    pointAt(5, 5);
    ASSERT_EQ(preset(CTRL_PTZ_SET_PRESET, 5), CTRL_RESULT_SUCC);
    pointAt(1, 1);
    ASSERT_EQ(preset(CTRL_PTZ_SET_PRESET, 1), CTRL_RESULT_SUCC);
    ASSERT_EQ(sim_->state().presets.at("2"), "1");
    pointAt(0, 0);
    sim_->clearExchanges();
    EXPECT_EQ(preset(CTRL_PTZ_CALL_PRESET, 2), CTRL_RESULT_FAIL);
    EXPECT_EQ(preset(CTRL_PTZ_CLEAR_PRESET, 2), CTRL_RESULT_FAIL);
    EXPECT_EQ(sim_->operations(), Ops{});
    EXPECT_FLOAT_EQ(sim_->state().position[0], 0.0f);
    EXPECT_EQ(sim_->state().presets.count("2"), 1u) << "preset 1 is kept";
    EXPECT_EQ(preset(CTRL_PTZ_CALL_PRESET, 1), CTRL_RESULT_SUCC);
    EXPECT_FLOAT_EQ(sim_->state().position[0], 1.0f);
}

TEST_F(OnvifPresets, WithoutAUsableListTheNumberGoesOutAsToday)
{
    struct {
        const char *label;
        int extra;          // presets listed beside the one named "3"
        OnvifSimFault fault; // of GetPresets
        const char *sent;   // token of the call of preset 3
        bool readAgain;     // by the next call
    } cases[] = {
        {"the list maps 3 to the preset named 3", 0, ONVIF_SIM_FAULT_NONE, "a", false},
        {"the list cannot be read", 0, ONVIF_SIM_FAULT_SENDER, "3", true},
        {"more presets than are kept", 600, ONVIF_SIM_FAULT_NONE, "3", false},
        {"one more than are kept", 512, ONVIF_SIM_FAULT_NONE, "3", false},
        {"just as many as are kept", 511, ONVIF_SIM_FAULT_NONE, "a", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(connect(), 0);
        OnvifSimState state = sim_->state();
        // Listed second, among the presets a longer list would keep: mapped only when the list is whole.
        state.presets = {{"a", "3"}, {"3", "Preset 3"}};
        for (int i = 1; i < c.extra; i++) {
            state.presets["extra_" + std::to_string(i)] = "Extra";
        }
        sim_->setState(state);
        sim_->setFault("GetPresets", c.fault);
        sim_->clearExchanges();
        EXPECT_EQ(preset(CTRL_PTZ_CALL_PRESET, 3), CTRL_RESULT_SUCC);
        EXPECT_EQ(sim_->state().lastPreset, c.sent);
        EXPECT_EQ(sim_->operations(), (Ops{"GetPresets", "GotoPreset"}));
        sim_->clearExchanges();
        EXPECT_EQ(preset(CTRL_PTZ_CALL_PRESET, 3), CTRL_RESULT_SUCC);
        EXPECT_EQ(sim_->operations(), c.readAgain ? (Ops{"GetPresets", "GotoPreset"}) : Ops{"GotoPreset"});
    }
}

TEST_F(OnvifPresets, OnlyAFaultToTokenNMakesANewPreset)
{
    // An answer that never came may hide a store that took: making a preset then would leave two.
    struct {
        const char *label;
        OnvifSimFault fault; // of every SetPreset
        int result;
        Ops sent;
    } cases[] = {
        {"a SOAP fault: the preset is made", ONVIF_SIM_FAULT_SENDER, CTRL_RESULT_FAULT,
         {"GetPresets", "SetPreset", "SetPreset"}},
        {"no answer", ONVIF_SIM_FAULT_CLOSE, CTRL_RESULT_TIMEOUT, {"GetPresets", "SetPreset"}},
        {"HTTP 500 without a fault", ONVIF_SIM_FAULT_HTTP500, CTRL_RESULT_FAIL, {"GetPresets", "SetPreset"}},
        {"an answer that does not parse", ONVIF_SIM_FAULT_MALFORMED, CTRL_RESULT_FAIL, {"GetPresets", "SetPreset"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(connect(), 0);
        sim_->setFault("SetPreset", c.fault);
        sim_->clearExchanges();
        EXPECT_EQ(preset(CTRL_PTZ_SET_PRESET, 7), c.result);
        EXPECT_EQ(sim_->operations(), c.sent);
    }
}

TEST_F(OnvifPresets, DeleteUsesTheMappedTokenAndTheListIsReadAgain)
{
    OnvifSimConfig config;
    config.presetTokens = ONVIF_SIM_PRESETS_ISSUED;
    ASSERT_EQ(connect(config), 0);
    EXPECT_EQ(preset(CTRL_PTZ_SET_PRESET, 4), CTRL_RESULT_SUCC);
    ASSERT_EQ(sim_->state().presets.count("PresetToken_4"), 1u);
    sim_->clearExchanges();
    EXPECT_EQ(preset(CTRL_PTZ_CLEAR_PRESET, 4), CTRL_RESULT_SUCC);
    EXPECT_EQ(presetRequests(), std::vector<std::string>{"RemovePreset PresetToken_4 200"});
    EXPECT_EQ(sim_->state().presets.count("PresetToken_4"), 0u);
    sim_->clearExchanges();
    EXPECT_EQ(preset(CTRL_PTZ_CALL_PRESET, 4), CTRL_RESULT_FAULT) << "preset 4 is gone";
    EXPECT_EQ(sim_->operations(), (Ops{"GetPresets", "GotoPreset"}));
}

TEST_F(OnvifFactory, AZoomStopLeavesThePanMovingAndTheCentreStopsAll)
{
    OnvifSimConfig config;
    config.strictStop = true;
    ASSERT_EQ(connect(config), 0);
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.panSpeed = 0.5f;
    ASSERT_EQ(camera_->ptzCtrl(CTRL_PTZ_RIGHT, &param), CTRL_RESULT_SUCC);
    ASSERT_EQ(camera_->ptzCtrl(CTRL_PTZ_ZOOM_TELE, &param), CTRL_RESULT_SUCC);
    ASSERT_TRUE(sim_->state().zoomMoving);
    ASSERT_EQ(camera_->ptzCtrl(CTRL_PTZ_ZOOM_STOP, &param), CTRL_RESULT_SUCC);
    OnvifSimState state = sim_->state();
    EXPECT_TRUE(state.panTiltMoving) << "the joystick is still held";
    EXPECT_FLOAT_EQ(state.panTiltVelocity[0], 0.5f);
    EXPECT_FALSE(state.zoomMoving);
    ASSERT_EQ(camera_->ptzCtrl(CTRL_PTZ_ZOOM_TELE, &param), CTRL_RESULT_SUCC);
    ASSERT_EQ(camera_->ptzCtrl(CTRL_PTZ_STOP, &param), CTRL_RESULT_SUCC);
    state = sim_->state();
    EXPECT_FALSE(state.panTiltMoving);
    EXPECT_TRUE(state.zoomMoving) << "centring the joystick leaves a running zoom alone";
    ASSERT_EQ(camera_->ptzCtrl(CTRL_PTZ_ZOOM_STOP, &param), CTRL_RESULT_SUCC);
    state = sim_->state();
    EXPECT_FALSE(state.panTiltMoving);
    EXPECT_FALSE(state.zoomMoving);
}

TEST_F(OnvifFactory, ACountingDigestCameraSeesOneExchangePerCall)
{
    OnvifSimConfig config;
    config.auth = ONVIF_SIM_AUTH_DIGEST_STRICT;
    ASSERT_EQ(connect(config), 0);
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.panSpeed = 0.5f;
    size_t setUp = sim_->exchanges().size();
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(camera_->ptzCtrl(i % 2 == 0 ? CTRL_PTZ_RIGHT : CTRL_PTZ_LEFT, &param), CTRL_RESULT_SUCC) << i;
    }
    std::vector<OnvifSimExchange> seen = sim_->exchanges();
    ASSERT_EQ(seen.size(), setUp + 20);
    // The WS-Security try and the first digest challenge are the only refusals.
    int refused = 0;
    unsigned expected = 1;
    for (const OnvifSimExchange &exchange : seen) {
        if (exchange.status == 401) {
            refused++;
            continue;
        }
        size_t at = exchange.authorization.find("nc=");
        ASSERT_NE(at, std::string::npos) << exchange.operation;
        EXPECT_EQ(strtoul(exchange.authorization.substr(at + 3, 8).c_str(), nullptr, 16), expected++)
            << exchange.operation;
    }
    EXPECT_EQ(refused, 2);
}

TEST_F(OnvifFactory, BusyObjectRefusesWithoutSending)
{
    ASSERT_EQ(connect(), 0);
    sim_->clearExchanges();
    // The thread ends without unlocking, and join returns only after it has taken the lock, so the
    // calls below are sure to find it held. Control calls have to return at once in that case; one
    // that waited would hang this test.
    std::thread holder([this] {
        pthread_rwlock_rdlock(camera_->lock());
    });
    holder.join();
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_STOP, &param), CTRL_RESULT_FAIL);
    EXPECT_EQ(camera_->imageCtrl(CTRL_IMAGE_FOCUS_STOP, &param), CTRL_RESULT_FAIL);
    // On a free object this command gives NOT_SUPPORT. FAIL here shows that the lock is tried
    // before the command is looked at.
    EXPECT_EQ(camera_->menuCtrl(CTRL_MENU_ON, &param), CTRL_RESULT_FAIL);
    EXPECT_TRUE(sim_->exchanges().empty());
    pthread_rwlock_unlock(camera_->lock());
    // The same stop succeeds once the lock is free, so the refusals above were due to the lock
    // alone.
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_STOP, &param), CTRL_RESULT_SUCC);
}

TEST_F(OnvifFactory, ProgrammingAndRunningTours)
{
    ASSERT_EQ(connect(), 0);
    struct {
        const char *label;
        int tour;
        // Tour numbers are checked against the preset maximum of 255, and the spot count must stay
        // below 33.
        int spots;
    } refused[] = {{"one above the preset maximum", 256, 2}, {"negative", -1, 2}, {"33 spots", 3, 33}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.label);
        sim_->clearExchanges();
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        param.onvifTour.tour = c.tour;
        param.onvifTour.spotNum = c.spots;
        EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_SET_TOUR, &param), CTRL_RESULT_FAIL);
        // Running a tour uses only its number. With 33 spots and tour 3 the call therefore goes
        // through and accounts for the one exchange, while programming the same tour is refused
        // unsent.
        EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_CALL_TOUR, &param), c.spots == 33 ? CTRL_RESULT_SUCC : CTRL_RESULT_FAIL);
        EXPECT_EQ(sim_->exchanges().size(), c.spots == 33 ? 1u : 0u);
    }
    sim_->clearExchanges();
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.onvifTour.tour = 255; // equal to the preset maximum: accepted
    param.onvifTour.spotNum = 3;
    // Milliseconds, chosen below, inside and above the camera's range of 1 to 60 s: 500 is raised
    // to 1000, 30000 stays, 70000 is cut to 60000.
    const int64_t stays[3] = {500, 30000, 70000};
    for (int i = 0; i < 3; i++) {
        param.onvifTour.spots[i].stayTime = stays[i];
        param.onvifTour.spots[i].speed = 0.5f;
        snprintf(param.onvifTour.spots[i].presetToken, 32, "%d", i + 1);
    }
    // The command changes its argument: the limited stay times and the tour token are written
    // back, so a caller that keeps the struct sees what the camera really got.
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_SET_TOUR, &param), CTRL_RESULT_SUCC);
    EXPECT_EQ(sim_->operations(), (Ops{"CreatePresetTour", "ModifyPresetTour"}));
    EXPECT_STREQ(param.onvifTour.tourToken, "255");
    EXPECT_EQ(param.onvifTour.spots[0].stayTime, 1000);
    EXPECT_EQ(param.onvifTour.spots[1].stayTime, 30000);
    EXPECT_EQ(param.onvifTour.spots[2].stayTime, 60000);
    // Index 1 is ModifyPresetTour, the request that carries the spots; index 0 only created the
    // tour. The durations have whole seconds with two digits per part, so 60 s appears as 1
    // minute.
    std::string body = sim_->exchanges()[1].body;
    EXPECT_NE(body.find("StartingCondition"), std::string::npos);
    EXPECT_NE(body.find("PT00H00M01S"), std::string::npos) << body;
    EXPECT_NE(body.find("PT00H01M00S"), std::string::npos) << body;

    sim_->clearExchanges();
    // tourToken still says "255" from the programming step. The expected "4 Start" shows that the
    // call goes by the number and ignores the leftover token.
    param.onvifTour.tour = 4;
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_CALL_TOUR, &param), CTRL_RESULT_SUCC);
    EXPECT_EQ(sim_->state().lastTourOperation, "4 Start");
}

TEST_F(OnvifFactory, StayTimesAreKeptWhenTheCameraGaveNoRange)
{
    OnvifSimConfig config;
    config.tours = 0;
    ASSERT_EQ(connect(config), 0);
    // Having no tours does not end the set-up early: it still reaches its last step.
    EXPECT_EQ(sim_->operations().back(), "GetPatterns");
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.onvifTour.tour = 1;
    param.onvifTour.spotNum = 1;
    param.onvifTour.spots[0].stayTime = 15000;
    EXPECT_EQ(camera_->ptzCtrl(CTRL_PTZ_SET_TOUR, &param), CTRL_RESULT_SUCC);
    // A missing range must mean "no limit". Read as 0 to 0 it would cut the 15000 to 0.
    EXPECT_EQ(param.onvifTour.spots[0].stayTime, 15000);
}

TEST_F(OnvifFactory, PatternsByNumber)
{
    ASSERT_EQ(connect(), 0);
    struct {
        int cmd;
        int pattern;
        int result;
        // Null means the command is refused and nothing reaches the camera.
        const char *last;
    } cases[] = {
        {CTRL_PTZ_PATTERN_START, 1, CTRL_RESULT_SUCC, "StartRecordPattern pattern_1"},
        {CTRL_PTZ_PATTERN_STOP, 2, CTRL_RESULT_SUCC, "StopRecordPattern pattern_2"},
        {CTRL_PTZ_CALL_PATTERN, 3, CTRL_RESULT_SUCC, "RunPattern "}, // beyond the two the camera has
        {CTRL_PTZ_STOP_PATTERN, 1, CTRL_RESULT_SUCC, "StopPattern pattern_1"},
        {CTRL_PTZ_CALL_PATTERN, 0, CTRL_RESULT_FAIL, nullptr},
        {CTRL_PTZ_CALL_PATTERN, 17, CTRL_RESULT_FAIL, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        sim_->clearExchanges();
        // The state is read, changed and written back as a whole, to clear just the last pattern.
        // Otherwise a refused command would find the text of the row before it.
        OnvifSimState state = sim_->state();
        state.lastPattern = "";
        sim_->setState(state);
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        param.pattern = c.pattern;
        EXPECT_EQ(camera_->ptzCtrl(c.cmd, &param), c.result);
        // Comparing a std::string with a null pointer is not allowed, so a null row is turned into
        // an empty text first.
        EXPECT_EQ(sim_->state().lastPattern, c.last != nullptr ? c.last : "");
        EXPECT_EQ(sim_->exchanges().size(), c.last != nullptr ? 1u : 0u);
    }
}

// Apart from the focus speed these commands take no values, so the rows check the result and the
// requests; the effect on the camera is checked once, after the loop.
struct ImageCase {
    const char *label;
    int cmd;
    float focusSpeed;
    int result;
    Ops ops;
};

TEST_F(OnvifFactory, ImagingCommands)
{
    ASSERT_EQ(connect(), 0);
    // The request lists show three kinds of command. A focus move first changes the settings and
    // then sends Move. A step up or down reads the current settings first, because the new value
    // is relative to the old one. A plain mode switch writes without reading.
    const ImageCase cases[] = {
        {"focus far at the speed minimum", CTRL_IMAGE_FOCUS_FAR, 0, CTRL_RESULT_SUCC, {"SetImagingSettings", "Move"}},
        {"focus near at a speed", CTRL_IMAGE_FOCUS_NEAR_SPEED, 0.5f, CTRL_RESULT_SUCC, {"SetImagingSettings", "Move"}},
        {"focus stop twice", CTRL_IMAGE_FOCUS_STOP, 0, CTRL_RESULT_SUCC, {"Imaging.Stop", "Imaging.Stop"}},
        {"exposure manual", CTRL_IMAGE_AE_MANUAL, 0, CTRL_RESULT_SUCC, {"SetImagingSettings"}},
        {"iris up", CTRL_IMAGE_IRIS_UP, 0, CTRL_RESULT_SUCC, {"GetImagingSettings", "SetImagingSettings"}},
        {"shutter up", CTRL_IMAGE_SHUTTER_UP, 0, CTRL_RESULT_SUCC, {"GetImagingSettings", "SetImagingSettings"}},
        {"blue gain down", CTRL_IMAGE_BGAIN_DOWN, 0, CTRL_RESULT_SUCC, {"GetImagingSettings", "SetImagingSettings"}},
        {"red gain up", CTRL_IMAGE_WB_MANUAL_RGAIN_UP, 0, CTRL_RESULT_SUCC, {"GetImagingSettings", "SetImagingSettings"}},
        {"backlight on", CTRL_IMAGE_BACKLIGHT_ON, 0, CTRL_RESULT_SUCC, {"SetImagingSettings"}},
        {"white balance manual", CTRL_IMAGE_WB_MANUAL, 0, CTRL_RESULT_SUCC, {"SetImagingSettings"}},
        {"one push is not an ONVIF command", CTRL_IMAGE_FOCUS_ONE_PUSH, 0, CTRL_RESULT_NOT_SUPPORT, {}},
        {"gain up neither", CTRL_IMAGE_GAIN_UP, 0, CTRL_RESULT_NOT_SUPPORT, {}},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.label);
        sim_->clearExchanges();
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        param.focusSpeed = c.focusSpeed;
        EXPECT_EQ(camera_->imageCtrl(c.cmd, &param), c.result);
        EXPECT_EQ(sim_->operations(), c.ops);
    }
    // All rows ran on the same camera, so this is their combined effect. Each stepped value may
    // have moved by one step only; a new row that steps iris, shutter or a gain again changes the
    // numbers expected here.
    OnvifSimState state = sim_->state();
    EXPECT_EQ(state.exposureMode, 1);
    EXPECT_FLOAT_EQ(state.iris, 13.0f);
    EXPECT_FLOAT_EQ(state.exposureTime, 101.0f);
    EXPECT_FLOAT_EQ(state.cbGain, 99.0f);
    EXPECT_FLOAT_EQ(state.crGain, 101.0f);
    EXPECT_EQ(state.backlightMode, 1);
    EXPECT_EQ(state.whiteBalanceMode, 1);
    EXPECT_EQ(state.focusMode, 1);
    // Left by the focus near row, the last one to send Move; the focus stop after it does not
    // reset the value.
    EXPECT_FLOAT_EQ(state.focusSpeed, 0.5f);
}

TEST_F(OnvifFactory, IrisFollowsTheRangesDirection)
{
    struct {
        const char *label;
        float range[2];
        float start;
        int cmd;
        float result;
        // 1 means the settings were read and nothing was written; 2 means read and then written.
        size_t sent;
    } cases[] = {
        {"equal ends: nothing sent", {5, 5}, 5, CTRL_IMAGE_IRIS_UP, 5, 1},
        {"0 down to -22: up moves by -3", {0, -22}, -10, CTRL_IMAGE_IRIS_UP, -13, 2},
        {"and stops at -22", {0, -22}, -20, CTRL_IMAGE_IRIS_OPEN, -22, 2},
        {"down on 0..-22 moves by +3 up to 0", {0, -22}, -1, CTRL_IMAGE_IRIS_DOWN, 0, 2},
        {"down on 0..22 stops at 0", {0, 22}, 2, CTRL_IMAGE_IRIS_CLOSE, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        OnvifSimConfig config;
        config.irisRange[0] = c.range[0];
        config.irisRange[1] = c.range[1];
        // The range is part of the simulator's configuration, so each row needs a fresh camera and
        // a new set-up.
        ASSERT_EQ(connect(config), 0);
        OnvifSimState state = sim_->state();
        state.iris = c.start;
        sim_->setState(state);
        // Cleared after the set-up, so that the count covers the iris command alone.
        sim_->clearExchanges();
        EXPECT_EQ(camera_->imageCtrl(c.cmd, nullptr), CTRL_RESULT_SUCC);
        EXPECT_FLOAT_EQ(sim_->state().iris, c.result);
        EXPECT_EQ(sim_->exchanges().size(), c.sent);
    }
}

TEST_F(OnvifFactory, Inquiries)
{
    ASSERT_EQ(connect(), 0);
    OnvifSimState state = sim_->state();
    // Exposure and backlight are moved to 1 while focus and white balance stay automatic, so that
    // the inquiries have to tell both kinds of answer apart.
    state.exposureMode = 1;
    state.backlightMode = 1;
    sim_->setState(state);
    struct {
        int cmd;
        int result;
    } cases[] = {{CTRL_IMAGE_INQ_FOCUS_MODE, INQ_FOCUS_AUTO},
                 {CTRL_IMAGE_INQ_AE_MODE, INQ_AE_MANUAL},
                 {CTRL_IMAGE_INQ_WB_MODE, INQ_WB_AUTO},
                 {CTRL_IMAGE_INQ_BACKLIGHT, INQ_BACKLIGHT_ON}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cmd);
        CtrlParam param;
        memset(&param, 0, sizeof(param));
        EXPECT_EQ(camera_->imageCtrl(c.cmd, &param), CTRL_RESULT_SUCC);
        EXPECT_EQ(param.result, c.result);
    }
    // The answer is returned inside the parameter, so without one an inquiry has nowhere to put it
    // and fails.
    EXPECT_EQ(camera_->imageCtrl(CTRL_IMAGE_INQ_AE_MODE, nullptr), CTRL_RESULT_FAIL);
    sim_->setFault("GetImagingSettings", ONVIF_SIM_FAULT_SENDER);
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    EXPECT_EQ(camera_->imageCtrl(CTRL_IMAGE_INQ_AE_MODE, &param), CTRL_RESULT_FAULT);
    // On a fault the answer has to say "unknown", so that a caller that looks only at this field
    // does not take it for a real mode.
    EXPECT_EQ(param.result, INQ_RESULT_UNKNOWN);
}

// Needs no simulator and no fixture. The suite has its own name because googletest does not allow
// TEST and TEST_F in one suite.
TEST(OnvifFactoryPlain, ObjectWithoutContextOrHostFails)
{
    // Built without connection data, the object can still be used: init, the limits and the
    // control calls return failure or zero and do not follow a null pointer.
    TestOnvif none(nullptr);
    EXPECT_EQ(none.init(), -1);
    EXPECT_EQ(none.getMaxPresetNumber(), 0);
    EXPECT_EQ(none.ptzCtrl(CTRL_PTZ_STOP, nullptr), CTRL_RESULT_FAIL);
    ConnectInfo info = onvifInfo(80, "camera-name-not-an-address");
    TestOnvif named(&info);
    // A host that is not a numeric address leaves the ip empty; it is not kept as text or looked
    // up.
    EXPECT_STREQ(named.context()->ip, "");
    ConnectInfo cut = onvifInfo(80, "192.168.100.2001");
    TestOnvif tooLong(&cut);
    EXPECT_STREQ(tooLong.context()->ip, "") << "a cut address would name another camera";
    // The conversion is checked directly: 2 maps to FAULT, while 401 and the negative -2 both end
    // as FAIL.
    EXPECT_EQ(onvifToCtrlResult(2), CTRL_RESULT_FAULT);
    EXPECT_EQ(onvifToCtrlResult(401), CTRL_RESULT_FAIL);
    EXPECT_EQ(onvifToCtrlResult(-2), CTRL_RESULT_FAIL);
}

} // namespace
