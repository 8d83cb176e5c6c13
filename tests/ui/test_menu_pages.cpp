// The settings menu and its pages on the sandbox's panel, keys dispatched as DISP_INPUT_EV dispatches
// them, the controller played by the scripted display-event server: what each page shows, what it
// asks for, and that a refused or unanswered request never reports success or restarts the unit.
// This file is compiled with GB2312 as its execution character set: its Chinese literals are the
// panel's bytes.
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "common/CtrlParam.h"
#include "common/DispEvMsg.h"
#include "common/Paths.h"
#include "status/SysStatus.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/ui/LcdPanelProbe.h"
#include "tests/ui/ScriptedDispEvServer.h"
#include "ui/Display320240VideoConf.h"
#include "ui/LcdDriver.h"
#include "ui/MenuInputEditor.h"

namespace {

// The display under test, with its key handling opened to the tests and its restart request only
// counted, so a restart can be checked without one happening.
class MenuDisplay : public Display320240VideoConf {
public:
    MenuDisplay(SysStatus *status, int language) : Display320240VideoConf(status, language) {}
    // Each call adds one and does nothing else. SetUp builds a new display, so the count starts at
    // 0 in every test of the fixture.
    void requestRestart() override { restarts++; }
    // One pressed key, and the direction memory DISP_INPUT_EV keeps after it.
    void key(int type)
    {
        // The node is zeroed first, so the fields a key press does not set reach the dispatcher as
        // 0 and not as stack contents.
        DisplayInputNode node;
        memset(&node, 0, sizeof(node));
        node.type = type;
        node.state = DISP_INPUT_PRESSED;
        // A direction is remembered only when the dispatcher returned 0. Types outside the range
        // from Up to Center, such as a digit or Enter, leave the memory as it was.
        if (dispatchDisplayInput(&node) == 0 && type >= DISP_INPUT_UP && type <= DISP_INPUT_CENTER) {
            mLastDirection = type;
        }
    }
    std::atomic<int> restarts{0};
};

// An answer that arrives but refuses the request. The two other ways to get no success, a closed
// connection and silence, are set through the reply's mode instead.
ScriptedReply failedReply()
{
    ScriptedReply reply;
    reply.failed = 1;
    reply.result = DISP_EV_RESULT_FAIL;
    return reply;
}

// Each test starts with a running scripted server and an English settings menu just drawn. Keys go
// in through the display, and results are read back from the panel, from the status object and
// from the server's recorded requests.
class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SANDBOX();
        // A failed assertion here ends SetUp with display still null. The test body is then
        // skipped but TearDown runs, and resetting a null pointer does nothing.
        ASSERT_EQ(lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16), 0);
        ASSERT_TRUE(server.start(PATH_DISP_EV_SOCK));
        // With net type 0 row 6 starts on DHCP. The address tests depend on it: Enter alone opens
        // the DHCP question, and one Left first selects the static address.
        status.setNetType(0);
        display.reset(new MenuDisplay(&status, 0));
        display->showSettingsMenu();
    }
    void TearDown() override
    {
        // The display goes while the server is still up, and before status, to which it was given
        // a pointer.
        display.reset();
        server.stop();
    }

    // Text of one panel row, read from the device again at each call, so it shows what is on the
    // panel now. An unreadable panel records a failure and gives an empty string.
    std::string row(int r)
    {
        std::unique_ptr<LcdPanelFile> p = readPanel(LCD_DEVICE);
        EXPECT_NE(p, nullptr);
        return p ? gridRow(*p, r) : std::string();
    }
    // Columns count from 1, while the find() results in the tests count from 0: at(5, 31, 7) takes
    // offsets 30 to 36. A column beyond the end of the row makes substr throw.
    std::string at(int r, int column, size_t len) { return row(r).substr(static_cast<size_t>(column - 1), len); }
    // Marks the panel's request log; drawn() then tells whether a text was drawn since.
    void mark()
    {
        std::unique_ptr<LcdPanelFile> p = readPanel(LCD_DEVICE);
        ASSERT_NE(p, nullptr);
        logMark = p->requestCount;
    }
    // The whole logged text must be equal, not just contain the words. "Completed setup" therefore
    // does not match "Completed setup.Restarting", and the tests can tell the two messages apart.
    bool drawn(const std::string &text)
    {
        std::unique_ptr<LcdPanelFile> p = readPanel(LCD_DEVICE);
        if (p == nullptr) {
            return false;
        }
        for (const LcdPanelLogEntry &e : requestsAfter(*p, logMark)) {
            if (text == e.text) {
                return true;
            }
        }
        return false;
    }
    // A full deflection and return. Without the Center key the next move in the same direction
    // would count as the stick still being held and be ignored.
    void move(int direction)
    {
        display->key(direction);
        display->key(DISP_INPUT_CENTER);
    }
    // From the top of the menu down to a row.
    void toRow(int target)
    {
        // Down wraps from row 14 to row 3, so a row above the cursor is reached too. A target
        // outside 3 to 14 would never be met and the loop would not end.
        while (status.getMenuItem() != target) {
            move(DISP_INPUT_DOWN);
        }
    }
    // Types an address or number: 'R' moves right to close a group early, and any other character
    // must be a digit, since its distance from '0' picks the key.
    void digits(const char *text)
    {
        for (const char *d = text; *d; d++) {
            if (*d == 'R') {
                move(DISP_INPUT_RIGHT);
            } else {
                display->key(DISP_INPUT_DIGIT_0 + (*d - '0'));
            }
        }
    }
    // Requests of one type in the order the server lists them, counted from the start of the test.
    // mark() does not reset them, so later checks expect running totals.
    std::vector<RecordedRequest> requestsOf(int32_t type)
    {
        std::vector<RecordedRequest> out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.type == type) {
                out.push_back(r);
            }
        }
        return out;
    }

    // Declared before display, so it is destroyed after it.
    SysStatus status;
    ScriptedDispEvServer server;
    std::unique_ptr<MenuDisplay> display;
    uint32_t logMark = 0;
};

TEST_F(Menus, SettingsMenuShowsItemsAndTheCurrentValues)
{
    status.setNetType(1);
    status.setSound(1);
    status.setViscaResponse(true);
    status.setInvertTilt(false);
    status.setInvertPan(true);
    status.setJoystickbuttom(false);
    // The menu is drawn again because SetUp drew it before these values were set.
    display->showSettingsMenu();
    EXPECT_EQ(status.getPage(), MENU_PAGE_SETTINGS);
    EXPECT_EQ(row(2).find("Keyboard Settings"), 10u);
    EXPECT_EQ(at(3, 1, 28), "      > 1.Add Network Device");
    // Item n stands on panel row n + 2: item 1 on row 3, item 8 on row 10, item 12 on row 14.
    // getMenuItem() gives the panel row, hence 3 for the first item.
    EXPECT_EQ(at(10, 1, 21), "        8.System Info");
    EXPECT_EQ(at(14, 1, 30), "        12.Joystick Button  : ");
    EXPECT_EQ(status.getMenuItem(), 3);
    // Values start at column 31 in English. The trailing blanks are part of the check: "Enable "
    // fills the seven cells of "Disable", so no letter of the longer word may remain. A sound
    // setting of 1 is shown as "Off".
    struct Value {
        int row;
        const char *text;
    } values[] = {{5, "Inquire"}, {6, "Static"}, {7, "EN  "},     {8, "Off"},
                  {11, "Enable "}, {12, "Disable"}, {13, "Enable "}, {14, "Disable"}};
    for (const Value &v : values) {
        EXPECT_EQ(at(v.row, 31, strlen(v.text)), v.text) << v.row;
    }
}

TEST_F(Menus, CursorWrapsAndOneDeflectionMovesItOnce)
{
    display->key(DISP_INPUT_UP);
    EXPECT_EQ(status.getMenuItem(), 14);
    display->key(DISP_INPUT_UP); // still deflected: no second move
    EXPECT_EQ(status.getMenuItem(), 14);
    // The cursor mark sits in column 7. The old row is checked as well, since a move must erase
    // the mark it leaves behind.
    EXPECT_EQ(at(14, 7, 1), ">");
    EXPECT_EQ(at(3, 7, 1), " ");
    display->key(DISP_INPUT_CENTER);
    display->key(DISP_INPUT_DOWN);
    EXPECT_EQ(status.getMenuItem(), 3);
    display->key(DISP_INPUT_CENTER);
    // Eleven moves from row 3 reach row 14, and the one after the loop wraps to the top.
    for (int expected = 4; expected <= 14; expected++) {
        move(DISP_INPUT_DOWN);
        EXPECT_EQ(status.getMenuItem(), expected);
    }
    move(DISP_INPUT_DOWN);
    EXPECT_EQ(status.getMenuItem(), 3);
    // Digits do nothing on the menu.
    display->key(DISP_INPUT_DIGIT_5);
    EXPECT_EQ(status.getPage(), MENU_PAGE_SETTINGS);
    EXPECT_TRUE(server.requests().empty());
}

// Each on/off row: Left flips the value shown, Enter sends the request of the value shown, and only
// a successful answer is confirmed.
TEST_F(Menus, OnOffRowsSendTheValueShownAndConfirmOnlyASuccess)
{
    // One switch: its panel row, the text expected after one flip, and the request Enter must then
    // send.
    struct Row {
        int row;
        const char *flipped;
        int32_t type;
    } rows[] = {
        {8, "Off", DISP_EV_SOUND_OFF},                      // tone on at start
        {11, "Enable ", DISP_EV_VISCA_RESPONSE_ON},         // the switches off at start
        {12, "Enable ", DISP_EV_INVERT_TILT_ON},
        {13, "Enable ", DISP_EV_INVERT_PAN_ON},
        {14, "Enable ", DISP_EV_JOYSTICK_BUTTON_ON},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.row);
        // Each pass opens the menu again, which puts the cursor back on row 3 and drops the value
        // flipped on the row before.
        display->showSettingsMenu();
        toRow(r.row);
        move(DISP_INPUT_LEFT);
        EXPECT_EQ(at(r.row, 31, strlen(r.flipped)), r.flipped);
        mark();
        display->key(DISP_INPUT_ENTER);
        // No reply has been scripted for this type yet, and the server then answers with success.
        // The assertion also protects the [0] below from an empty list.
        ASSERT_EQ(requestsOf(r.type).size(), 1u);
        EXPECT_EQ(requestsOf(r.type)[0].payload, "");
        EXPECT_TRUE(drawn("Completed setup"));
        EXPECT_FALSE(drawn("Failed"));

        // The failure is scripted for this type only, and no type occurs twice in the table, so
        // the next row still starts with a success.
        server.script(r.type, failedReply());
        mark();
        display->key(DISP_INPUT_ENTER);
        EXPECT_EQ(requestsOf(r.type).size(), 2u);
        EXPECT_TRUE(drawn("Failed"));
        EXPECT_FALSE(drawn("Completed setup"));
        EXPECT_EQ(status.getPage(), MENU_PAGE_SETTINGS);
    }
    // Leaving a flipped row and coming back shows the setting again, the last row too.
    display->showSettingsMenu();
    // Row 14 shows "Disable" again although its request succeeded in the loop. The display does
    // not store the new setting in status itself.
    toRow(14);
    move(DISP_INPUT_RIGHT);
    EXPECT_EQ(at(14, 31, 7), "Enable ");
    // Down from row 14 wraps to row 3 and Up wraps back, so the last row is left and entered
    // through the wrap.
    move(DISP_INPUT_DOWN);
    move(DISP_INPUT_UP);
    EXPECT_EQ(at(14, 31, 7), "Disable");
}

TEST_F(Menus, LanguageSwitchesToChineseAndBackOnlyWhenTheControllerTookIt)
{
    toRow(7);
    move(DISP_INPUT_LEFT);
    // Each Chinese character takes two bytes and two cells in GB2312, so this word is as wide as
    // "EN  ".
    EXPECT_EQ(at(7, 31, 4), "中文");
    server.script(DISP_EV_SET_LANGUAGE, failedReply());
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Failed"));
    EXPECT_EQ(gDisplayLanguage, 0);
    EXPECT_EQ(row(2).find("Keyboard Settings"), 10u);

    // A default reply replaces the failing one, so the same request now succeeds. The row still
    // shows the Chinese choice, and Enter can simply be pressed again.
    server.script(DISP_EV_SET_LANGUAGE, ScriptedReply());
    display->key(DISP_INPUT_ENTER);
    std::vector<RecordedRequest> sent = requestsOf(DISP_EV_SET_LANGUAGE);
    // The refused request counts too, which is why the accepted one is sent[1].
    ASSERT_EQ(sent.size(), 2u);
    int32_t chinese = 1;
    // The payload is the four raw bytes of an int32 in the machine's own byte order, 1 for Chinese
    // and 0 for English.
    EXPECT_EQ(sent[1].payload, std::string(reinterpret_cast<const char *>(&chinese), 4));
    EXPECT_EQ(gDisplayLanguage, 1);
    EXPECT_EQ(row(2).find("键盘设置"), 15u);
    EXPECT_EQ(at(7, 1, 29), "           5.本机语言      : ");
    // The Chinese menu puts its values at column 30, one to the left of the English ones.
    EXPECT_EQ(at(7, 30, 4), "中文");
    EXPECT_EQ(status.getMenuItem(), 3);

    // The switch of language put the cursor back on row 3, so the row has to be reached again.
    toRow(7);
    move(DISP_INPUT_RIGHT);
    EXPECT_EQ(at(7, 30, 4), "EN  ");
    display->key(DISP_INPUT_ENTER);
    sent = requestsOf(DISP_EV_SET_LANGUAGE);
    ASSERT_EQ(sent.size(), 3u);
    int32_t english = 0;
    EXPECT_EQ(sent[2].payload, std::string(reinterpret_cast<const char *>(&english), 4));
    EXPECT_EQ(gDisplayLanguage, 0);
    EXPECT_EQ(row(2).find("Keyboard Settings"), 10u);
}

TEST_F(Menus, DhcpRestartsOnlyAfterASuccessfulAnswer)
{
    toRow(6);
    display->key(DISP_INPUT_ENTER);
    EXPECT_EQ(status.getPage(), MENU_PAGE_CONFIRM_DHCP);
    EXPECT_NE(row(15).find("DHCP?This will restart!"), std::string::npos);
    display->key(DISP_INPUT_BACK);
    EXPECT_EQ(status.getPage(), MENU_PAGE_SETTINGS);
    // Back must also erase the question, leaving all 40 cells of the row blank.
    EXPECT_EQ(row(15), std::string(40, ' '));

    // Enter opens the question again without toRow(), because Back left the cursor on row 6.
    display->key(DISP_INPUT_ENTER);
    ScriptedReply silent;
    silent.mode = ScriptedReply::SILENT;
    ScriptedReply closed;
    closed.mode = ScriptedReply::CLOSE;
    // The three ways a request can go wrong: refused, connection closed, no answer. The page stays
    // on the question after each, so the next Enter sends the request again.
    for (const ScriptedReply &refusal : {failedReply(), closed, silent}) {
        server.script(DISP_EV_SET_DHCP, refusal);
        mark();
        display->key(DISP_INPUT_ENTER);
        EXPECT_TRUE(drawn("Failed"));
        EXPECT_FALSE(drawn("Completed setup.Restarting"));
        EXPECT_EQ(display->restarts, 0);
        EXPECT_EQ(status.getPage(), MENU_PAGE_CONFIRM_DHCP);
        EXPECT_NE(row(15).find("DHCP?This will restart!"), std::string::npos);
    }
    server.script(DISP_EV_SET_DHCP, ScriptedReply());
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Completed setup.Restarting"));
    EXPECT_EQ(display->restarts, 1);
    // Three requests that failed and one that succeeded.
    EXPECT_EQ(requestsOf(DISP_EV_SET_DHCP).size(), 4u);
}

TEST_F(Menus, StaticAddressIsCheckedSentAndRestartsAfterSuccess)
{
    toRow(6);
    move(DISP_INPUT_LEFT);
    display->key(DISP_INPUT_ENTER);
    EXPECT_EQ(status.getPage(), MENU_PAGE_STATIC_IP);
    EXPECT_EQ(row(5).find("Static"), 16u);
    // The empty address template is 15 cells wide from column 20, with the input mark in the last
    // cell of the first group.
    EXPECT_EQ(at(7, 1, 34), "      > IP       :   -.   .   .   ");
    EXPECT_EQ(at(9, 1, 19), "        Mask     : ");

    digits("192168"); // groups 1 and 2 close by themselves after three digits
    digits("5");
    display->key(DISP_INPUT_ENTER); // three groups: incomplete, nothing happens
    EXPECT_EQ(status.getPage(), MENU_PAGE_STATIC_IP);
    // Right closes the third group after its single digit, so 20 goes to the fourth. Short groups
    // are shown aligned to the right, as the next check of the line expects.
    digits("R20");
    display->key(DISP_INPUT_ENTER);
    EXPECT_EQ(status.getPage(), MENU_PAGE_STATIC_MASK);
    EXPECT_EQ(at(7, 20, 15), "192.168.  5. 20");

    // Back on the empty mask line returns to the IP line with a fresh template.
    display->key(DISP_INPUT_BACK);
    EXPECT_EQ(status.getPage(), MENU_PAGE_STATIC_IP);
    EXPECT_EQ(at(7, 20, 15), "  -.   .   .   ");
    // The third group is full here, and the Right after it does no harm: 20 still lands in the
    // fourth group.
    digits("192168005R20");
    display->key(DISP_INPUT_ENTER);
    ASSERT_EQ(status.getPage(), MENU_PAGE_STATIC_MASK);

    digits("255000255000");
    display->key(DISP_INPUT_ENTER);
    ASSERT_EQ(status.getPage(), MENU_PAGE_STATIC_GATEWAY);
    digits("192168005R1");
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Mask is illegal"));
    EXPECT_EQ(status.getPage(), MENU_PAGE_STATIC_GATEWAY);
    EXPECT_TRUE(requestsOf(DISP_EV_SET_STATIC_IP).empty());

    // Back twice (the typed gateway, then the empty line) to the mask, typed anew.
    display->key(DISP_INPUT_BACK);
    display->key(DISP_INPUT_BACK);
    ASSERT_EQ(status.getPage(), MENU_PAGE_STATIC_MASK);
    digits("2560R0R0");
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Input is illegal"));
    ASSERT_EQ(status.getPage(), MENU_PAGE_STATIC_MASK);
    display->key(DISP_INPUT_BACK); // typed: the line starts again
    digits("255255255000");
    display->key(DISP_INPUT_ENTER);
    ASSERT_EQ(status.getPage(), MENU_PAGE_STATIC_GATEWAY);
    digits("192168005R1");

    server.script(DISP_EV_SET_STATIC_IP, failedReply());
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Failed"));
    EXPECT_EQ(display->restarts, 0);
    EXPECT_EQ(status.getPage(), MENU_PAGE_STATIC_GATEWAY);
    // A refused request leaves the typed gateway in place, so the next Enter sends all three
    // addresses again without retyping.
    EXPECT_EQ(at(11, 20, 15), "192.168.005.  1");

    server.script(DISP_EV_SET_STATIC_IP, ScriptedReply());
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Completed setup.Restarting"));
    EXPECT_EQ(display->restarts, 1);
    std::vector<RecordedRequest> sent = requestsOf(DISP_EV_SET_STATIC_IP);
    ASSERT_EQ(sent.size(), 2u);
    // The payload is 80 bytes with the address at 0, the mask at 16 and the gateway at 32, each
    // padded with zeros, and zeros from there to the end. Leading zeros are dropped: 005 on the
    // panel is sent as 5.
    std::string expected(80, '\0');
    expected.replace(0, 12, "192.168.5.20");
    expected.replace(16, 13, "255.255.255.0");
    expected.replace(32, 11, "192.168.5.1");
    EXPECT_EQ(sent[1].payload, expected);
}

TEST_F(Menus, IllegalGroupOnTheIpLine)
{
    toRow(6);
    move(DISP_INPUT_LEFT);
    display->key(DISP_INPUT_ENTER);
    digits("256R1R1R1");
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Input is illegal"));
    EXPECT_EQ(status.getPage(), MENU_PAGE_STATIC_IP);
    // Back with something typed starts the line again; on the empty line it leaves for the menu.
    display->key(DISP_INPUT_BACK);
    EXPECT_EQ(status.getPage(), MENU_PAGE_STATIC_IP);
    display->key(DISP_INPUT_BACK);
    EXPECT_EQ(status.getPage(), MENU_PAGE_SETTINGS);
}

TEST_F(Menus, RestoreFactoryIsLeftToTheControllerAndAFailureSaysSo)
{
    toRow(9);
    display->key(DISP_INPUT_ENTER);
    EXPECT_EQ(status.getPage(), MENU_PAGE_CONFIRM_RESTORE);
    EXPECT_NE(row(15).find("Restore factory?"), std::string::npos);
    server.script(DISP_EV_FACTORY_RESET, failedReply());
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Failed"));
    EXPECT_FALSE(drawn("Completed setup.Restarting"));
    // Staying on the question lets the next Enter try again, which makes the two requests counted
    // below.
    EXPECT_EQ(status.getPage(), MENU_PAGE_CONFIRM_RESTORE);
    server.script(DISP_EV_FACTORY_RESET, ScriptedReply());
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Completed setup.Restarting"));
    EXPECT_EQ(requestsOf(DISP_EV_FACTORY_RESET).size(), 2u);
    // The controller restarts the unit after its answer: the display does not.
    EXPECT_EQ(display->restarts, 0);
}

TEST_F(Menus, SystemInfoShowsTheVersionsAndBackReturnsToTheTop)
{
    SysVersion version;
    // Zeroing first leaves the fields not filled here as empty strings.
    memset(&version, 0, sizeof(version));
    strcpy(version.version, "V1.2.3");
    strcpy(version.hardwareVersion, "H4");
    strcpy(version.webVersion, "W5");
    status.setSysVersion(&version);
    NetworkInfo net;
    memset(&net, 0, sizeof(net));
    strcpy(net.mask, "255.255.255.0");
    strcpy(net.gateway, "192.168.1.1");
    strcpy(net.mac, "00:11:22:33:44:55");
    status.setNetInfo(&net);
    toRow(10);
    display->key(DISP_INPUT_ENTER);
    EXPECT_EQ(status.getPage(), MENU_PAGE_SYSTEM_INFO);
    EXPECT_EQ(row(3).find("System Info"), 13u);
    // The display adds a "C" after the software version: V1.2.3 is shown as V1.2.3C. The other
    // values appear just as they were set.
    EXPECT_EQ(at(5, 1, 29), "    Software Version :V1.2.3C");
    EXPECT_EQ(at(7, 1, 24), "    Hardware Version :H4");
    EXPECT_EQ(at(9, 1, 24), "    Web Version      :W5");
    EXPECT_EQ(at(11, 1, 35), "    Sub Netmask      :255.255.255.0");
    EXPECT_EQ(at(13, 1, 33), "    Gateway          :192.168.1.1");
    EXPECT_EQ(at(15, 1, 39), "    Mac:             :00:11:22:33:44:55");
    display->key(DISP_INPUT_ENTER); // nothing on this page
    EXPECT_EQ(status.getPage(), MENU_PAGE_SYSTEM_INFO);
    display->key(DISP_INPUT_BACK);
    EXPECT_EQ(status.getPage(), MENU_PAGE_SETTINGS);
    EXPECT_EQ(status.getMenuItem(), 3);
}

TEST_F(Menus, DeviceListRowReloadsAndOpensTheChosenList)
{
    toRow(5);
    display->key(DISP_INPUT_ENTER);
    // Enter on this row both asks the controller to reload the list and opens the page for the
    // value shown, here "Inquire".
    EXPECT_EQ(requestsOf(DISP_EV_RELOAD_DEVICE_LIST).size(), 1u);
    EXPECT_EQ(status.getPage(), MENU_PAGE_DEVICE_LIST_INQUIRE);
    display->key(DISP_INPUT_BACK);
    EXPECT_EQ(status.getPage(), MENU_PAGE_SETTINGS);
    toRow(5);
    move(DISP_INPUT_LEFT);
    EXPECT_EQ(at(5, 31, 7), "Delete ");
    display->key(DISP_INPUT_ENTER);
    EXPECT_EQ(status.getPage(), MENU_PAGE_DEVICE_LIST_DELETE);
}

TEST_F(Menus, BackFromTheMenuAsksForTheControlPage)
{
    // Leaving the menu goes through the controller: one reconnect request is sent.
    display->key(DISP_INPUT_BACK);
    EXPECT_EQ(requestsOf(DISP_EV_RECONNECT).size(), 1u);
}

TEST_F(Menus, CameraNumberLine)
{
    display->paintRefresh(REFRESH_CAM_ID, nullptr, 0);
    ASSERT_EQ(status.getPage(), MENU_PAGE_CAM_ID);
    // One value below the accepted range and one above it. Both must be refused by the display
    // without a request.
    for (const char *illegal : {"0", "257"}) {
        digits(illegal);
        mark();
        display->key(DISP_INPUT_ENTER);
        EXPECT_TRUE(drawn("Input is illegal")) << illegal;
        // Each Left removes one typed digit, so "257" needs three. Digits left over would stand in
        // front of the "12" typed later.
        for (size_t i = 0; i < strlen(illegal); i++) {
            move(DISP_INPUT_LEFT);
        }
    }
    display->key(DISP_INPUT_ENTER); // nothing typed
    // Covers the two illegal numbers and the empty line together: none of them reached the server.
    EXPECT_TRUE(server.requests().empty());
    digits("12");
    server.script(DISP_EV_CONNECT_CHANNEL, failedReply());
    mark();
    display->key(DISP_INPUT_ENTER);
    EXPECT_TRUE(drawn("Failed"));
    std::vector<RecordedRequest> sent = requestsOf(DISP_EV_CONNECT_CHANNEL);
    ASSERT_EQ(sent.size(), 1u);
    int32_t twelve = 12;
    EXPECT_EQ(sent[0].payload, std::string(reinterpret_cast<const char *>(&twelve), 4));
    // After the refusal one Back is enough to leave, although a number was typed. The address
    // lines use a first Back to clear the input.
    display->key(DISP_INPUT_BACK);
    EXPECT_EQ(requestsOf(DISP_EV_RECONNECT).size(), 1u);
}

TEST_F(Menus, PresetLinesSendTheirRequestAndReturnToTheControlPage)
{
    // One input line: the refresh code that opens it, the digits typed, and the request type and
    // preset number expected from them.
    struct Line {
        int code;
        const char *typed;
        int32_t type;
        int32_t preset;
    } lines[] = {
        {REFRESH_SET_PRESET, "12", DISP_EV_SET_PRESET, 12},
        {REFRESH_GOTO_PRESET, "0", DISP_EV_CALL_PRESET, 0},
        {REFRESH_GOTO_PRESET, "9999", DISP_EV_CALL_PRESET, 999}, // the fourth digit does not fit
        {REFRESH_DELETE_PRESET, "7", DISP_EV_CLEAR_PRESET, 7},
    };
    for (const Line &line : lines) {
        SCOPED_TRACE(line.typed);
        // The call request occurs twice in the table, so the count is compared with the one before
        // this line and not with 1.
        size_t before = requestsOf(line.type).size();
        display->paintRefresh(line.code, nullptr, 0);
        digits(line.typed);
        display->key(DISP_INPUT_ENTER);
        EXPECT_EQ(status.getPage(), MENU_PAGE_CONTROL);
        // The row must be blank again once the request is sent.
        EXPECT_EQ(row(13), std::string(40, ' '));
        std::vector<RecordedRequest> sent = requestsOf(line.type);
        ASSERT_EQ(sent.size(), before + 1);
        CtrlParam expected;
        // The payload is compared byte by byte over the whole struct, so every byte outside preset
        // must be zero in the request as well.
        memset(static_cast<void *>(&expected), 0, sizeof(expected));
        expected.preset = line.preset;
        EXPECT_EQ(sent.back().payload, std::string(reinterpret_cast<const char *>(&expected), sizeof(expected)));
    }
}

TEST(ContiguousMask, OneRunOfOnesFromTheTop)
{
    struct Case {
        const char *mask;
        int expected;
    } cases[] = {
        {"255.255.255.0", 1}, {"0.0.0.0", 1},     {"255.255.255.255", 1}, {"255.255.128.0", 1},
        {"128.0.0.0", 1},     {"255.0.255.0", 0}, {"255.255.0.255", 0},   {"0.255.255.255", 0},
        {"255.255.255.254", 1}, {"1.2.3", 0},     {"", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isContiguousMask(c.mask), c.expected) << c.mask;
    }
    // A null pointer is answered with 0, like a malformed mask.
    EXPECT_EQ(isContiguousMask(nullptr), 0);
}

} // namespace
