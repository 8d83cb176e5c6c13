// The display frame and the 320x240 painter on the sandbox's software panel: prompt timing, the
// paint of the refresh codes (and what too short a data block paints: nothing), the pages' row
// texts in English and Chinese, the menu-key thread's drops, and the queue limits. This file is
// compiled with GB2312 as its execution character set, so the Chinese literals below are the bytes
// the panel's text grid holds.
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "common/CtrlCmd.h"
#include "common/Paths.h"
#include "status/StatusCodes.h"
#include "status/SysStatus.h"
#include "store/DeviceInfo.h"
#include "store/SettingsRecords.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/ui/LcdPanelProbe.h"
#include "ui/Display320240VideoConf.h"
#include "ui/LcdDriver.h"
#include "ui/MenuInputEditor.h"

namespace {

// Taken from the steady clock, so a change of the system time cannot distort the measured
// intervals.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Counts the menu keys that reach the handlers.
class CountingDisplay : public Display320240VideoConf {
public:
    using Display320240VideoConf::Display320240VideoConf;
    // The overrides replace the page handlers, so a key that gets through is counted and changes
    // no page.
    void onMoveUp(const DisplayInputNode *) override { ups++; }
    void onEnter(const DisplayInputNode *) override { enters++; }
    void onUiEvent91() override { markers++; }
    // Atomic because the display's own threads raise the counters while the test thread polls
    // them.
    std::atomic<int> ups{0};
    std::atomic<int> markers{0};
    std::atomic<int> enters{0};
};

// Tests call start() first, queue refreshes or prompts, then use settle() to wait for the painter
// and get what it drew. Page and connection states a test needs from the beginning are set on
// status before start().
class DisplayPanel : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_SANDBOX(); }
    // The pointer is still null when a test ends before start() created the display, and deleting
    // null does nothing.
    void TearDown() override { delete display; }

    // Language 0 gives English texts and 1 Chinese ones. The page is set before the display
    // exists, so its threads find it in place from their first step.
    void start(int language, int page = MENU_PAGE_CONTROL)
    {
        status.setPage(page);
        display = new CountingDisplay(&status, language);
        ASSERT_EQ(display->init(), 0);
        // Requests up to this point are left out of the first settle().
        mark = panel()->requestCount;
    }
    std::unique_ptr<LcdPanelFile> panel()
    {
        std::unique_ptr<LcdPanelFile> p = readPanel(PATH_LCD);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Takes a new snapshot at each call, so the painter must have finished first: call settle() or
    // waitFor() before comparing rows.
    std::string row(int r) { return gridRow(*panel(), r); }
    // Polls the panel until pred holds or 5 s passed.
    bool waitFor(const std::function<bool(const LcdPanelFile &)> &pred)
    {
        for (long long end = nowMs() + 5000; nowMs() < end; usleep(5000)) {
            // A snapshot that cannot be read counts as "not yet" and is tried again after 5 ms.
            std::unique_ptr<LcdPanelFile> p = readPanel(PATH_LCD);
            if (p && pred(*p)) {
                return true;
            }
        }
        return false;
    }
    // Queues a marker behind what was asked for (as a prompt when viaPrompt, so it follows the prompt
    // queue), waits until the painter reached it and returns the requests painted since the last call.
    // The marker paints nothing: its code only calls a page hook.
    std::vector<LcdPanelLogEntry> settle(bool viaPrompt = false)
    {
        // Read before the marker is queued; read afterwards, it could already include this marker
        // and the wait would run into its timeout.
        int before = display->markers;
        if (viaPrompt) {
            // Show-always keeps a repeated marker from being skipped as unchanged, and it leaves
            // the last on-change code as it was, so settling does not disturb the prompt tests.
            display->setPromptMsg(REFRESH_UI_EVENT_91, PROMPT_SHOW_ALWAYS, nullptr, 0);
        } else {
            display->refreshUi(REFRESH_UI_EVENT_91, nullptr, 0);
        }
        bool seen = waitFor([&](const LcdPanelFile &) { return display->markers > before; });
        EXPECT_TRUE(seen) << "the painter never reached the marker";
        std::unique_ptr<LcdPanelFile> p = panel();
        std::vector<LcdPanelLogEntry> out = requestsAfter(*p, mark);
        // Taken from the same snapshot as the returned list, so a request painted in between is
        // neither lost nor returned twice.
        mark = p->requestCount;
        return out;
    }
    // The texts drawn at (row, column) among requests.
    static int countDrawn(const std::vector<LcdPanelLogEntry> &log, int r, int column, const std::string &prefix)
    {
        int n = 0;
        for (const LcdPanelLogEntry &e : log) {
            // In a draw request, first is the column and second the row. The prefix must stand at
            // the very start of the text, so padding behind it does not matter.
            if (e.request == LCD_IOC_DRAW_STRING && e.second == r && e.first == column &&
                std::string(e.text).rfind(prefix, 0) == 0) {
                n++;
            }
        }
        return n;
    }

    SysStatus status;
    CountingDisplay *display = nullptr;
    uint32_t mark = 0;
};

std::string padded(const std::string &text, size_t width)
{
    // The width counts bytes, which equal grid cells: a GB2312 character takes two of each. A text
    // longer than width would be cut.
    std::string s = text;
    s.resize(width, ' ');
    return s;
}

const std::string BLANK_ROW(40, ' ');

TEST_F(DisplayPanel, OnChangePromptPaintsOnceAndShowAlwaysEveryTime)
{
    start(0);
    // Three equal on-change prompts, the last with an unknown type, must give a single draw.
    display->setPromptMsg(REFRESH_UP, PROMPT_SHOW_ON_CHANGE, nullptr, 0);
    display->setPromptMsg(REFRESH_UP, PROMPT_SHOW_ON_CHANGE, nullptr, 0);
    display->setPromptMsg(REFRESH_UP, static_cast<PromptType>(9), nullptr, 0); // any other type: on change
    std::vector<LcdPanelLogEntry> log = settle(true);
    // Panel columns count from 1 and row strings from 0: column 7 here is index 6 in row(), hence
    // the six leading blanks in the expected rows.
    EXPECT_EQ(countDrawn(log, 14, 7, "UP "), 1);
    EXPECT_EQ(row(14), padded("      UP", 40));

    display->setPromptMsg(REFRESH_DOWN, PROMPT_SHOW_ALWAYS, nullptr, 0);
    display->setPromptMsg(REFRESH_DOWN, PROMPT_SHOW_ALWAYS, nullptr, 0);
    log = settle(true);
    EXPECT_EQ(countDrawn(log, 14, 7, "DOWN "), 2);
    // Show-always does not become the last code: an on-change UP is still "no change".
    display->setPromptMsg(REFRESH_UP, PROMPT_SHOW_ON_CHANGE, nullptr, 0);
    // UP was the last on-change code before the two DOWN prompts, so no new draw may appear.
    EXPECT_EQ(countDrawn(settle(true), 14, 7, "UP "), 0);
}

TEST_F(DisplayPanel, TransientPromptClearsTheStatusRowHalfASecondLaterOnTheControlPageOnly)
{
    start(0);
    int32_t grade = 5;
    display->setPromptMsg(REFRESH_PAN_SPEED_GRADE, PROMPT_SHOW_TRANSIENT, &grade, 4);
    ASSERT_TRUE(waitFor([](const LcdPanelFile &p) { return gridRow(p, 14).find("PAN SPEED GRADE 05") == 6; }));
    // Time starts when the poll first sees the text, a little after it was painted. The lower
    // bound is therefore 400 and not 500 ms.
    long long shown = nowMs();
    ASSERT_TRUE(waitFor([](const LcdPanelFile &p) { return gridRow(p, 14) == std::string(40, ' '); }));
    EXPECT_GE(nowMs() - shown, 400) << "cleared about 500 ms after the prompt";
    EXPECT_LT(nowMs() - shown, 3000);

    // Elsewhere the row stays, but the last code is forgotten all the same.
    status.setPage(MENU_PAGE_SETTINGS);
    display->setPromptMsg(REFRESH_TELE, PROMPT_SHOW_TRANSIENT, nullptr, 0);
    ASSERT_TRUE(waitFor([](const LcdPanelFile &p) { return gridRow(p, 14).find("TELE") == 6; }));
    // Well past the 500 ms clearing time, so a clear that applied to this page would have happened
    // by now.
    usleep(900 * 1000);
    EXPECT_EQ(row(14).find("TELE"), 6u) << "no clearing off the control page";
    // Consumes the first TELE draw, so the count below covers the repeated prompt alone.
    settle(true);
    display->setPromptMsg(REFRESH_TELE, PROMPT_SHOW_ON_CHANGE, nullptr, 0);
    EXPECT_EQ(countDrawn(settle(true), 14, 7, "TELE"), 1) << "the same code is new again after the clearing time";
}

TEST_F(DisplayPanel, ClearLaterShowsNothingAndClearsOnce)
{
    start(0);
    display->setPromptMsg(REFRESH_WIDE, PROMPT_SHOW_ALWAYS, nullptr, 0);
    ASSERT_TRUE(waitFor([](const LcdPanelFile &p) { return gridRow(p, 14).find("WIDE") == 6; }));
    display->setPromptMsg(REFRESH_CLEAR_STATUS, PROMPT_CLEAR_LATER, nullptr, 0);
    // Less than half the clearing delay, which shows that the prompt itself neither paints nor
    // clears at once.
    usleep(200 * 1000);
    EXPECT_EQ(row(14).find("WIDE"), 6u) << "nothing before the 500 ms";
    ASSERT_TRUE(waitFor([](const LcdPanelFile &p) { return gridRow(p, 14) == std::string(40, ' '); }));
    // Leaves time for a second clear to turn up, so the count below would catch it.
    usleep(700 * 1000);
    std::vector<LcdPanelLogEntry> log = settle(true);
    int clears = 0;
    for (const LcdPanelLogEntry &e : log) {
        // The comparison adds 1 for a draw of exactly 40 blanks from column 1 and 0 for anything
        // else.
        clears += e.second == 14 && e.first == 1 && std::string(e.text) == BLANK_ROW;
    }
    EXPECT_EQ(clears, 1);
}

TEST_F(DisplayPanel, CodesWithTooLittleDataPaintNothing)
{
    start(0);
    // Two little-endian integers, 5 and 1, followed by zeros. The array is as large as a
    // DeviceInfo, so the length one byte short of it still lies inside the array.
    uint8_t bytes[sizeof(DeviceInfo)] = {5, 0, 0, 0, 1, 0, 0, 0};
    const struct {
        RefreshCode code;
        int len;
    } rows[] = {{REFRESH_PAN_SPEED_GRADE, 0}, {REFRESH_PAN_SPEED_GRADE, 3}, {REFRESH_PRESET_SPEED_GRADE, 1},
                {REFRESH_CAM, 2},              {REFRESH_PRESET, 3},          {REFRESH_CONTROL_RESULT, 3},
                {REFRESH_SHOW_CONTROL_PAGE, 0}, {REFRESH_SHOW_CONTROL_PAGE, sizeof(DeviceInfo) - 1},
                {REFRESH_CUSTOM_BUTTON_STATE, 1}, {REFRESH_CUSTOM_BUTTON_STATE, 7},
                {static_cast<RefreshCode>(0), 0}, {static_cast<RefreshCode>(115), 4}};
    for (const auto &r : rows) {
        // The call still returns 0, because a short block is accepted into the queue and the lack
        // shows only as nothing painted.
        ASSERT_EQ(display->refreshUi(r.code, bytes, r.len), 0);
        // Settling after each code ties an unexpected draw to the row that caused it.
        EXPECT_TRUE(settle().empty()) << "code " << r.code << " with " << r.len << " bytes";
    }
    EXPECT_EQ(status.getPage(), MENU_PAGE_CONTROL) << "no page change";

    // With enough data they paint; 114 without data blanks row 14 from column 1.
    display->refreshUi(REFRESH_PAN_SPEED_GRADE, bytes, 4);
    settle();
    EXPECT_EQ(row(14), padded("      PAN SPEED GRADE 05", 40));
    // The same bytes read as button 5 and state 1, which shows as ON.
    display->refreshUi(REFRESH_CUSTOM_BUTTON_STATE, bytes, 8);
    settle();
    EXPECT_EQ(row(14), padded("CUSTOM 5 IS ON", 40));
    display->refreshUi(REFRESH_CUSTOM_BUTTON_STATE, nullptr, 0);
    std::vector<LcdPanelLogEntry> log = settle();
    ASSERT_EQ(log.size(), 1u);
    // The draw is 41 blanks although the row holds 40, so the request log and the grid row are
    // compared with different lengths.
    EXPECT_EQ(std::string(log[0].text), std::string(41, ' '));
    EXPECT_EQ(row(14), BLANK_ROW);
    // A length without a pointer is refused by the call itself, unlike a block that is merely too
    // short.
    EXPECT_EQ(display->refreshUi(REFRESH_CAM, nullptr, 4), -1) << "length without data";
    EXPECT_EQ(display->setPromptMsg(REFRESH_CAM, PROMPT_SHOW_ALWAYS, nullptr, 4), -1);
}

TEST_F(DisplayPanel, ValueTextsResultsAndCustomStates)
{
    start(0);
    const struct {
        RefreshCode code;
        // len decides how much is passed on: 4 sends the first value alone, 8 sends both, and 0
        // sends neither.
        int32_t value[2];
        int len;
        int row;
        const char *text; // the row as shown (40 bytes with the padding)
    } rows[] = {
        {REFRESH_CAM, {12, 0}, 4, 14, "      CAM 12"},
        {REFRESH_PRESET, {7, 0}, 4, 14, "      PRESET 7"},
        {REFRESH_CONTROL_RESULT, {CTRL_RESULT_SUCC, 0}, 4, 15, ""},
        {REFRESH_CONTROL_RESULT, {CTRL_RESULT_FAULT, 0}, 4, 15, "      Control Failure"},
        {REFRESH_CONTROL_RESULT, {CTRL_RESULT_TIMEOUT, 0}, 4, 15, "      Timeout waiting for cam resp."},
        {REFRESH_CONTROL_RESULT, {CTRL_RESULT_NOT_SUPPORT, 0}, 4, 15, "      Not Support"},
        {REFRESH_CUSTOM_BUTTON_STATE, {3, 2}, 8, 14, "CUSTOM 3 IS RUNNING"},
        {REFRESH_CUSTOM_BUTTON_STATE, {3, 7}, 8, 14, ""},
        {REFRESH_NORMAL, {0, 0}, 0, 13, "      NORMAL"},
        {REFRESH_BASIC, {0, 0}, 0, 13, "      BASIC"},
        {REFRESH_PLEASE_RECONNECT_THE_DEVICE, {0, 0}, 0, 12, "      Please reconnect the device"},
        {REFRESH_CMD_NOT_SUPPORTED, {0, 0}, 0, 15, ""}, // shown for a second, then cleared
    };
    // The order of the rows matters: state 7 has no text and follows the RUNNING row, so the blank
    // row 14 proves that the earlier text was removed.
    for (const auto &r : rows) {
        display->refreshUi(r.code, r.value, r.len);
        // The marker waits behind the refresh in the queue, so a text with a pause has already
        // been cleared when the row is read.
        settle();
        EXPECT_EQ(row(r.row), padded(r.text, 40)) << "code " << r.code;
    }
    // Off the control page the custom state and the disabled texts draw nothing.
    display->refreshUi(REFRESH_TILT_IS_DISABLED, nullptr, 0);
    settle();
    EXPECT_EQ(row(14), padded("      TILT IS DISABLED", 40));
    status.setPage(MENU_PAGE_SETTINGS);
    // On the control page this block would read CUSTOM 1 IS ON, so an empty log can only come from
    // the page.
    int32_t state[2] = {1, 1};
    display->refreshUi(REFRESH_CUSTOM_BUTTON_STATE, state, 8);
    EXPECT_TRUE(settle().empty());
    display->refreshUi(REFRESH_PAN_IS_DISABLED, nullptr, 0);
    std::vector<LcdPanelLogEntry> log = settle();
    ASSERT_EQ(log.size(), 1u) << "only the clear of row 14";
    EXPECT_EQ(row(14), BLANK_ROW);
}

DeviceInfo sampleDevice()
{
    // Network and analog settings are both filled, so each block of the control page has values to
    // show whichever interface is active.
    DeviceInfo d = makeNewDeviceInfo();
    d.channel = 7;
    d.networkProtocol = PROTOCOL_VISCA_UDP;
    strcpy(d.ip, "10.0.0.9");
    d.ctrlPort = 1259;
    d.analogProtocol = PROTOCOL_PELCOD;
    d.baudrate = 9600;
    d.address = 3;
    return d;
}

TEST_F(DisplayPanel, ControlPageInEnglish)
{
    status.setActiveInterface(ACTIVE_INTERFACE_NETWORK);
    status.setNetworkStatus(NETWORK_STATUS_SETUP_START);
    status.setConnectStatus(CONNECT_STATUS_FAIL);
    // Starting from no page makes the later check of getPage() meaningful: the refresh itself must
    // have switched to the control page.
    start(0, MENU_PAGE_NONE);
    DeviceInfo d = sampleDevice();
    display->refreshUi(REFRESH_SHOW_CONTROL_PAGE, &d, sizeof(d));
    std::vector<LcdPanelLogEntry> log = settle();
    EXPECT_EQ(status.getPage(), MENU_PAGE_CONTROL);
    // The busy mark must be gone once the page is painted.
    EXPECT_FALSE(status.isDisplayBusy());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].request, LCD_IOC_CLEAR) << "the page starts on a clear screen";
    EXPECT_EQ(row(3), padded("      Native IP   : Configuring", 40));
    EXPECT_EQ(row(4), padded("      Camera      : 7", 40));
    EXPECT_EQ(row(5), padded("      Network I/F : VISCA(UDP)", 40));
    EXPECT_EQ(row(6), padded("      IP/DOMAIN   : 10.0.0.9", 40));
    EXPECT_EQ(row(7), padded("      Target Port : 1259", 40));
    EXPECT_EQ(row(8), padded("      Analog I/F  : PELCO-D", 40));
    EXPECT_EQ(row(9), padded("      Baudrate    : 9600", 40));
    EXPECT_EQ(row(10), padded("      Address     : 3", 40));
    EXPECT_EQ(row(12), padded("      Connection failed", 40));
    EXPECT_EQ(row(13), padded("      NORMAL", 40));
    // The inactive analog block is grey, the network block white.
    for (const LcdPanelLogEntry &e : log) {
        if (e.request == LCD_IOC_DRAW_STRING && e.second >= 5 && e.second <= 10) {
            // Rows 5 to 7 are the network block and rows 8 to 10 the analog one, so row 7 is
            // expected in 0xFFFF and row 8 in 0x31A6 while the network is active.
            EXPECT_EQ(e.foreground, e.second <= 7 ? 0xFFFFu : 0x31A6u) << "row " << e.second;
        }
    }

    // The network comes up; the address replaces the text.
    status.setNetworkStatus(NETWORK_STATUS_SETUP_SUCC);
    NetworkInfo net = {};
    strcpy(net.ip, "192.168.5.163");
    status.setNetInfo(&net);
    display->refreshUi(REFRESH_NETWORK_STATE, nullptr, 0);
    settle();
    EXPECT_EQ(row(3), padded("      Native IP   : 192.168.5.163", 40));
    // The operator toggles the interface: the blocks swap colours, row 11 follows.
    status.setActiveInterface(ACTIVE_INTERFACE_ANALOG);
    // The refresh below carries no data block, so the device is placed in status beforehand.
    status.setCurrentDevice(&d);
    display->refreshUi(REFRESH_ACTIVE_INTERFACE, nullptr, 0);
    log = settle();
    // Six blanks, a label of 14 characters and "Analog " make 27; what follows on the row is left
    // open.
    EXPECT_EQ(row(11).substr(0, 27), "      Active I/F  : Analog ");
    for (const LcdPanelLogEntry &e : log) {
        if (e.request == LCD_IOC_DRAW_STRING && e.second >= 5 && e.second <= 10) {
            EXPECT_EQ(e.foreground, e.second <= 7 ? 0x31A6u : 0xFFFFu) << "row " << e.second;
        }
    }
}

TEST_F(DisplayPanel, ControlPageAndStatusTextsInChinese)
{
    status.setActiveInterface(ACTIVE_INTERFACE_NETWORK);
    status.setNetworkStatus(NETWORK_STATUS_LINK_DOWN);
    status.setConnectStatus(CONNECT_STATUS_CONNECTING);
    start(1, MENU_PAGE_NONE);
    DeviceInfo d = sampleDevice();
    display->refreshUi(REFRESH_SHOW_CONTROL_PAGE, &d, sizeof(d));
    settle();
    // Labels in GB2312 (two cells a character); the values begin three columns further left.
    EXPECT_EQ(row(3), padded("      本机IP   : 网线未连接", 40));
    EXPECT_EQ(row(4), padded("      摄像机   : 7", 40));
    EXPECT_EQ(row(5), padded("      网络接口 : VISCA(UDP)", 40));
    EXPECT_EQ(row(11), padded("      活跃接口 : 网络", 40));
    EXPECT_EQ(row(12), padded("      连接中", 40));
    display->refreshUi(REFRESH_TELE, nullptr, 0);
    settle();
    EXPECT_EQ(row(14), padded("      变倍+", 40));
    display->refreshUi(REFRESH_AUTO_FOCUS_LOCK, nullptr, 0);
    settle();
    EXPECT_EQ(row(14), padded("      AUTO FOCUS LOCK", 40)) << "no Chinese text: the English one";
    int32_t grade = 3;
    display->refreshUi(REFRESH_ZOOM_SPEED_GRADE, &grade, 4);
    settle();
    // Speed grades are padded to two digits, so 3 shows as 03.
    EXPECT_EQ(row(14), padded("      变倍速度等级 03", 40));
}

TEST_F(DisplayPanel, NumberEntryLinesKeepThePageAbove)
{
    start(0);
    DeviceInfo d = sampleDevice();
    display->refreshUi(REFRESH_SHOW_CONTROL_PAGE, &d, sizeof(d));
    settle();
    // Thirteen entries let the index equal the panel row; entry 0 stays unused.
    std::string above[13];
    for (int r = 1; r <= 12; r++) {
        above[r] = row(r);
    }
    display->refreshUi(REFRESH_CAM_ID, nullptr, 0);
    settle();
    EXPECT_EQ(status.getPage(), MENU_PAGE_CAM_ID);
    for (int r = 1; r <= 12; r++) {
        EXPECT_EQ(row(r), above[r]) << "row " << r;
    }
    // The dash is the cursor. Six blanks and "Cam ID:" fill 13 cells, so it stands in column 14,
    // where the editor will put the first digit.
    EXPECT_EQ(row(13).substr(0, 14), "      Cam ID:-");
    EXPECT_EQ(display->editor()->getRow(), 13);
    EXPECT_EQ(display->editor()->getColumn(), 14);
    EXPECT_EQ(display->editor()->getMaxLength(), 4);

    display->refreshUi(REFRESH_GOTO_PRESET, nullptr, 0);
    settle();
    EXPECT_EQ(status.getPage(), MENU_PAGE_GOTO_PRESET);
    EXPECT_EQ(display->editor()->getColumn(), 19);
    EXPECT_EQ(display->editor()->getMaxLength(), 3);
    status.setActiveInterface(ACTIVE_INTERFACE_ANALOG);
    display->refreshUi(REFRESH_SET_TOUR, nullptr, 0);
    settle();
    EXPECT_EQ(row(13).substr(0, 21), "      Set Tour(1-6):-");
    // Six blanks and the 14 characters of "Set Tour(1-6):" put the first digit in column 21.
    EXPECT_EQ(display->editor()->getColumn(), 21);
    // The tour line changed the page, so it is set back; otherwise the check below could not show
    // that the pattern call opened no page.
    status.setPage(MENU_PAGE_CONTROL);
    display->refreshUi(REFRESH_CALL_PATTERN, nullptr, 0);
    settle();
    EXPECT_EQ(status.getPage(), MENU_PAGE_CONTROL) << "analog: no entry page for a pattern call";
    EXPECT_EQ(row(14), padded("      CALL PATTERN", 40));
}

TEST_F(DisplayPanel, ChineseGotoPresetDigitsStartAtColumn18)
{
    start(1);
    display->refreshUi(REFRESH_GOTO_PRESET, nullptr, 0);
    settle();
    // Five Chinese characters take 10 cells; with six blanks and the colon that makes 17, so
    // digits begin in column 18.
    EXPECT_EQ(display->editor()->getColumn(), 18);
    EXPECT_EQ(row(13).substr(0, 18), "      调用预置位:-");
}

TEST_F(DisplayPanel, PromptsAreCentredAndClearedAfterTheirPause)
{
    start(0);
    // The expected columns fit (40 - length) / 2 rounded down: 16 bytes give 12, 9 give 15 and 23
    // give 8.
    display->promptDeviceNotSaved(); // 16 bytes: column 12
    std::vector<LcdPanelLogEntry> log = settle();
    // The text must be looked for in the log, because the grid row is already blank when the
    // marker is reached.
    EXPECT_EQ(countDrawn(log, 15, 12, "Device not saved"), 1);
    EXPECT_EQ(row(15), BLANK_ROW) << "cleared after its second";
    display->refreshUi(REFRESH_SEARCHING, nullptr, 0);
    settle();
    EXPECT_EQ(status.getPage(), MENU_PAGE_SEARCHING);
    EXPECT_EQ(row(7), padded("              Searching", 40)) << "9 bytes: column 15";
    EXPECT_EQ(row(8), padded("       Please wait a moment...", 40)) << "23 bytes: column 8";
}

TEST_F(DisplayPanel, MenuKeysDropOldReleasedAndBusyOnesAndMoveOncePerDeflection)
{
    start(0, MENU_PAGE_SETTINGS);
    // Builds a zeroed node with just type and state set. The display must accept it even when the
    // key will have no effect.
    auto key = [&](int type, int state) {
        DisplayInputNode n = {};
        n.type = type;
        n.state = state;
        ASSERT_EQ(display->forwardInputEventNode(&n), 0);
    };
    key(DISP_INPUT_UP, DISP_INPUT_PRESSED);
    key(DISP_INPUT_UP, DISP_INPUT_RELEASED);
    key(DISP_INPUT_ENTER, DISP_INPUT_ACTIVE);
    key(DISP_INPUT_JOYSTICK_BUTTON, DISP_INPUT_PRESSED); // confirms like Enter
    key(99, DISP_INPUT_PRESSED);                          // no row
    key(DISP_INPUT_DIGIT_5, DISP_INPUT_PRESSED);           // no entry field on this page
    // The two are the Enter in state ACTIVE, which acts like a press, and the joystick button. The
    // release of Up adds nothing, hence one Up below.
    ASSERT_TRUE(waitFor([&](const LcdPanelFile &) { return display->enters == 2; }));
    EXPECT_EQ(display->ups, 1);
    EXPECT_EQ(display->editor()->getDigitCount(), 0);

    status.setConnectStatus(CONNECT_STATUS_CONNECTING);
    key(DISP_INPUT_ENTER, DISP_INPUT_PRESSED);
    // Gives the key thread time to take the key while the connection is still pending; a later
    // status change must not bring it back.
    usleep(200 * 1000);
    status.setConnectStatus(CONNECT_STATUS_SUCC);
    status.setBusy(true);
    key(DISP_INPUT_ENTER, DISP_INPUT_PRESSED);
    usleep(200 * 1000);
    status.setBusy(false);
    EXPECT_EQ(display->enters, 2) << "dropped, not delayed";

    // A digit on an entry page goes to the editor.
    status.setPage(MENU_PAGE_CAM_ID);
    // The page was set directly, without the refresh that prepares its entry line, so the editor
    // needs its length limit here.
    display->editor()->setMaxLength(4);
    key(DISP_INPUT_DIGIT_5, DISP_INPUT_PRESSED);
    ASSERT_TRUE(waitFor([&](const LcdPanelFile &) { return display->editor()->getDigitCount() == 1; }));
    EXPECT_EQ(display->editor()->getValue(), 5);

    // Stopped, the queue keeps the key; run starts all four threads again.
    ASSERT_EQ(display->stop(), 0);
    key(DISP_INPUT_ENTER, DISP_INPUT_PRESSED);
    // Long enough to show that no thread takes the key, yet far below the 600 ms after which the
    // key would be dropped as too old.
    usleep(100 * 1000);
    EXPECT_EQ(display->enters, 2);
    ASSERT_EQ(display->run(), 0);
    ASSERT_TRUE(waitFor([&](const LcdPanelFile &) { return display->enters == 3; }));
    // A painted refresh shows that the painter came back too, not just the key thread.
    display->refreshUi(REFRESH_HOME, nullptr, 0);
    settle();
    EXPECT_EQ(row(14), padded("      HOME", 40));
}

TEST_F(DisplayPanel, MultiTapLetterIsCommittedAfterASecondAndTheCursorMoves)
{
    start(0, MENU_PAGE_NET_DEV_USERNAME);
    MenuInputEditor *editor = display->editor();
    // The entry position is set by hand: the field begins in column 20 of row 9 and takes at most
    // 8 characters.
    editor->setRow(9);
    editor->setColumn(20);
    editor->setMaxLength(8);
    DisplayInputNode n = {};
    n.type = DISP_INPUT_DIGIT_2;
    n.state = DISP_INPUT_PRESSED;
    ASSERT_EQ(display->forwardInputEventNode(&n), 0);
    ASSERT_TRUE(waitFor([&](const LcdPanelFile &) { return editor->isTextOpen(); }));
    // Read when the open letter is first seen, slightly after the key. The bound below is
    // therefore 800 ms and not the full second.
    long long typed = nowMs();
    // NUM_PAN_TIMER commits the open letter after ten ticks and draws the cursor behind it.
    ASSERT_TRUE(waitFor([&](const LcdPanelFile &) { return editor->getTextLength() == 1; }));
    EXPECT_GE(nowMs() - typed, 800);
    // The letter occupies column 20, so the cursor moves to column 21, which is index 20 of the
    // row string.
    ASSERT_TRUE(waitFor([](const LcdPanelFile &p) { return gridRow(p, 9)[20] == '-'; })) << row(9);
}

TEST_F(DisplayPanel, KeyOlderThan600MsIsDropped)
{
    start(0, MENU_PAGE_SETTINGS);
    // With the threads stopped, the first key ages in the queue instead of being handled at once.
    ASSERT_EQ(display->stop(), 0);
    DisplayInputNode n = {};
    n.type = DISP_INPUT_ENTER;
    n.state = DISP_INPUT_PRESSED;
    ASSERT_EQ(display->forwardInputEventNode(&n), 0);
    // The first key is then 700 ms old when the second is queued, past the limit, while the second
    // is still fresh when run() starts.
    usleep(700 * 1000);
    ASSERT_EQ(display->forwardInputEventNode(&n), 0);
    ASSERT_EQ(display->run(), 0);
    ASSERT_TRUE(waitFor([&](const LcdPanelFile &) { return display->enters == 1; }));
    // Waits a little longer, so that a second Enter would still be counted before the final check.
    usleep(100 * 1000);
    EXPECT_EQ(display->enters, 1) << "the stale key went, the fresh one acted";
}

// Under ASan a data block left behind by a dropped node fails the run as a leak.
TEST_F(DisplayPanel, FullQueuesDropTheOldestWithTheirData)
{
    start(0);
    // Stopping first lets all 40 requests pile up; a running painter would empty the queue
    // meanwhile.
    ASSERT_EQ(display->stop(), 0);
    for (int32_t i = 0; i < 40; i++) {
        // The value changes and goes out of scope before the painter runs, so the numbers can only
        // come out right if the data was copied when queued.
        ASSERT_EQ(display->refreshUi(REFRESH_CAM, &i, 4), 0);
    }
    ASSERT_EQ(display->run(), 0);
    // No marker behind a full queue: it would push out the oldest request itself.
    ASSERT_TRUE(waitFor([](const LcdPanelFile &p) { return gridRow(p, 14) == padded("      CAM 39", 40); }));
    std::vector<LcdPanelLogEntry> log = settle();
    // From 24 to 39 inclusive makes 16 values, so the first 24 requests were dropped.
    EXPECT_EQ(countDrawn(log, 14, 7, "CAM "), 16) << "the 16 newest, 24..39";
    ASSERT_GE(log.size(), 3u);
    // Two other requests come before the first text, so index 2 holds the oldest value that
    // survived.
    EXPECT_EQ(std::string(log[2].text).substr(0, 7), "CAM 24 ");
    // Prompts with data dropped from a full queue, and those the release still finds queued.
    ASSERT_EQ(display->stop(), 0);
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(display->setPromptMsg(REFRESH_CAM, PROMPT_SHOW_ALWAYS, &i, 4), 0);
        ASSERT_EQ(display->refreshUi(REFRESH_PRESET, &i, 4), 0);
    }
}

} // namespace
