// The input loop's rules as tables: stop events, the age boundary, the long-press codes, the
// matrix filter as mode x kind x page, the key maps and the loop's backlog.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "app/InputBacklog.h"
#include "app/InputRules.h"
#include "app/KeyMaps.h"
#include "input/InputSystem.h"
#include "status/StatusCodes.h"
#include "input/InputEvent.h"
#include "input/McuFrame.h"
#include "store/SettingsRecords.h"
#include "ui/DisplayCodes.h"

namespace {

// Clearing comes first because the rows set just kind, code and state; without it the other
// fields, such as the timestamp, would hold whatever was on the stack. The event is returned by
// value, so the table tests have nothing to free.
InputEvent makeEvent(int kind, int code, int state)
{
    InputEvent e;
    clearInputEvent(&e);
    e.kind = kind;
    e.keyCode = code;
    e.keyState = state;
    return e;
}

// The backlog tests need events that outlive this call, so the value from makeEvent is copied into
// a heap block. It comes from malloc, which means whoever ends up with the pointer has to release
// it with free and not with delete; the tests do so for what pop and takeReleaseOf hand back.
InputEvent *heapEvent(int kind, int code, int state)
{
    InputEvent *e = static_cast<InputEvent *>(malloc(sizeof(InputEvent)));
    *e = makeEvent(kind, code, state);
    return e;
}

// Short names keep one event per table cell readable. K, JB and KP events all carry a pressed or
// released state in these tables, yet the rules tell them apart, so the kind in a row matters as
// much as its code.
const int K = MCU_CMD_KEY;
const int J = MCU_CMD_JOYSTICK;
const int JZ = MCU_CMD_JOYSTICK_ZOOM;
const int JB = MCU_CMD_JOYSTICK_BUTTON;
const int Z = MCU_CMD_ZOOM;
const int F = MCU_CMD_FOCUS;
const int KR = MCU_CMD_KNOB_ROTATE;
const int KP = MCU_CMD_KNOB_PRESS;
const int ZS = MCU_CMD_ZOOM_SPEED;
// State for events that are neither a press nor a release, such as a joystick move. It has to
// differ from 0, since 0 means released and turns a lens key into a stop.
const int NONE = KEY_STATE_NONE;

} // namespace

// A stop is decided from kind, code and state together. Joystick centre counts under the joystick
// kind but not under the key kind, while the zoom stop code counts under each of the four kinds
// tried here. The tele, wide and focus keys stop on release: tele with state 1 is false, with
// state 0 true. Released iris, digit and joystick button events are not stops.
TEST(InputRules, StopEvents)
{
    const struct {
        int kind;
        int code;
        int state;
        bool stop;
    } rows[] = {
        {J, KEYCODE_JOY_CENTER, NONE, true},     {J, KEYCODE_JOY_UP, NONE, false},
        {K, KEYCODE_JOY_CENTER, 1, false},       {JZ, KEYCODE_ZOOM_STOP, NONE, true},
        {Z, KEYCODE_ZOOM_STOP, NONE, true},      {ZS, KEYCODE_ZOOM_STOP, NONE, true},
        {K, KEYCODE_ZOOM_STOP, 0, true},         {JZ, KEYCODE_TELE, NONE, false},
        {K, KEYCODE_TELE, 1, false},             {K, KEYCODE_TELE, 0, true},
        {K, KEYCODE_WIDE, 0, true},              {K, KEYCODE_FOCUS_FAR, 0, true},
        {K, KEYCODE_FOCUS_NEAR, 0, true},        {K, KEYCODE_FOCUS_NEAR, 1, false},
        {KR, KEYCODE_FOCUS_NEAR, NONE, false},   {K, KEYCODE_FOCUS_STOP, 0, true},
        {KR, KEYCODE_FOCUS_STOP, NONE, true},    {K, KEYCODE_IRIS_OPEN, 0, false},
        {K, KEYCODE_DIGIT_5, 0, false},          {JB, KEYCODE_JOY_BUTTON, 0, false},
    };
    for (const auto &r : rows) {
        InputEvent e = makeEvent(r.kind, r.code, r.state);
        // The rows have no label, so the three inputs are printed to identify a failing one.
        EXPECT_EQ(isStopEvent(&e), r.stop) << "kind " << r.kind << " code " << r.code << " state " << r.state;
    }
    // A null event is answered with false, so a caller may pass on an empty result without its own
    // check.
    EXPECT_FALSE(isStopEvent(nullptr));
}

// The limit is inclusive: an event exactly 600 ms old is still fresh and 601 ms is the first stale
// age in the table. The clock is passed in as a value, so the test needs no waiting.
TEST(InputRules, AgeBoundary)
{
    InputEvent e = makeEvent(K, KEYCODE_HOME, 1);
    e.timestamp.tv_sec = 5000;
    e.timestamp.tv_usec = 250000;
    const struct {
        long long afterMs;
        bool stale;
    } rows[] = {{0, false}, {599, false}, {600, false}, {601, true}, {5000, true}};
    for (const auto &r : rows) {
        // The sum is done in microseconds as long long, because 5000 seconds is already
        // 5,000,000,000 and does not fit a 32-bit int.
        long long us = 5000LL * 1000000 + 250000 + r.afterMs * 1000;
        // Splitting by 1,000,000 keeps tv_usec below one second. An age of 601 ms gives 5000 s and
        // 851000 us; an age of 5000 ms gives 5005 s and 250000 us.
        struct timeval now = {static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
        EXPECT_EQ(isEventStale(&e, &now), r.stale) << r.afterMs << " ms";
        EXPECT_EQ(elapsedMs(&e.timestamp, &now), r.afterMs);
    }
}

TEST(InputRules, LongPressCodesAndTheirPressesAndReleases)
{
    // The sweep checks refusals as well as matches: codes 1 to 10, 91 and 92 are the long-press
    // codes, and neighbours such as 0, 11, 90 and 93 must answer false.
    for (int code = 0; code <= 111; code++) {
        bool expected = (code >= 1 && code <= 10) || code == 91 || code == 92;
        EXPECT_EQ(isLongPressCode(code), expected) << code;
    }
    // The code is the same in each row, so the results depend on kind and state alone. A knob push
    // with state 1 starts no long press and with state 0 is no release, although key and joystick
    // button events with those states are.
    const struct {
        int kind;
        int state;
        bool start;
        bool release;
    } rows[] = {{K, 1, true, false}, {K, 0, false, true},   {JB, 1, true, false}, {JB, 0, false, true},
                {KP, 1, false, false}, {KP, 0, false, false}, {J, NONE, false, false}};
    for (const auto &r : rows) {
        InputEvent e = makeEvent(r.kind, KEYCODE_JOY_BUTTON, r.state);
        EXPECT_EQ(isLongPressStart(&e), r.start) << r.kind << "/" << r.state;
        EXPECT_EQ(isReleaseOf(&e, KEYCODE_JOY_BUTTON), r.release) << r.kind << "/" << r.state;
        // A release has to match the code being waited for. Even the rows that are releases of the
        // joystick button must not end a wait for the back key.
        EXPECT_FALSE(isReleaseOf(&e, KEYCODE_BACK));
    }
}

// The filter as mode x kind x page: each row is one event; the columns are the three modes on the
// control page, on MENU_PAGE_GOTO_PRESET and on the settings page.
TEST(InputRules, MatrixFilterTable)
{
    // The order of both arrays is the layout of the strings in the table: one group per page, one
    // digit per mode inside it. Reordering either array means rewriting each passes string.
    const int pages[] = {MENU_PAGE_CONTROL, MENU_PAGE_GOTO_PRESET, MENU_PAGE_SETTINGS};
    const int modes[] = {MATRIX_MODE_NORMAL, MATRIX_MODE_MATRIX, MATRIX_MODE_BASIC};
    // Normal mode lets every row through, so each group starts with 1. A released tele key reads
    // 111 100 100: as a stop it passes in all modes on the control page, elsewhere in normal mode
    // alone. Joystick up reads 101 101 100, so basic mode takes it on the first two pages and
    // drops it on settings.
    const struct {
        const char *label;
        int kind;
        int code;
        int state;
        const char *passes; // for each page (control, goto preset, settings): normal matrix basic, 1 passes
    } rows[] = {
        {"digit 0", K, KEYCODE_DIGIT_0, 1, "101 101 101"},
        {"digit 1", K, KEYCODE_DIGIT_1, 1, "111 111 111"},
        {"digit 9", K, KEYCODE_DIGIT_9, 0, "111 111 111"},
        {"back", K, KEYCODE_BACK, 1, "111 111 111"},
        {"enter", K, KEYCODE_ENTER, 1, "101 101 101"},
        {"home", K, KEYCODE_HOME, 1, "101 101 101"},
        {"goto preset", K, KEYCODE_GOTO_PRESET, 1, "101 101 101"},
        {"delete preset", K, KEYCODE_DELETE_PRESET, 1, "100 100 100"},
        {"camera 1", K, KEYCODE_CAM_1, 1, "101 101 101"},
        {"camera 6", K, KEYCODE_CAM_6, 1, "101 101 101"},
        {"camera 7", K, KEYCODE_CAM_7, 1, "100 100 100"},
        {"setup", K, KEYCODE_SETUP, 1, "100 100 100"},
        {"tele key", K, KEYCODE_TELE, 1, "100 100 100"},
        {"tele key released", K, KEYCODE_TELE, 0, "111 100 100"},
        {"joystick up", J, KEYCODE_JOY_UP, NONE, "101 101 100"},
        {"joystick centre", J, KEYCODE_JOY_CENTER, NONE, "111 101 100"},
        {"joystick zoom tele", JZ, KEYCODE_TELE, NONE, "101 101 101"},
        {"joystick zoom stop", JZ, KEYCODE_ZOOM_STOP, NONE, "111 101 101"},
        {"zoom tele", Z, KEYCODE_TELE, NONE, "101 101 101"},
        {"rocker tele", ZS, KEYCODE_TELE, NONE, "100 100 100"},
        {"rocker stop", ZS, KEYCODE_ZOOM_STOP, NONE, "111 100 100"},
        {"joystick button", JB, KEYCODE_JOY_BUTTON, 1, "100 100 100"},
        {"focus", F, KEYCODE_FOCUS_FAR, NONE, "100 100 100"},
        {"knob turn", KR, KEYCODE_SPEED_ITEM_UP, NONE, "100 100 100"},
        {"knob turn focus stop", KR, KEYCODE_FOCUS_STOP, NONE, "111 100 100"},
        {"knob push", KP, KEYCODE_FOCUS_MODE, 1, "100 100 100"},
        {"hello", MCU_CMD_HELLO_REQUEST, KEYCODE_NONE, NONE, "101 101 101"},
    };
    for (const auto &r : rows) {
        InputEvent e = makeEvent(r.kind, r.code, r.state);
        std::string got;
        for (int p = 0; p < 3; p++) {
            if (p > 0) {
                got += " ";
            }
            // The digits are collected into one string of the same shape as the expected one, so a
            // failure shows the whole row and the page and mode that differ can be read off by
            // position.
            for (int m = 0; m < 3; m++) {
                got += matrixFilterPasses(modes[m], pages[p], &e) ? "1" : "0";
            }
        }
        EXPECT_EQ(got, r.passes) << r.label;
    }
    // Two pages outside the table show where basic mode accepts joystick moves: the set preset
    // page behaves like goto preset, the camera id page like settings.
    InputEvent up = makeEvent(J, KEYCODE_JOY_UP, NONE);
    EXPECT_TRUE(matrixFilterPasses(MATRIX_MODE_BASIC, MENU_PAGE_SET_PRESET, &up));
    EXPECT_FALSE(matrixFilterPasses(MATRIX_MODE_BASIC, MENU_PAGE_CAM_ID, &up));
    EXPECT_FALSE(matrixFilterPasses(7, MENU_PAGE_SETTINGS, &up)) << "an unknown mode drops";
    InputEvent centre = makeEvent(J, KEYCODE_JOY_CENTER, NONE);
    // The exemption for stops does not depend on the mode being known. Mode 7 drops joystick up on
    // the settings page but still lets the centre event through here, so a moving camera can be
    // halted.
    EXPECT_TRUE(matrixFilterPasses(7, MENU_PAGE_CONTROL, &centre)) << "a stop on the control page passes";
    EXPECT_FALSE(matrixFilterPasses(MATRIX_MODE_NORMAL, MENU_PAGE_CONTROL, nullptr));
}

// The expected numbers are mostly raw key codes, so these maps are pinned to the numeric values as
// well as to the constants.
TEST(KeyMaps, DigitsMatrixLanguagesAndMenuKeys)
{
    for (int code = 0; code <= 12; code++) {
        // A digit is its code minus 1, so code 4 is digit 3. Codes outside 1 to 10 also give 0,
        // the same answer as the digit 0 key, so a caller has to know it holds a digit key before
        // using the result.
        EXPECT_EQ(digitOfKeyCode(code), (code >= 1 && code <= 10) ? code - 1 : 0) << code;
    }
    // Each row is code, preset, channel. Digits 1 to 9 form a grid of three presets per channel:
    // code 7 is digit 6, which gives preset (6 - 1) % 3 + 1 = 3 and channel (6 - 1) / 3 + 1 = 2.
    // Digit 0 and codes that are no digit give 0 for both.
    const int matrix[][3] = {{1, 0, 0}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}, {5, 1, 2}, {6, 2, 2},
                             {7, 3, 2}, {8, 1, 3}, {9, 2, 3}, {10, 3, 3}, {11, 0, 0}, {92, 0, 0}};
    for (const auto &m : matrix) {
        EXPECT_EQ(matrixPresetOfKeyCode(m[0]), m[1]) << m[0];
        EXPECT_EQ(matrixChannelOfKeyCode(m[0]), m[2]) << m[0];
    }
    // Both directions fall back to English for a value they do not know, as 5 and 2 show.
    EXPECT_EQ(languageToDisplay(LANGUAGE_CHINESE), 1);
    EXPECT_EQ(languageToDisplay(LANGUAGE_ENGLISH), 0);
    EXPECT_EQ(languageToDisplay(5), 0);
    EXPECT_EQ(languageFromDisplay(1), LANGUAGE_CHINESE);
    EXPECT_EQ(languageFromDisplay(0), LANGUAGE_ENGLISH);
    EXPECT_EQ(languageFromDisplay(2), LANGUAGE_ENGLISH);

    int mapped = 0;
    for (int code = 0; code <= 111; code++) {
        int type = displayInputOfKeyCode(code);
        if (type != 0) {
            mapped++;
        }
        if (code >= 1 && code <= 10) {
            EXPECT_EQ(type, code) << code;
        }
    }
    // Ten digits plus the nine mapped codes in the next table make 19. Together with that table
    // the count proves that no other code from 0 to 111 has a display input, so adding a mapping
    // must change this number.
    EXPECT_EQ(mapped, 19);
    const int menu[][2] = {{12, DISP_INPUT_UP},    {13, DISP_INPUT_DOWN},  {14, DISP_INPUT_LEFT},
                           {15, DISP_INPUT_RIGHT}, {20, DISP_INPUT_CENTER}, {90, DISP_INPUT_ENTER},
                           {91, DISP_INPUT_JOYSTICK_BUTTON}, {92, DISP_INPUT_BACK}, {34, DISP_INPUT_KEY34},
                           {83, 0}, {16, 0}, {11, 0}};
    for (const auto &m : menu) {
        EXPECT_EQ(displayInputOfKeyCode(m[0]), m[1]) << m[0];
    }
    // Only 1 and 0 have their own display state; other values, negative ones included, become
    // active.
    EXPECT_EQ(displayStateOfKeyState(1), DISP_INPUT_PRESSED);
    EXPECT_EQ(displayStateOfKeyState(0), DISP_INPUT_RELEASED);
    EXPECT_EQ(displayStateOfKeyState(2), DISP_INPUT_ACTIVE);
    EXPECT_EQ(displayStateOfKeyState(-7), DISP_INPUT_ACTIVE);
}

TEST(InputBacklog, KeepsOrderTakesReleasesAndDropsNonStopsFirst)
{
    InputBacklog backlog;
    EXPECT_EQ(backlog.pop(), nullptr);
    backlog.push(nullptr);
    EXPECT_EQ(backlog.count(), 0);
    backlog.push(heapEvent(J, KEYCODE_JOY_UP, NONE));
    backlog.push(heapEvent(K, KEYCODE_DIGIT_3, 0));
    backlog.push(heapEvent(J, KEYCODE_JOY_CENTER, NONE));
    backlog.push(heapEvent(K, KEYCODE_DIGIT_3, 0));
    // The release is taken out of turn from behind the joystick move. One of the two equal
    // releases stays, so the count goes from 4 to 3, and the failed search for digit 5 removes
    // nothing.
    InputEvent *release = backlog.takeReleaseOf(KEYCODE_DIGIT_3);
    ASSERT_NE(release, nullptr);
    free(release);
    EXPECT_EQ(backlog.takeReleaseOf(KEYCODE_DIGIT_5), nullptr);
    EXPECT_EQ(backlog.count(), 3);
    InputEvent *first = backlog.pop();
    EXPECT_EQ(first->keyCode, KEYCODE_JOY_UP);
    free(first);
    // Two events are still queued here. The overflow part below counts from an empty backlog, so
    // they have to go first.
    backlog.clear();

    // Full: the stops stay, the oldest moves go.
    backlog.push(heapEvent(J, KEYCODE_JOY_CENTER, NONE));
    // With the first centre event and the tele release this makes INPUT_BACKLOG_MAX + 6 pushes, so
    // six events must be dropped. All six are moves, although the centre event is the oldest entry
    // and dropping strictly by age would have lost it.
    for (int i = 0; i < INPUT_BACKLOG_MAX + 4; i++) {
        backlog.push(heapEvent(J, KEYCODE_JOY_UP, NONE));
    }
    backlog.push(heapEvent(K, KEYCODE_TELE, 0));
    EXPECT_EQ(backlog.count(), INPUT_BACKLOG_MAX);
    InputEvent *oldest = backlog.pop();
    EXPECT_EQ(oldest->keyCode, KEYCODE_JOY_CENTER);
    free(oldest);
    int stops = 0;
    // Popping until null also empties the backlog for the last part. The centre event was popped
    // before the loop, which leaves the tele release as the one stop to count.
    while (InputEvent *e = backlog.pop()) {
        stops += isStopEvent(e) ? 1 : 0;
        free(e);
    }
    EXPECT_EQ(stops, 1) << "the tele release kept";
    // Nothing but stops: the oldest stop goes.
    for (int i = 0; i < INPUT_BACKLOG_MAX + 1; i++) {
        backlog.push(heapEvent(J, KEYCODE_JOY_CENTER, NONE));
    }
    EXPECT_EQ(backlog.count(), INPUT_BACKLOG_MAX);
}

// The keypad's queue with the controller's rule: a burst of moves while the input loop waits on a busy
// camera never pushes out a stop (the load test that found it sends thousands of move-centre pairs).
TEST(InputQueue, BurstOfMovesKeepsTheStops)
{
    // The subclass exists to reach mEventQueue and give it a list of the real capacity, so the
    // queue is tested without any keypad behind it.
    class Queue : public InputSystem {
    public:
        Queue() { mEventQueue = _initListQueue(INPUT_EVENT_QUEUE_MAX, 1); }
        ~Queue() override { _destroyListQueue(mEventQueue); }
    };
    // Both passes use a fresh queue. The run without the rule is the control: it shows that the
    // same burst does lose stops when nothing protects them.
    for (bool rule : {false, true}) {
        Queue queue;
        if (rule) {
            queue.setOverflowKeep(isStopEvent);
        }
        for (int i = 0; i < 3 * INPUT_EVENT_QUEUE_MAX; i++) {
            InputEvent move;
            clearInputEvent(&move);
            move.kind = MCU_CMD_JOYSTICK;
            // Even passes are moves and odd ones centre stops, so the burst holds 1.5 times the
            // queue's capacity in stops, enough to fill it with nothing else.
            move.keyCode = i % 2 == 0 ? KEYCODE_JOY_UP : KEYCODE_JOY_CENTER;
            queue.setInputEvent(&move);
        }
        EXPECT_EQ(queue.getInputEventCount(), INPUT_EVENT_QUEUE_MAX);
        int stops = 0;
        while (InputEvent *e = queue.getInputEvent()) {
            stops += isStopEvent(e) ? 1 : 0;
            free(e);
        }
        // With a capacity of 100, for example, 300 events contain 150 stops. The rule leaves 100
        // stops in the queue; without it an alternating run of 100 events remains, of which 50 are
        // stops.
        EXPECT_EQ(stops, rule ? INPUT_EVENT_QUEUE_MAX : INPUT_EVENT_QUEUE_MAX / 2) << "rule " << rule;
    }
}
