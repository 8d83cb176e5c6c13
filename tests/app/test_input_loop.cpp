// The input loop of the controller running on its own thread: short and long presses, what a
// long-press wait leaves for the loop, the age, busy and connecting rules (stop events pass them),
// menu pages, matrix keys, and a camera that answers late. The events come from a queue the test
// fills; the cameras are stand-ins behind the connection factory, the device store is real.
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "status/SysStatus.h"
#include "input/InputEvent.h"
#include "input/InputSystemMcu.h"
#include "input/KeyCode.h"
#include "input/McuFrame.h"
#include "sim/keypad/KeypadSimClient.h"
#include "store/Database.h"
#include "tests/app/ControllerFixture.h"

using namespace apptest;

namespace {

const int K = MCU_CMD_KEY;
const int J = MCU_CMD_JOYSTICK;
const int JB = MCU_CMD_JOYSTICK_BUTTON;
// Joystick directions are neither pressed nor released, so their events carry this state.
const int NONE = KEY_STATE_NONE;

// Polls every 5 ms, so done is called many times and must not change what it looks at. It runs on
// the test's thread while the loop works on its own.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    long long end = monotonicMs() + timeoutMs;
    while (monotonicMs() < end) {
        if (done()) {
            return true;
        }
        usleep(5000);
    }
    // Looks once more after the deadline, so a condition that came true during the last sleep
    // still counts.
    return done();
}

void sleepMs(int ms)
{
    usleep(static_cast<useconds_t>(ms) * 1000);
}

// Gives one line to compare whole call lists with, order included: a call of preset 5, a move up
// and its stop read "17/5 1 9". No calls give an empty text.
std::string describe(const std::vector<CameraCall> &calls)
{
    std::string text;
    for (const CameraCall &c : calls) {
        text += (text.empty() ? "" : " ") + std::to_string(c.cmd);
        // Only the two preset commands get a number behind the slash, 17 for a call and 16 for
        // storing.
        if (c.cmd == CTRL_PTZ_CALL_PRESET || c.cmd == CTRL_PTZ_SET_PRESET) {
            text += "/" + std::to_string(c.preset);
        }
    }
    return text;
}

// The test thread puts events in and the loop's thread takes them out, so a test must wait before
// it compares anything.
class Loop : public ::testing::Test {
protected:
    void SetUp() override
    {
        cameraScript().reset();
        kb.reset(new TestKeyboard(dir.file("devices.db")));
        input = new QueueInput();
        kb->setInput(input);
        DeviceInfo record = pelcoRecord(1, 1);
        ASSERT_EQ(storeDevice(kb->database(), &record), 0);
        // This makes the first camera object; the connecting test relies on a reconnect making
        // number 2.
        ASSERT_EQ(kb->connectByInterface(&record), 0);
        status()->setPage(MENU_PAGE_CONTROL);
        // Started last, when input, camera and page are in place, so the loop never sees a
        // half-prepared controller.
        kb->startInputLoop();
    }
    void TearDown() override
    {
        // The loop's thread uses the controller, so it has to end before the controller is
        // destroyed.
        kb->stopInputLoop();
        kb.reset();
    }
    SysStatus *status() { return kb->status(); }
    // Waits until the loop has taken everything queued, and two polls more.
    void settle()
    {
        EXPECT_TRUE(waitUntil([&] { return input->queued() == 0; }, 5000));
        // An empty queue says only that the last event was taken, not that it was acted on. The
        // pause gives the loop time for that, and gives an unwanted call time to show up before a
        // test checks that none came.
        sleepMs(50);
    }
    std::string calls() { return describe(cameraScript().callsCopy()); }
    bool waitCalls(size_t n, int timeoutMs = 5000)
    {
        // Accepts more than n calls on purpose; a surplus call is then found by comparing the
        // whole list.
        return waitUntil([&] { return cameraScript().callsCopy().size() >= n; }, timeoutMs);
    }

    storetest::TempDir dir;
    std::unique_ptr<TestKeyboard> kb;
    QueueInput *input = nullptr; // owned by kb
};

} // namespace

TEST_F(Loop, ShortAndLongPresses)
{
    const struct {
        const char *label;
        int kind;
        int code;
        int holdMs;
        bool joystickButton; // the joystickbuttom setting
        const char *camera;  // commands the camera received
        int matrixMode;
        int activeInterface;
    } rows[] = {
        {"digit 5 short", K, KEYCODE_DIGIT_5, 100, true, "17/5", MATRIX_MODE_NORMAL, ACTIVE_INTERFACE_ANALOG},
        {"digit 5 long", K, KEYCODE_DIGIT_5, 2500, true, "16/5", MATRIX_MODE_NORMAL, ACTIVE_INTERFACE_ANALOG},
        {"digit 0 short", K, KEYCODE_DIGIT_0, 50, true, "17/0", MATRIX_MODE_NORMAL, ACTIVE_INTERFACE_ANALOG},
        {"back short", K, KEYCODE_BACK, 100, true, "", MATRIX_MODE_NORMAL, ACTIVE_INTERFACE_ANALOG},
        {"back long", K, KEYCODE_BACK, 2500, true, "", MATRIX_MODE_MATRIX, ACTIVE_INTERFACE_ANALOG},
        {"joystick button long, setting off", JB, KEYCODE_JOY_BUTTON, 2500, false, "", MATRIX_MODE_NORMAL,
         ACTIVE_INTERFACE_ANALOG},
        {"joystick button short", JB, KEYCODE_JOY_BUTTON, 100, true, "", MATRIX_MODE_NORMAL,
         ACTIVE_INTERFACE_ANALOG},
        {"joystick button long", JB, KEYCODE_JOY_BUTTON, 2500, true, "", MATRIX_MODE_NORMAL,
         ACTIVE_INTERFACE_NETWORK},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        // Rows change the matrix mode, the interface and the connection, so each one starts again
        // from the same state. A connect status left by an interface toggle could otherwise make
        // the loop drop the keys.
        status()->setMatrixMode(MATRIX_MODE_NORMAL);
        status()->setActiveInterface(ACTIVE_INTERFACE_ANALOG);
        status()->setConnectStatus(CONNECT_STATUS_SUCC);
        status()->setJoystickbuttom(row.joystickButton);
        { std::lock_guard<std::mutex> lock(cameraScript().mutex); cameraScript().calls.clear(); }
        kb->forgetRequests();
        // Taken before the press goes in, so the measured time can't come out shorter than the
        // loop's own wait.
        long long pressed = monotonicMs();
        input->inject(row.kind, row.code, 1);
        sleepMs(row.holdMs);
        // For the rows held 2500 ms the action is due half a second before this release.
        input->inject(row.kind, row.code, 0);
        settle();
        if (row.activeInterface == ACTIVE_INTERFACE_NETWORK) {
            // The interface toggle reconnects; wait for it to end.
            EXPECT_TRUE(waitUntil([&] { return status()->getConnectStatus() != CONNECT_STATUS_CONNECTING; }, 5000));
        }
        std::vector<CameraCall> got = cameraScript().callsCopy();
        EXPECT_EQ(describe(got), row.camera);
        // Of the rows held this long only the digit sends a camera command, so only that row has a
        // time to check.
        if (row.holdMs > 2000 && !got.empty()) {
            long long after = got[0].ms - pressed;
            // The limits are 2000 less 50 ms for inexact timing, and 2500 less 50 ms, which still
            // lies before the release.
            EXPECT_GE(after, 1950) << "a long press acts once the 2 s are over";
            EXPECT_LT(after, 2450) << "before the release";
        }
        EXPECT_EQ(status()->getMatrixMode(), row.matrixMode);
        EXPECT_EQ(status()->getActiveInterface(), row.activeInterface);
    }
}

TEST_F(Loop, PressPromptsAndClearing)
{
    status()->setJoystickbuttom(true);
    input->inject(K, KEYCODE_DIGIT_7, 1);
    // Queued right behind the press, so it counts as a short press and leads to a preset call.
    input->inject(K, KEYCODE_DIGIT_7, 0);
    ASSERT_TRUE(waitCalls(1));
    settle();
    std::vector<DisplayRequest> r = kb->requests();
    // The order counts: the press shows the preset prompt until further notice, and the end of the
    // press asks for it to be cleared later.
    ASSERT_EQ(r.size(), 2u) << kb->requestText();
    EXPECT_EQ(r[0].code, REFRESH_PRESET);
    EXPECT_EQ(r[0].type, PROMPT_SHOW_ALWAYS);
    EXPECT_EQ(TestKeyboard::intData(r[0]), 7);
    EXPECT_EQ(r[1].code, REFRESH_CLEAR_STATUS);
    EXPECT_EQ(r[1].type, PROMPT_CLEAR_LATER);

    kb->forgetRequests();
    input->inject(JB, KEYCODE_JOY_BUTTON, 1);
    input->inject(JB, KEYCODE_JOY_BUTTON, 0);
    settle();
    // P80 is the hint on the press and P83 the clearing at the end. With the setting off, below,
    // only the P83 remains.
    EXPECT_EQ(kb->requestText(), "P80 P83");
    kb->forgetRequests();
    status()->setJoystickbuttom(false);
    input->inject(JB, KEYCODE_JOY_BUTTON, 1);
    input->inject(JB, KEYCODE_JOY_BUTTON, 0);
    input->inject(K, KEYCODE_BACK, 1);
    input->inject(K, KEYCODE_BACK, 0);
    settle();
    EXPECT_EQ(kb->requestText(), "P83") << "no hint while the setting is off, nothing for back";
}

// The wait for a long press takes only the held key's release; what else came meanwhile is acted
// on afterwards, in order, under the age rule: moves that waited too long are dropped, stops are not.
TEST_F(Loop, LongPressWaitKeepsOtherEventsQueued)
{
    input->inject(K, KEYCODE_DIGIT_5, 1);
    sleepMs(100);
    input->inject(J, KEYCODE_JOY_UP, NONE, 0x44);
    sleepMs(100);
    input->inject(J, KEYCODE_JOY_CENTER, NONE);
    sleepMs(100);
    input->inject(K, KEYCODE_DIGIT_5, 0);
    // The key was held for 300 ms, a short press. The move has waited about 200 ms by then, which
    // is still young enough to be sent.
    ASSERT_TRUE(waitCalls(3));
    settle();
    EXPECT_EQ(calls(), "17/5 1 9") << "preset call, then the move and its stop";

    { std::lock_guard<std::mutex> lock(cameraScript().mutex); cameraScript().calls.clear(); }
    input->inject(K, KEYCODE_DIGIT_5, 1);
    sleepMs(100);
    input->inject(J, KEYCODE_JOY_UP, NONE, 0x44);
    sleepMs(100);
    input->inject(J, KEYCODE_JOY_CENTER, NONE);
    // The press began 200 ms earlier, so the 2 s end during this sleep. The move has then waited
    // about 1900 ms and is dropped, while the stop passes at whatever age.
    sleepMs(2000);
    input->inject(K, KEYCODE_DIGIT_5, 0);
    ASSERT_TRUE(waitCalls(2));
    settle();
    EXPECT_EQ(calls(), "16/5 9") << "held past 2 s: the preset is stored, the stale move dropped, the stop sent";

    // A quick press of another number key while one is held: both keep their own press length.
    { std::lock_guard<std::mutex> lock(cameraScript().mutex); cameraScript().calls.clear(); }
    // Key 2 is held for 150 ms and key 3 for 50 ms within it. The wait for key 2 leaves both
    // events of key 3 in the queue, so preset 2 is called first and 3 after it.
    input->inject(K, KEYCODE_DIGIT_2, 1);
    sleepMs(50);
    input->inject(K, KEYCODE_DIGIT_3, 1);
    sleepMs(50);
    input->inject(K, KEYCODE_DIGIT_3, 0);
    sleepMs(50);
    input->inject(K, KEYCODE_DIGIT_2, 0);
    ASSERT_TRUE(waitCalls(2));
    settle();
    EXPECT_EQ(calls(), "17/2 17/3");
}

TEST_F(Loop, AgeRuleDropsStaleEventsButNotStops)
{
    // The last argument is the age in milliseconds the event already has when it is queued; 900
    // and 890 make a press of 10 ms.
    input->inject(K, KEYCODE_DIGIT_4, 1, 0, 900);
    input->inject(K, KEYCODE_DIGIT_4, 0, 0, 890);
    input->inject(J, KEYCODE_JOY_UP, NONE, 0x22, 700);
    settle();
    EXPECT_EQ(calls(), "") << "queued too long ago";
    // Far older than the events dropped above, yet it must pass, or the camera would go on moving.
    // The press aged 300 ms passes too, so the limit lies between 300 and 700.
    input->inject(J, KEYCODE_JOY_CENTER, NONE, 0, 5000);
    input->inject(K, KEYCODE_DIGIT_4, 1, 0, 300);
    input->inject(K, KEYCODE_DIGIT_4, 0, 0, 290);
    ASSERT_TRUE(waitCalls(2));
    settle();
    EXPECT_EQ(calls(), "9 17/4");
}

TEST_F(Loop, BusyDropsEverythingButStops)
{
    const struct {
        const char *label;
        bool busy;
        bool displayBusy;
    } rows[] = {{"busy", true, false}, {"display busy", false, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        { std::lock_guard<std::mutex> lock(cameraScript().mutex); cameraScript().calls.clear(); }
        // Each row sets one of the two flags alone, so each is shown to block keys without the
        // other.
        status()->setBusy(row.busy);
        status()->setDisplayBusy(row.displayBusy);
        input->inject(K, KEYCODE_DIGIT_4, 1);
        input->inject(K, KEYCODE_DIGIT_4, 0);
        input->inject(J, KEYCODE_JOY_UP, NONE, 0x22);
        // The only one of the four events that may get through: the camera could still be moving
        // from before the unit became busy.
        input->inject(J, KEYCODE_JOY_CENTER, NONE);
        settle();
        EXPECT_EQ(calls(), "9");
        status()->setBusy(false);
        status()->setDisplayBusy(false);
    }
}

// While a connection is being made every key is dropped, also back; a stop waits for the connection
// to end and reaches the camera object it made.
TEST_F(Loop, ConnectingDropsKeysAndHoldsStopsForTheNewCamera)
{
    // Runs on its own thread because the keys have to arrive while the connection is still being
    // made.
    std::thread reconnect([&] { kb->reconnectCurrentDevice(); });
    ASSERT_TRUE(waitUntil([&] { return status()->getConnectStatus() == CONNECT_STATUS_CONNECTING; }, 2000));
    input->inject(K, KEYCODE_BACK, 1);
    input->inject(K, KEYCODE_DIGIT_4, 1);
    input->inject(K, KEYCODE_DIGIT_4, 0);
    input->inject(J, KEYCODE_JOY_UP, NONE, 0x22);
    input->inject(J, KEYCODE_JOY_CENTER, NONE);
    // Ends although the stop has not gone out: the loop has taken it from the queue and holds it
    // until the connection is there.
    settle();
    EXPECT_EQ(calls(), "") << "nothing reaches a camera while it is being replaced";
    reconnect.join();
    ASSERT_TRUE(waitCalls(1));
    settle();
    std::vector<CameraCall> got = cameraScript().callsCopy();
    ASSERT_EQ(describe(got), "9");
    // Object 1 was made in SetUp. A stop sent to it would be lost with the old connection.
    EXPECT_EQ(got[0].object, 2) << "the stop went to the camera object of the new connection";
}

TEST_F(Loop, MenuPagesGetTheMenuKeys)
{
    status()->setPage(MENU_PAGE_SETTINGS);
    input->inject(J, KEYCODE_JOY_UP, NONE);
    input->inject(K, KEYCODE_DIGIT_3, 1);
    input->inject(K, KEYCODE_CAM_1, 1);
    input->inject(K, KEYCODE_ENTER, 1);
    input->inject(K, KEYCODE_BACK, 0);
    input->inject(JB, KEYCODE_JOY_BUTTON, 1);
    input->inject(K, KEYCODE_34, 1);
    input->inject(J, KEYCODE_JOY_CENTER, NONE);
    settle();
    // The number behind the slash is the key state: 1 for a press, 0 for a release, 2 for the
    // joystick. Digit 3 gives I4/1 and the released back key I18/0. The eight events give seven
    // requests.
    EXPECT_EQ(kb->requestText(), "I11/2 I4/1 I16/1 I18/0 I17/1 I19/1 I15/2");
    EXPECT_EQ(calls(), "") << "on a menu page nothing goes to the camera";

    kb->forgetRequests();
    status()->setMatrixMode(MATRIX_MODE_MATRIX);
    input->inject(K, KEYCODE_DIGIT_0, 1);
    input->inject(K, KEYCODE_DIGIT_1, 1);
    input->inject(K, KEYCODE_ENTER, 1);
    input->inject(K, KEYCODE_BACK, 1);
    settle();
    // Of the four keys only digit 1, as I2/1, and back, as I18/1, pass; digit 0 and enter are
    // dropped.
    EXPECT_EQ(kb->requestText(), "I2/1 I18/1") << "the matrix filter applies on menu pages too";

    kb->forgetRequests();
    status()->setMatrixMode(MATRIX_MODE_BASIC);
    status()->setPage(MENU_PAGE_GOTO_PRESET);
    input->inject(J, KEYCODE_JOY_DOWN, NONE);
    // Needed before the page changes: the page counts when the loop handles the event, so the
    // first move could otherwise be judged by the settings page.
    settle();
    status()->setPage(MENU_PAGE_SETTINGS);
    input->inject(J, KEYCODE_JOY_DOWN, NONE);
    settle();
    EXPECT_EQ(kb->requestText(), "I12/2") << "basic mode: a joystick move passes on the preset pages only";
}

TEST_F(Loop, MatrixKeysPickThreeCamerasByThreePresets)
{
    DeviceInfo two = pelcoRecord(2, 2);
    ASSERT_EQ(storeDevice(kb->database(), &two), 0);
    status()->setMatrixMode(MATRIX_MODE_MATRIX);
    DeviceInfo current;
    status()->getCurrentDevice(&current);
    // Counts from here because SetUp has already made one connection.
    size_t connects = cameraScript().connects.size();
    // Waits after each key for the loop and for a connection the key may have started, so the keys
    // can be checked one by one.
    auto press = [&](int code, int holdMs) {
        input->inject(K, code, 1);
        sleepMs(holdMs);
        input->inject(K, code, 0);
        settle();
        // A matrix key may connect first; the next key would be dropped meanwhile.
        EXPECT_TRUE(waitUntil([&] { return status()->getConnectStatus() != CONNECT_STATUS_CONNECTING; }, 5000));
        sleepMs(50);
    };
    // Digits 1 to 9 form rows of three: the camera is (digit - 1) / 3 + 1 and the preset (digit -
    // 1) % 3 + 1. Digit 1 gives camera 1 with preset 1, digit 4 camera 2 with preset 1.
    press(KEYCODE_DIGIT_1, 50);
    EXPECT_EQ(cameraScript().connects.size(), connects + 1) << "the first matrix key connects";
    EXPECT_EQ(cameraScript().connects.back().address, 1);
    press(KEYCODE_DIGIT_2, 50);
    // Longer than the 2 s that would store a preset in normal mode; here it still calls preset 3.
    press(KEYCODE_DIGIT_3, 2100);
    EXPECT_EQ(cameraScript().connects.size(), connects + 1) << "the same camera's presets without reconnecting";
    press(KEYCODE_DIGIT_4, 50);
    EXPECT_EQ(cameraScript().connects.size(), connects + 2);
    EXPECT_EQ(cameraScript().connects.back().address, 2);
    EXPECT_EQ(calls(), "17/1 17/2 17/3 17/1") << "long or short alike, a preset call";
    EXPECT_EQ(status()->getMatrixKey(), KEYCODE_DIGIT_4);
    // The matrix connected to channel 2, but the current device in the status is a separate value
    // and is left alone.
    EXPECT_EQ(status()->getCurrentChannel(), current.channel) << "the current camera stays";

    // (7 - 1) / 3 + 1 = 3, and only channels 1 and 2 were stored. The remembered key therefore
    // stays the last one that worked.
    press(KEYCODE_DIGIT_7, 50);
    EXPECT_EQ(calls(), "17/1 17/2 17/3 17/1") << "camera 3 has no record: no preset call";
    EXPECT_EQ(status()->getMatrixKey(), KEYCODE_DIGIT_4);
    press(KEYCODE_DIGIT_0, 50);
    EXPECT_EQ(status()->getMatrixKey(), KEYCODE_DIGIT_4) << "digit 0 is dropped in the matrix mode";
    // Called directly, because the loop filters digit 0 out before the handler; this shows that
    // the handler refuses keys outside 1 to 9 itself.
    EXPECT_EQ(kb->onMatrixKey(KEYCODE_DIGIT_0), -1);
    EXPECT_EQ(kb->onMatrixKey(KEYCODE_BACK), -1);
}

// A camera that takes a second to answer the move: the return of the joystick to the centre, which
// waits in the queue meanwhile, still reaches it; the repeats of the move do not.
TEST_F(Loop, SlowCameraStillGetsTheStop)
{
    cameraScript().slowCommand = CTRL_PTZ_UP;
    cameraScript().slowMs = 1000;
    input->inject(J, KEYCODE_JOY_UP, NONE, 0x44);
    sleepMs(100);
    // Waits about 900 ms until the camera has answered the first move and is then too old. The
    // centre event has waited about 800 ms and passes because it is a stop.
    input->inject(J, KEYCODE_JOY_UP, NONE, 0x55);
    sleepMs(100);
    input->inject(J, KEYCODE_JOY_CENTER, NONE);
    ASSERT_TRUE(waitCalls(2, 5000));
    settle();
    std::vector<CameraCall> got = cameraScript().callsCopy();
    EXPECT_EQ(describe(got), "1 9");
    ASSERT_EQ(got.size(), 2u);
    // The stop can't overtake: the loop is held in the slow command and takes the next event only
    // when that returns.
    EXPECT_GE(got[1].ms - got[0].ms, 1000);
    EXPECT_EQ(status()->getLastDirectionKey(), KEYCODE_JOY_CENTER);
}

// Calls dispatchKey directly from the test's thread while the loop idles on an empty queue. 0
// means that the page has a use for the key, -1 that it has none, so the same key 95 gives
// different results on different pages.
TEST_F(Loop, DispatchByPageTable)
{
    InputEvent e;
    clearInputEvent(&e);
    e.kind = K;
    e.keyState = 1;
    const struct {
        int page;
        int code;
        int rc;
    } rows[] = {{MENU_PAGE_CONTROL, KEYCODE_95, 0},   {MENU_PAGE_CONTROL, KEYCODE_ENTER, -1},
                {MENU_PAGE_CONTROL, KEYCODE_BACK, -1}, {MENU_PAGE_CONTROL, 11, -1},
                {MENU_PAGE_CONTROL, KEYCODE_NONE, -1}, {MENU_PAGE_RESERVED_1, KEYCODE_95, 0},
                {MENU_PAGE_RESERVED_1, KEYCODE_HOME, -1}, {MENU_PAGE_SETTINGS, KEYCODE_95, -1},
                {MENU_PAGE_NONE, KEYCODE_95, -1}};
    for (const auto &row : rows) {
        e.keyCode = row.code;
        EXPECT_EQ(kb->dispatchKey(row.page, &e), row.rc) << "page " << row.page << " code " << row.code;
    }
}

// The key lights on the keypad link, with the keypad simulator on a pty: a code without a key
// changes no light; the release that ends a long-press wait switches its key's light off.
TEST(KeyLights, OnlyKeysWithALightAndTheEndOfAPress)
{
    storetest::TempDir dir;
    cameraScript().reset();
    KeypadSimClient sim;
    // Started first because it provides the device path that init opens below. Declared before the
    // controller, it also outlives it.
    ASSERT_EQ(sim.start(KEYPAD_SIM_PATH, dir.file("ttyAMA2"), dir.file("sim.sock")), 0);
    TestKeyboard kb(dir.file("devices.db"));
    InputSystemMcu *mcu = new InputSystemMcu(dir.file("config.xml").c_str());
    kb.setInput(mcu);
    ASSERT_EQ(mcu->init(dir.file("ttyAMA2").c_str(), 9600), 0);
    ASSERT_EQ(mcu->run(), 0);
    // Removes whatever the start-up sent, so the frame count and the lights below come from this
    // test alone.
    ASSERT_EQ(sim.command("clear"), 0);
    int key = mcuKeyOfKeyCode(mcu, KEYCODE_DIGIT_5);
    ASSERT_GT(key, 0);

    kb.setKeyLedOn(11, 0, true);
    kb.setKeyLedOn(KEYCODE_NONE, 0, true);
    kb.setKeyLedOn(KEYCODE_DIGIT_5, 0, true);
    // The two codes without a key went first on the same link, so a frame sent for them would
    // arrive ahead of this one and show up in the count.
    ASSERT_EQ(sim.waitFrames(1), 0);
    std::vector<KeypadSimFrame> frames;
    ASSERT_EQ(sim.frames(&frames), 0);
    ASSERT_EQ(frames.size(), 1u) << "codes without a key send nothing";
    EXPECT_EQ(frames[0].bytes[1], MCU_CMD_KEY_LED);
    EXPECT_EQ(frames[0].bytes[2], key);
    EXPECT_EQ(frames[0].bytes[3], 1);
    std::string leds;
    ASSERT_EQ(sim.command("leds", &leds), 0);
    // The simulator lists the keys that are lit, so its answer names this one key.
    EXPECT_EQ(leds, "ok " + std::to_string(key));

    DeviceInfo record = pelcoRecord(1, 1);
    ASSERT_EQ(kb.connectByInterface(&record), 0);
    kb.status()->setPage(MENU_PAGE_CONTROL);
    kb.startInputLoop();
    // From here the press takes the whole way: simulator, serial link, input thread, loop and
    // camera.
    ASSERT_EQ(sim.command("key " + std::to_string(key) + " 1"), 0);
    sleepMs(100);
    ASSERT_EQ(sim.command("key " + std::to_string(key) + " 0"), 0);
    ASSERT_TRUE(waitUntil([&] { return cameraScript().callsCopy().size() == 1; }, 5000));
    EXPECT_EQ(describe(cameraScript().callsCopy()), "17/5");
    // Polled because the command that switches the light off travels back over the link after the
    // release was handled. A bare "ok" means that no key is lit.
    ASSERT_TRUE(waitUntil([&] { return sim.command("leds", &leds) == 0 && leds == "ok"; }, 3000)) << leds;
    kb.stopInputLoop();
}
