// The keypad link against the keypad simulator on a real pty: frames in, events out, and every
// frame the link sends checked by the simulator for head, sum, command and unused parameters.
#include "input/InputSystemMcu.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/Utils.h"
#include "input/KeyCode.h"
#include "input/McuCmdParser.h"
#include "sim/keypad/KeypadSimClient.h"
#include "store/ConfigXml.h"

namespace {
long long monoMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Cut to whole milliseconds like monoMs, so a fraction cannot make a stamp look later than a
// reading taken after it.
long long stampMs(const InputEvent *e)
{
    return e->timestamp.tv_sec * 1000LL + e->timestamp.tv_usec / 1000;
}

std::string hexOf(const KeypadSimFrame &f)
{
    return keypadSimHex(f.bytes, sizeof(f.bytes));
}

// ASSERT macros need a void function, so a failed query is recorded with EXPECT and the caller
// still gets a list to compare.
std::vector<std::string> hexFrames(KeypadSimClient &sim)
{
    std::vector<KeypadSimFrame> frames;
    EXPECT_EQ(sim.frames(&frames), 0);
    std::vector<std::string> out;
    for (const KeypadSimFrame &f : frames) {
        out.push_back(hexOf(f));
    }
    return out;
}

// The event fields a test can predict. The timestamp is left out because expectEvent checks it
// against a range instead.
struct Ev {
    int kind;
    int keyCode;
    int keyState;
    int value;
};

// Comparing events as text lets one failed EXPECT_EQ show all four fields.
std::string describe(const Ev &e)
{
    return "kind " + std::to_string(e.kind) + " code " + std::to_string(e.keyCode) + " state " +
           std::to_string(e.keyState) + " value " + std::to_string(e.value);
}

// Gives a test its own directory for the port link, the control socket and the settings file, plus
// a link object that is made but not started. The directory begins empty, so startSim has to run
// before init for the port path to lead anywhere. Tests then drive the keypad through send and
// take the resulting events with expectEvent.
class McuLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a literal.
        char tmpl[] = "/tmp/keypad-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        mDir = tmpl;
        mLink = mDir + "/ttyAMA2";
        mControl = mDir + "/sim.sock";
        // Read before the link exists, so it is a lower bound for the stamp of any event the link
        // queues.
        mStart = monoMs();
        mMcu.reset(new InputSystemMcu((mDir + "/config.xml").c_str()));
    }

    void TearDown() override
    {
        // The link is destroyed while its far end still exists, and the directory is removed after
        // both have let go of it.
        mMcu.reset();
        mSim.stop();
        std::string cmd = "rm -rf '" + mDir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    void startSim(const std::vector<std::string> &extra = {})
    {
        ASSERT_EQ(mSim.start(KEYPAD_SIM_PATH, mLink, mControl, extra), 0);
    }

    void send(const std::string &line)
    {
        std::string reply;
        ASSERT_EQ(mSim.command(line, &reply), 0) << line << ": " << reply;
    }

    // The next queued event, polled for at most timeoutMs; NULL when none came.
    std::unique_ptr<InputEvent, void (*)(void *)> nextEvent(int timeoutMs = 3000)
    {
        long long deadline = monoMs() + timeoutMs;
        InputEvent *e = nullptr;
        // The queue is asked before the clock, so even a timeout of 0 finds an event that is
        // already waiting.
        while ((e = mMcu->getInputEvent()) == nullptr && monoMs() < deadline) {
            msleep(5);
        }
        // The caller owns the event, which is released with free and not delete. A null pointer is
        // returned as it is, as unique_ptr skips its deleter then.
        return {e, free};
    }

    void expectEvent(const Ev &want, const std::string &label)
    {
        auto e = nextEvent();
        // ASSERT returns from this helper alone; the calling test goes on after a missing event.
        ASSERT_NE(e, nullptr) << label << ": no event, wanted " << describe(want);
        Ev got = {e->kind, e->keyCode, e->keyState, e->value};
        EXPECT_EQ(describe(got), describe(want)) << label;
        // Stamped on the monotonic clock when queued.
        long long stamp = stampMs(e.get());
        EXPECT_GE(stamp, mStart) << label;
        EXPECT_LE(stamp, monoMs()) << label;
    }

    // Init against a simulator that answers: the hardware-type and features answers arrive as events.
    void initAnswered()
    {
        // Both answers are taken off the queue here, in the order of init's queries, or a test
        // would mistake them for its own first events.
        ASSERT_EQ(mMcu->init(mLink.c_str(), 9600), 0);
        expectEvent({MCU_CMD_HARDWARE_TYPE, 0, KEY_STATE_NONE, 0}, "hardware type answer");
        expectEvent({MCU_CMD_FEATURES, 0, KEY_STATE_NONE, 0}, "features answer");
    }

    std::string mDir;
    std::string mLink;
    std::string mControl;
    long long mStart = 0;
    KeypadSimClient mSim;
    std::unique_ptr<InputSystemMcu> mMcu;
};
} // namespace

// One session of frames from the keypad, in order: each row's events, then a marker key that proves
// no other event came in between.
TEST_F(McuLink, FrameIntakeTable)
{
    startSim();
    initAnswered();
    // The inject lines go to the simulator one after another; events lists what must come out of
    // them, and is empty for input that has to vanish silently.
    struct Row {
        const char *label;
        std::vector<const char *> inject;
        std::vector<Ev> events;
    };
    // A frame is ff, a command, three parameters and a sum, which is the low byte of command plus
    // parameters. Key 13 pressed adds up as 01 + 0d + 01 + 00 = 0f, so the same frame ending in 10
    // must be dropped.
    const int K = MCU_CMD_KEY;
    const int N = KEY_STATE_NONE;
    // The rows share one session, so their order matters. The joystick is reported on change
    // alone: centre counts as the starting state and makes no event, 0x35 makes one, a second 0x35
    // none, and a change in either nibble (0x36, then 0x46) makes one again. A new row among these
    // must fit the position left by the row before it.
    const Row rows[] = {
        {"key 13 pressed", {"key 13 1"}, {{K, KEYCODE_DIGIT_1, 1, 0}}},
        {"key 13 released", {"key 13 0"}, {{K, KEYCODE_DIGIT_1, 0, 0}}},
        {"bad checksum", {"raw ff 01 0d 01 00 10"}, {}},
        {"bad checksum, sum one too high", {"badsum 1 13 1 0"}, {}},
        {"junk before the head", {"raw 00 ff 01 0d 01 00 0f"}, {{K, KEYCODE_DIGIT_1, 1, 0}}},
        {"three junk bytes", {"raw 12 34 56"}, {}},
        {"split after 3 bytes", {"split 3 200 1 13 0 0"}, {{K, KEYCODE_DIGIT_1, 0, 0}}},
        {"dripped byte by byte", {"drip 30 1 29 1 0"}, {{K, KEYCODE_DIGIT_0, 1, 0}}},
        {"rest after more than one wait", {"split 2 1300 1 29 0 0"}, {{K, KEYCODE_DIGIT_0, 0, 0}}},
        {"two frames back to back", {"raw ff 01 1e 01 00 20 ff 01 1e 00 00 1f"},
         {{K, KEYCODE_ENTER, 1, 0}, {K, KEYCODE_ENTER, 0, 0}}},
        {"key number without a key", {"key 22 1"}, {{K, 0, 1, 0}}},
        {"joystick centre first after start", {"joy 0 0"}, {}},
        {"joystick up", {"joy 3 0x35"}, {{MCU_CMD_JOYSTICK, KEYCODE_JOY_UP, N, 0x35}}},
        {"joystick repeat", {"joy 3 0x35"}, {}},
        {"joystick tilt nibble changed", {"joy 3 0x36"}, {{MCU_CMD_JOYSTICK, KEYCODE_JOY_UP, N, 0x36}}},
        {"joystick pan nibble changed", {"joy 3 0x46"}, {{MCU_CMD_JOYSTICK, KEYCODE_JOY_UP, N, 0x46}}},
        {"joystick back in the centre", {"joy 0 0"}, {{MCU_CMD_JOYSTICK, KEYCODE_JOY_CENTER, N, 0}}},
        {"joystick centre repeated", {"joy 0 0"}, {}},
        {"joystick unknown direction", {"joy 9 0x11"}, {{MCU_CMD_JOYSTICK, 0, N, 0x11}}},
        {"joystick diagonal", {"joy 8 0x77"}, {{MCU_CMD_JOYSTICK, KEYCODE_JOY_DOWN_RIGHT, N, 0x77}}},
        {"joystick zoom tele", {"jzoom 1 20"}, {{MCU_CMD_JOYSTICK_ZOOM, KEYCODE_TELE, N, 20}}},
        {"joystick zoom stop", {"jzoom 0 0"}, {{MCU_CMD_JOYSTICK_ZOOM, KEYCODE_ZOOM_STOP, N, 0}}},
        {"joystick zoom unknown", {"jzoom 3 5"}, {{MCU_CMD_JOYSTICK_ZOOM, 0, N, 5}}},
        {"joystick button", {"jbutton 1", "jbutton 0"},
         {{MCU_CMD_JOYSTICK_BUTTON, KEYCODE_JOY_BUTTON, 1, 0}, {MCU_CMD_JOYSTICK_BUTTON, KEYCODE_JOY_BUTTON, 0, 0}}},
        {"zoom keys", {"zoom 1", "zoom 2", "zoom 0"},
         {{MCU_CMD_ZOOM, KEYCODE_TELE, N, 0}, {MCU_CMD_ZOOM, KEYCODE_WIDE, N, 0}, {MCU_CMD_ZOOM, KEYCODE_ZOOM_STOP, N, 0}}},
        {"focus", {"focus 2", "focus 0"}, {{MCU_CMD_FOCUS, KEYCODE_FOCUS_NEAR, N, 0}, {MCU_CMD_FOCUS, KEYCODE_FOCUS_FAR, N, 0}}},
        {"knob turns", {"knob 4 1", "knob 4 0", "knob 5 1"},
         {{MCU_CMD_KNOB_ROTATE, KEYCODE_FOCUS_FAR, N, 0}, {MCU_CMD_KNOB_ROTATE, KEYCODE_FOCUS_NEAR, N, 0},
          {MCU_CMD_KNOB_ROTATE, 0, N, 0}}},
        {"knob push and release", {"knobpress 1 1", "knobpress 1 0"},
         {{MCU_CMD_KNOB_PRESS, KEYCODE_SPEED_SELECT, 1, 0}, {MCU_CMD_KNOB_PRESS, KEYCODE_SPEED_SELECT, 0, 0}}},
        {"rocker", {"rocker 2 16", "rocker 0 0"},
         {{MCU_CMD_ZOOM_SPEED, KEYCODE_WIDE, N, 16}, {MCU_CMD_ZOOM_SPEED, KEYCODE_ZOOM_STOP, N, 0}}},
        {"unknown commands", {"frame 0x0a 1 2 3", "frame 0x0f 0 0 0", "frame 0x15 1 2 3", "frame 0x80 0 0 0"}, {}},
        {"features without the commit flag", {"features 0"}, {{MCU_CMD_FEATURES, 0, N, 0}}},
        {"hardware type replaces the parser", {"hwtype 0x33", "key 30 1"},
         {{MCU_CMD_HARDWARE_TYPE, 0, N, 0}, {K, KEYCODE_ENTER, 1, 0}}},
        {"calibration X", {"frame 0x12 1 2 3"}, {}},
        {"calibration X not valid", {"frame 0x12 0 2 3"}, {}},
        {"calibration Y", {"frame 0x13 1 2 4"}, {}},
        {"calibration Z", {"frame 0x14 1 0 7"}, {}},
    };
    // Junk bytes and calibration values make no events, so the log is the evidence for them and
    // has to be captured before the first row.
    testing::internal::CaptureStdout();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        for (const char *line : row.inject) {
            send(line);
        }
        // No row expects this key code, so a surplus event from the row would turn up in the
        // marker's place and fail the comparison.
        send("key 33 1");
        for (const Ev &e : row.events) {
            expectEvent(e, row.label);
        }
        expectEvent({K, KEYCODE_CAM_MENU_BACK, 1, 0}, std::string(row.label) + " (marker)");
    }
    std::string out = testing::internal::GetCapturedStdout();
    // One line per junk byte (4), none for the bad sums.
    size_t headLines = 0;
    // The four are the 00 in front of a good frame and the bytes 12, 34 and 56. Searching on from
    // pos + 1 keeps a hit from being counted twice.
    for (size_t pos = out.find("Header is not 0xff"); pos != std::string::npos;
         pos = out.find("Header is not 0xff", pos + 1)) {
        headLines++;
    }
    EXPECT_EQ(headLines, 4u) << out;
    // The first parameter says whether the value is valid, the other two are its high and low
    // byte: 1 2 3 gives 2 * 256 + 3 = 515. With a first parameter of 0 the value becomes 0
    // whatever the bytes say.
    EXPECT_NE(out.find("joystickX:515\n"), std::string::npos) << out;
    EXPECT_NE(out.find("joystickX:0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("joysticky:516\n"), std::string::npos) << out;
    EXPECT_NE(out.find("joystickZ:7\n"), std::string::npos) << out;
    EXPECT_FALSE(mMcu->isCommitLed());
    std::vector<std::string> errors;
    ASSERT_EQ(mSim.errors(&errors), 0);
    // errors.front() is evaluated when the check fails, which means the list has an entry; on
    // success the message is never built.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(McuLink, InitSendsHelloFeaturesQueryAndLightsOff)
{
    startSim();
    initAnswered();
    // init returning does not mean the simulator has read the last frame, so the test waits for
    // three before comparing.
    ASSERT_EQ(mSim.waitFrames(3), 0);
    // The sums keep the low byte: 85 + ff is 184, sent as 84. Here ff stands in the place of a key
    // number and addresses all lights.
    const std::vector<std::string> want = {"ff 80 00 00 00 80", "ff 87 00 00 00 87", "ff 85 ff 00 00 84"};
    EXPECT_EQ(hexFrames(mSim), want);
    EXPECT_EQ(mcuKeyOfKeyCode(mMcu.get(), KEYCODE_ENTER), 30);
    // A joystick direction is a key code without a key number, so the lookup finds nothing.
    EXPECT_EQ(mcuKeyOfKeyCode(mMcu.get(), KEYCODE_JOY_UP), -1);
}

TEST_F(McuLink, SilentMicrocontrollerStillGetsAParser)
{
    startSim({"--silent"});
    ASSERT_EQ(mMcu->init(mLink.c_str(), 9600), 0);
    // No hardware type ever arrives here, so init itself must have put a parser in place for this
    // lookup to work.
    EXPECT_EQ(mcuKeyOfKeyCode(mMcu.get(), KEYCODE_ENTER), 30);
    send("key 30 1");
    expectEvent({MCU_CMD_KEY, KEYCODE_ENTER, 1, 0}, "first event is the key");
    EXPECT_EQ(mMcu->getInputEventCount(), 0);
}

TEST_F(McuLink, HelloRequestIsAnswered)
{
    startSim();
    initAnswered();
    // Empties the simulator's record, so the list compared below starts after init's own frames.
    send("clear");
    send("hello");
    expectEvent({MCU_CMD_HELLO_REQUEST, 0, KEY_STATE_NONE, 0}, "hello request");
    // The simulator answers the hello with its hardware type again.
    expectEvent({MCU_CMD_HARDWARE_TYPE, 0, KEY_STATE_NONE, 0}, "hardware type");
    const std::vector<std::string> want = {"ff 80 00 00 00 80"};
    EXPECT_EQ(hexFrames(mSim), want);
}

TEST_F(McuLink, QueriesToneAndRocker)
{
    startSim();
    initAnswered();
    send("clear");
    testing::internal::CaptureStdout();
    // The return value says that the query was sent, not what the joystick value is. The value
    // comes back later as a frame of its own, which the input thread logs.
    EXPECT_EQ(mMcu->getJoystickX(), 0);
    EXPECT_EQ(mMcu->getJoystickY(), 0);
    EXPECT_EQ(mMcu->getJoystickZ(), 0);
    EXPECT_EQ(mMcu->getRockerSwitch(), 0);
    EXPECT_EQ(mcuButtonToneOn(mMcu.get()), 0);
    EXPECT_EQ(mcuButtonToneOff(mMcu.get()), 0);
    EXPECT_EQ(mcuQueryFeatures(mMcu.get()), 0);
    EXPECT_EQ(mcuSendHello(mMcu.get()), 0);
    ASSERT_EQ(mSim.waitFrames(8), 0);
    // One frame for each call above, in call order. Tone on and tone off share the command 84 and
    // differ in the first parameter, 0 for on and 1 for off.
    const std::vector<std::string> want = {"ff 88 00 00 00 88", "ff 89 00 00 00 89", "ff 8a 00 00 00 8a",
                                           "ff 8b 00 00 00 8b", "ff 84 00 00 00 84", "ff 84 01 00 00 85",
                                           "ff 87 00 00 00 87", "ff 80 00 00 00 80"};
    EXPECT_EQ(hexFrames(mSim), want);
    std::string reply;
    ASSERT_EQ(mSim.command("tone", &reply), 0);
    EXPECT_EQ(reply, "ok off");
    // The answers: three calibration values (no events), the rocker's (not handled), the features
    // and the hardware type (events).
    expectEvent({MCU_CMD_FEATURES, 0, KEY_STATE_NONE, 0}, "features");
    // This answers the last query sent, so once its event is here the earlier calibration answers
    // have been logged too and the capture can end.
    expectEvent({MCU_CMD_HARDWARE_TYPE, 0, KEY_STATE_NONE, 0}, "hardware type");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("joystickX:515\n"), std::string::npos) << out;
    EXPECT_NE(out.find("joysticky:516\n"), std::string::npos) << out;
    EXPECT_NE(out.find("joystickZ:517\n"), std::string::npos) << out;
    // The rocker's answer is not handled, so its value must leave no trace in the log.
    EXPECT_EQ(out.find("518"), std::string::npos) << out;
    EXPECT_EQ(mMcu->getInputEventCount(), 0);
}

TEST_F(McuLink, CommitFollowsLightChangesOnlyWhenAsked)
{
    // Makes the simulator report the commit flag, which turns on the sending of commit frames
    // after light changes.
    startSim({"--features", "1"});
    ASSERT_EQ(mMcu->init(mLink.c_str(), 9600), 0);
    expectEvent({MCU_CMD_HARDWARE_TYPE, 0, KEY_STATE_NONE, 0}, "hardware type");
    expectEvent({MCU_CMD_FEATURES, 0, KEY_STATE_NONE, 0}, "features");
    EXPECT_TRUE(mMcu->isCommitLed());
    send("clear");
    int enter = mcuKeyOfKeyCode(mMcu.get(), KEYCODE_ENTER);
    ASSERT_EQ(enter, 30);
    // A single-key call sends its light frame alone; the caller adds the commit, so several lights
    // can change together.
    EXPECT_EQ(mcuSetKeyLedOn(mMcu.get(), enter, 0), 0);
    ASSERT_EQ(mSim.waitFrames(1), 0);
    std::string leds;
    ASSERT_EQ(mSim.command("leds", &leds), 0);
    EXPECT_EQ(leds, "ok") << "shown before the commit";
    EXPECT_EQ(mcuCommitLeds(mMcu.get()), 0);
    ASSERT_EQ(mSim.waitFrames(2), 0);
    ASSERT_EQ(mSim.command("leds", &leds), 0);
    EXPECT_EQ(leds, "ok 30");
    // Switching all lights sends its own commit when the flag is set. The three calls therefore
    // make four frames, 2 + 1 + 1, which brings the total from 2 to 6.
    EXPECT_EQ(mcuAllLedsOn(mMcu.get()), 0);
    EXPECT_EQ(mcuSetKeyLedOff(mMcu.get(), 13, 7), 0);
    EXPECT_EQ(mcuCommitLeds(mMcu.get()), 0);
    ASSERT_EQ(mSim.waitFrames(6), 0);
    // The last argument of a light call travels as the third parameter: key 13 off with 7 is 85 +
    // 0d + 00 + 07 = 99.
    const std::vector<std::string> want = {"ff 85 1e 01 00 a4", "ff 86 00 00 00 86", "ff 85 ff 01 00 85",
                                           "ff 86 00 00 00 86", "ff 85 0d 00 07 99", "ff 86 00 00 00 86"};
    EXPECT_EQ(hexFrames(mSim), want);
    ASSERT_EQ(mSim.command("leds", &leds), 0);
    // The spaces keep 13 from matching inside a longer number. Finding 12 next to 14 shows that
    // the neighbours stayed lit.
    EXPECT_EQ(leds.find(" 13 "), std::string::npos) << leds;
    EXPECT_NE(leds.find(" 12 14 "), std::string::npos) << leds;
    // A features report without the flag does not clear it.
    send("features 0");
    expectEvent({MCU_CMD_FEATURES, 0, KEY_STATE_NONE, 0}, "features 0");
    EXPECT_TRUE(mMcu->isCommitLed());
}

TEST_F(McuLink, FramesFromManyThreadsNeverInterleave)
{
    startSim({"--features", "1"});
    initAnswered();
    send("clear");
    // With 40 rounds the threads send 160 single-light and commit frames, 40 tone frames, 80
    // queries and 160 all-light and commit frames, 440 in all.
    const int rounds = 40;
    std::atomic<int> sent(0);
    // Adds one frame per successful call to a tally shared by four threads, hence the atomic. It
    // is captured by reference, so the threads must be joined before this function ends.
    auto count = [&](int rc) {
        EXPECT_EQ(rc, 0);
        sent++;
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; i++) {
            // Walks through ten codes from KEYCODE_DIGIT_1 on, which relies on the digit codes
            // being consecutive.
            int key = mcuKeyOfKeyCode(mMcu.get(), KEYCODE_DIGIT_1 + i % 10);
            count(mcuSetKeyLedOn(mMcu.get(), key, 0));
            count(mcuCommitLeds(mMcu.get()));
            count(mcuSetKeyLedOff(mMcu.get(), key, 0));
            count(mcuCommitLeds(mMcu.get()));
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; i++) {
            count(i % 2 ? mcuButtonToneOn(mMcu.get()) : mcuButtonToneOff(mMcu.get()));
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; i++) {
            // Called through the base class on purpose: InputSystem itself answers -1, so the 0
            // that count expects also proves that the override runs.
            InputSystem *input = mMcu.get();
            count(input->getJoystickX());
            count(input->getRockerSwitch());
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; i++) {
            // A light frame and its commit.
            count(mcuAllLedsOn(mMcu.get()));
            sent++;
            count(mcuAllLedsOff(mMcu.get()));
            sent++;
        }
    });
    for (std::thread &t : threads) {
        t.join();
    }
    ASSERT_EQ(mSim.waitFrames(sent.load(), 10000), 0);
    // The exact number matters here: a frame torn by another thread's bytes would be missing or
    // counted as an error.
    EXPECT_EQ(mSim.frameCount(), sent.load());
    std::vector<std::string> errors;
    ASSERT_EQ(mSim.errors(&errors), 0);
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors, first " << errors.front();
    // The last light change of the all-lights thread was "off", and every single key was switched off
    // after it was switched on.
    std::string leds;
    ASSERT_EQ(mSim.command("leds", &leds), 0);
    // Lights of single keys may still be on if their "off" came before the last all-on.
    mcuAllLedsOff(mMcu.get());
    // Two more frames, the light frame and its commit, must arrive before the lights are read.
    ASSERT_EQ(mSim.waitFrames(sent.load() + 2), 0);
    ASSERT_EQ(mSim.command("leds", &leds), 0);
    EXPECT_EQ(leds, "ok");
}

// Calibration answers land in the settings file the link was made with.
TEST_F(McuLink, CalibrationAnswersAreWrittenToConfig)
{
    std::string config = mDir + "/config.xml";
    std::string copy = "cp '" PTZ_FACTORY_DIR "/mtd/param/config/config.xml' '" + config + "'";
    // The link was given this path in SetUp, so its writes go to a private copy of the factory
    // settings.
    ASSERT_EQ(system(copy.c_str()), 0);
    startSim();
    initAnswered();
    // read fetches the stored value after the frame; it is null for a line that merely changes the
    // simulator's state. The second row has to follow the first, as its 0 proves something because
    // 515 was stored before. ff ff gives 255 * 256 + 255 = 65535.
    struct Row {
        const char *inject;
        int (*read)(const char *);
        int value;
    } rows[] = {
        {"frame 0x12 1 2 3", xmlGetJoystickX, 515},
        {"frame 0x12 0 2 3", xmlGetJoystickX, 0},
        {"frame 0x13 1 0xff 0xff", xmlGetJoystickY, 65535},
        {"frame 0x14 1 0 9", xmlGetJoystickZ, 9},
        {"set joyx 1234", nullptr, 0},
    };
    testing::internal::CaptureStdout();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.inject);
        send(row.inject);
        if (row.read == nullptr) {
            continue;
        }
        // Written by the input thread: the marker key after the frame says it was handled.
        send("key 33 1");
        expectEvent({MCU_CMD_KEY, KEYCODE_CAM_MENU_BACK, 1, 0}, row.inject);
        EXPECT_EQ(row.read(config.c_str()), row.value);
    }
    // A query: the simulator answers with its value, which the input thread stores.
    EXPECT_EQ(mMcu->getJoystickX(), 0);
    long long deadline = monoMs() + 3000;
    // A calibration answer makes no event to wait for, so the file itself is polled until the
    // value set in the last row appears.
    while (xmlGetJoystickX(config.c_str()) != 1234 && monoMs() < deadline) {
        msleep(10);
    }
    EXPECT_EQ(xmlGetJoystickX(config.c_str()), 1234);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mMcu->getInputEventCount(), 0);
}

TEST_F(McuLink, DeinitEndsTheWaitForAFrameRest)
{
    startSim();
    initAnswered();
    // Two of a frame's six bytes, which leaves the input thread waiting for the other four.
    send("raw ff 01");
    // Give the input thread time to start on the frame; the stop must end its wait regardless.
    ASSERT_EQ(mSim.command("count"), 0);
    long long before = monoMs();
    EXPECT_EQ(mMcu->deinit(), 0);
    EXPECT_LT(monoMs() - before, 5000);
    EXPECT_EQ(mMcu->getInputEvent(), nullptr);
    // A closed link counts -1 and an open one with an empty queue 0, so the two can be told apart.
    EXPECT_EQ(mMcu->getInputEventCount(), -1);
    // Sending on a closed link fails.
    EXPECT_EQ(mcuAllLedsOff(mMcu.get()), -1);
    // And it may be started again.
    send("clear");
    // A new init goes through the whole start again, so both answers must come a second time.
    initAnswered();
    send("key 13 1");
    expectEvent({MCU_CMD_KEY, KEYCODE_DIGIT_1, 1, 0}, "after re-init");
}

// The consumer's wake-up: posted when a frame's event is queued, and not before.
TEST_F(McuLink, QueueSignalIsPostedForEachQueuedEvent)
{
    WakeSignal wake;
    // Set before init, so the input thread has the signal from its first event on.
    mMcu->setQueueSignal(&wake);
    startSim();
    initAnswered();
    // Posts that pile up count as one, so a single wait clears what both answers left behind.
    wake.wait(0); // the answers of init
    EXPECT_FALSE(wake.wait(30)) << "nothing queued, nothing posted";
    // -1 means no result yet, 0 a time-out and 1 a wake-up by a post.
    std::atomic<int> woke(-1);
    long long start = monoMs();
    std::thread waiter([&] { woke = wake.wait(20000) ? 1 : 0; });
    // Lets the waiter fall asleep first, so that the key has to end a sleep already under way.
    msleep(100);
    send("key 13 1");
    waiter.join();
    EXPECT_EQ(woke.load(), 1);
    EXPECT_LT(monoMs() - start, 10000) << "woken by the event, not by the time-out";
    expectEvent({MCU_CMD_KEY, KEYCODE_DIGIT_1, 1, 0}, "the event that woke it");
    // wake dies at the end of this body, while the link lives until TearDown, so the link must not
    // keep the pointer.
    mMcu->setQueueSignal(nullptr);
}

// A port whose far end is gone reads as no input: nothing is logged at every poll.
TEST_F(McuLink, HungUpPortIsQuiet)
{
    startSim();
    initAnswered();
    testing::internal::CaptureStdout();
    mSim.stop();
    // Observe the polling for a while: some 15 polls.
    msleep(300);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    // Still 0 and not -1: losing the far end does not close the link, which stays started with an
    // empty queue.
    EXPECT_EQ(mMcu->getInputEventCount(), 0);
}

TEST_F(McuLink, InitFailsForAMissingPort)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(mMcu->init((mDir + "/no-such-tty").c_str(), 9600), -1);
    EXPECT_EQ(mMcu->init(nullptr, 9600), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("init uart fail"), std::string::npos) << out;
    // A failed init leaves neither a queue nor a parser, so there are no events and key lookups
    // answer -1.
    EXPECT_EQ(mMcu->getInputEvent(), nullptr);
    EXPECT_EQ(mcuKeyOfKeyCode(mMcu.get(), KEYCODE_ENTER), -1);
    InputEvent event;
    clearInputEvent(&event);
    EXPECT_EQ(mMcu->onInput(&event), -1);
}

// Without init there is no parser and no UART: movement and key frames make nothing, the others act.
TEST(InputSystemMcu, DispatchWithoutParser)
{
    InputSystemMcu mcu("/nonexistent/config.xml");
    // rc is 0 when the frame leaves an event to queue and -1 when it does not. A calibration frame
    // belongs to the second kind even when it is understood, as its value goes to the log and the
    // settings file.
    struct Case {
        uint8_t cmd, p1, p2, p3;
        int rc;
    } cases[] = {
        {MCU_CMD_KEY, 13, 1, 0, -1},         {MCU_CMD_JOYSTICK, 0, 3, 0x35, -1},
        {MCU_CMD_JOYSTICK_BUTTON, 0, 1, 0, -1}, {MCU_CMD_ZOOM_SPEED, 0, 1, 9, -1},
        {MCU_CMD_FEATURES, 1, 0, 0, 0},      {MCU_CMD_JOYSTICK_X_VALUE, 1, 2, 3, -1},
        {0x0A, 0, 0, 0, -1},                 {0x15, 0, 0, 0, -1},
        {0xFF, 0, 0, 0, -1},
    };
    testing::internal::CaptureStdout();
    for (const Case &c : cases) {
        McuFrame f = makeMcuFrame(c.cmd, c.p1, c.p2, c.p3);
        InputEvent e;
        clearInputEvent(&e);
        EXPECT_EQ(mcu.dispatchMcuFrame(&f, &e), c.rc) << int(c.cmd);
        // Turning key numbers into key codes is the parser's work, so without one the code stays
        // at its cleared value.
        EXPECT_EQ(e.keyCode, 0);
    }
    testing::internal::GetCapturedStdout();
    // The features row carried a first parameter of 1, and taking over that flag needs no parser.
    EXPECT_TRUE(mcu.isCommitLed());
    EXPECT_EQ(mcu.getParser(), nullptr);
    EXPECT_EQ(mcuKeyOfKeyCode(&mcu, KEYCODE_ENTER), -1);
    // A hardware-type frame makes the parser.
    McuFrame hw = makeMcuFrame(MCU_CMD_HARDWARE_TYPE, 0x7E);
    InputEvent e;
    clearInputEvent(&e);
    EXPECT_EQ(mcu.dispatchMcuFrame(&hw, &e), 0);
    EXPECT_EQ(e.kind, MCU_CMD_HARDWARE_TYPE);
    EXPECT_EQ(e.keyState, KEY_STATE_NONE);
    // The type 0x7E leads to the same number for this key as the types used with the simulator.
    EXPECT_EQ(mcuKeyOfKeyCode(&mcu, KEYCODE_ENTER), 30);
    // No queue without init: the event is refused.
    testing::internal::CaptureStdout();
    EXPECT_EQ(mcu.setInputEvent(&e), -1);
    EXPECT_EQ(mcu.setInputEvent(nullptr), -1);
    McuFrame hello = makeMcuFrame(MCU_CMD_HELLO);
    // The link has no open port, so the write fails and is logged.
    EXPECT_EQ(mcu.sendUartCmd(&hello, MCU_FRAME_LEN), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("_pushListQueue fail"), std::string::npos) << out;
    EXPECT_NE(out.find("write fail"), std::string::npos) << out;
}

TEST(InputSystemMcu, NullObjectFunctions)
{
    // The lookup has to signal that there is no key, hence -1. The senders below take a null
    // object as nothing to do and return 0, so a 0 from them is no proof that a frame went out.
    EXPECT_EQ(mcuKeyOfKeyCode(nullptr, KEYCODE_ENTER), -1);
    EXPECT_EQ(mcuSendHello(nullptr), 0);
    EXPECT_EQ(mcuCommitLeds(nullptr), 0);
    EXPECT_EQ(mcuSetKeyLedOn(nullptr, 30, 0), 0);
    EXPECT_EQ(mcuSetKeyLedOff(nullptr, 30, 0), 0);
    EXPECT_EQ(mcuAllLedsOn(nullptr), 0);
    EXPECT_EQ(mcuAllLedsOff(nullptr), 0);
    EXPECT_EQ(mcuButtonToneOn(nullptr), 0);
    EXPECT_EQ(mcuButtonToneOff(nullptr), 0);
    EXPECT_EQ(mcuQueryFeatures(nullptr), 0);
}

TEST(InputSystem, BaseAnswersMinusOne)
{
    // The base class has no device: starting, queries and input are refused with -1, while deinit
    // and stop return 0 because there is nothing to end.
    InputSystem base;
    InputEvent e;
    clearInputEvent(&e);
    EXPECT_EQ(e.keyState, KEY_STATE_NONE);
    EXPECT_EQ(base.init(), -1);
    EXPECT_EQ(base.init("/dev/null", 9600), -1);
    EXPECT_EQ(base.deinit(), 0);
    EXPECT_EQ(base.getJoystickX(), -1);
    EXPECT_EQ(base.getJoystickY(), -1);
    EXPECT_EQ(base.getJoystickZ(), -1);
    EXPECT_EQ(base.getRockerSwitch(), -1);
    EXPECT_EQ(base.onInput(&e), -1);
    EXPECT_EQ(base.stop(), 0);
}
