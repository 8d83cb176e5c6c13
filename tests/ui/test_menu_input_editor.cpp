// The field editor on the sandbox's panel: number, IPv4 and multi-tap entry driven key by key (the
// multi-tap clock by calling tick directly), the checks, and the form fields storeField fills.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "common/Paths.h"
#include "store/DeviceInfo.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/ui/LcdPanelProbe.h"
#include "ui/LcdDriver.h"
#include "ui/MenuInputEditor.h"
#include "ui/MenuOption.h"

namespace {

// The column leaves 20 cells up to the right edge at 40, enough for the widest line read here,
// which is 17 cells.
const int ROW = 6;
const int COLUMN = 21;

// Keys go straight into the editor's methods without a menu or a key thread. Results are checked
// twice, through the getters and in the cells the editor drew on the panel through the LCD driver,
// so the driver has to be open before the first key.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SANDBOX();
        ASSERT_EQ(lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16), 0);
        // reset puts the maximum length back to 0, so a test that types numbers or text sets its
        // own with setMaxLength first.
        editor.reset();
        editor.setRow(ROW);
        editor.setColumn(COLUMN);
    }
    void TearDown() override { lcdClose(); }
    // What the line shows from the editor's column on.
    std::string shown(int width)
    {
        std::unique_ptr<LcdPanelFile> p = readPanel(LCD_DEVICE);
        EXPECT_NE(p, nullptr);
        // The grid row is a string counted from 0 while COLUMN counts from 1. The string also
        // keeps what was on the line before, so tests clear or redraw it where that matters.
        return p ? gridRow(*p, ROW).substr(COLUMN - 1, width) : "";
    }
    // Digits as the keys' codes: '0' is code 1.
    void numbers(const char *digits)
    {
        for (const char *d = digits; *d; d++) {
            editor.inputNumberDigit(*d - '0' + 1);
        }
    }
    // 'L' Left, 'R' Right, digits.
    void ipKeys(const char *keys)
    {
        for (const char *k = keys; *k; k++) {
            if (*k == 'L') {
                editor.deleteIpDigit();
            } else if (*k == 'R') {
                editor.nextIpPart();
            } else {
                editor.inputIpDigit(*k - '0' + 1);
            }
        }
    }
    // Text keys: a digit presses that key, '.' lets the second pass (ten ticks), 'L' is Left.
    void textKeys(const char *keys)
    {
        for (const char *k = keys; *k; k++) {
            if (*k == '.') {
                for (int i = 0; i < EDITOR_TEXT_TICKS; i++) {
                    editor.tick();
                }
            } else if (*k == 'L') {
                editor.deleteChar();
            } else {
                editor.inputTextKey(*k - '0' + 1);
            }
        }
    }
    MenuInputEditor editor;
};

TEST_F(Editor, Numbers)
{
    // The line shows the digits and then a '-' as cursor while there is room for another. At the
    // limit the cursor is gone: "7- " with one digit of three, but "123" with all three.
    struct Case {
        const char *label;
        int maxLength;
        const char *keys;
        int value;
        int digits;
        const char *line;
    } cases[] = {
        {"leading zeros collapse", 3, "007", 7, 1, "7- "},
        {"the digit limit", 3, "1234", 123, 3, "123"},
        {"zero alone", 3, "0", 0, 1, "0- "},
        {"zero after a digit counts", 3, "10", 10, 2, "10-"},
        {"five-digit port", 5, "65535", 65535, 5, "655"},
        {"one digit line", 1, "98", 9, 1, "9  "},
    };
    // Only three cells are read whatever the limit, which is why the port 65535 shows as "655". A
    // leading zero is replaced by the next digit, so "007" counts as one digit, while the zero in
    // "10" counts.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Wipes the digits of the case before, which could otherwise stand in the cells a shorter
        // number doesn't reach.
        lcdClearRow(ROW);
        editor.clearNumber();
        editor.setMaxLength(c.maxLength);
        numbers(c.keys);
        EXPECT_EQ(editor.getValue(), c.value);
        EXPECT_EQ(editor.getDigitCount(), c.digits);
        EXPECT_EQ(shown(3), c.line);
    }
}

TEST_F(Editor, NumberDeleteAndRangeChecks)
{
    editor.setMaxLength(3);
    // checkRange has three answers: 255 for no digit typed, 0 for a value in the range and -1 for
    // one outside.
    EXPECT_EQ(editor.checkRange(1, 256), 255) << "nothing typed";
    editor.deleteDigit(); // nothing to delete: refused quietly
    EXPECT_EQ(editor.getDigitCount(), 0);
    numbers("0");
    // A typed zero is a value, so it is judged against the range and not treated as an empty line.
    EXPECT_EQ(editor.checkRange(1, 256), -1);
    editor.clearNumber();
    numbers("256");
    // The upper bound belongs to the range: 256 passes with 256 as the limit and fails with 255.
    EXPECT_EQ(editor.checkRange(1, 256), 0);
    EXPECT_EQ(editor.checkRange(1, 255), -1);
    editor.deleteDigit();
    // Deleting takes the last digit off the value and the count alike, 256 to 25, and moves the
    // cursor back into the freed cell.
    EXPECT_EQ(editor.getValue(), 25);
    EXPECT_EQ(editor.getDigitCount(), 2);
    EXPECT_EQ(shown(3), "25-");
    editor.deleteDigit();
    EXPECT_EQ(shown(3), "2- ");

    // A line longer than an int holds stops taking digits instead of overflowing.
    editor.clearNumber();
    editor.setMaxLength(12);
    // Eleven nines are typed with a limit of 12, but only nine are taken: 999999999 still fits an
    // int, and a tenth nine would not.
    numbers("99999999999");
    EXPECT_EQ(editor.getValue(), 999999999);
    EXPECT_EQ(editor.getDigitCount(), 9);
}

TEST_F(Editor, Ipv4)
{
    // checkIpAddress gives 255 while an earlier group than the fourth is current, -1 when group 4
    // is current but empty or a group is above 255, and 0 when the address is complete. Only after
    // 0 is the joined address compared.
    struct Case {
        const char *label;
        const char *keys;
        int part;
        int digit;
        int check;
        const char *address; // after a check of 0
        const char *line;    // the 15 cells after the page's "  -.   .   .   "
    } cases[] = {
        {"three digits move on by themselves", "192", 2, 0, 255, "", "192.  -.   .   "},
        {"groups closed with Right", "10R0R0R1", 4, 1, 0, "10.0.0.1", " 10.  0.  0.  1"},
        {"group 4 current but empty", "1R2R3R", 4, 0, -1, "", "  1.  2.  3.  -"},
        {"300 refused", "300R1R1R1", 4, 1, -1, "", "300.  1.  1.  1"},
        {"leading zeros stored in decimal", "010R001R0R255", 4, 3, 0, "10.1.0.255", "010.001.  0.255"},
        {"no fourth digit in group 4", "1R1R1R1234", 4, 3, 0, "1.1.1.123", "  1.  1.  1.123"},
        {"Left back across groups", "19216LLL", 1, 2, 255, "", " 19.   .   .   "},
        {"Left on the empty group 3 continues in group 2", "192168L", 2, 2, 255, "", "192. 16.   .   "},
        {"and typing goes on there", "192168L9", 3, 0, 255, "", "192.169.  -.   "},
        {"Right on an empty group is refused", "R", 1, 0, 255, "", "  -.   .   .   "},
        {"Left on the empty first group", "L", 1, 0, 255, "", "  -.   .   .   "},
    };
    // A third digit moves on by itself, so in "300R1R1R1" the first R meets the empty group 2 and
    // is refused; the digits still land in groups 2, 3 and 4. "19216LLL" deletes 6 and 1, then
    // goes back to group 1 and takes its 2, leaving 19.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        editor.resetIpParts();
        // The template with the dots belongs to the page and not to the editor, so the test draws
        // it. Drawing it for every case also removes the digits of the one before.
        lcdDisplayString(ROW, COLUMN, "  -.   .   .   ");
        ipKeys(c.keys);
        EXPECT_EQ(editor.getIpPart(), c.part);
        EXPECT_EQ(editor.getIpDigit(), c.digit);
        EXPECT_EQ(static_cast<int>(strlen(editor.getIpPartText(c.part))), c.digit)
            << "the digit position is the digits in the group";
        EXPECT_EQ(editor.checkIpAddress(), c.check);
        if (c.check == 0) {
            EXPECT_STREQ(editor.getIpText(), c.address);
        }
        EXPECT_EQ(shown(15), c.line);
        // Three digits are the most a group may hold, whatever keys were pressed, so this is
        // checked for all four and not just for the current one.
        for (int g = 1; g <= 4; g++) {
            EXPECT_LE(strlen(editor.getIpPartText(g)), 3u);
        }
    }
}

TEST_F(Editor, Ipv4LeftFromAFullGroupNeverWritesPastThree)
{
    lcdDisplayString(ROW, COLUMN, "  -.   .   .   ");
    // 192 moves on, Left comes back into it and takes its 2; then 5, and group 2 starts.
    ipKeys("192L5");
    EXPECT_STREQ(editor.getIpPartText(1), "195");
    EXPECT_EQ(editor.getIpPart(), 2);
    ipKeys("1R1R1");
    // The check is also what joins the four groups into the text, so it has to succeed before
    // storeField copies the address.
    ASSERT_EQ(editor.checkIpAddress(), 0);
    EXPECT_STREQ(editor.getIpText(), "195.1.1.1");
    editor.storeField(EDIT_FIELD_STATIC_IP);
    // Storing doesn't use the address up: the same text goes into a second field unchanged.
    editor.storeField(EDIT_FIELD_HOST);
    EXPECT_STREQ(editor.getStaticIp(), "195.1.1.1");
    EXPECT_STREQ(editor.getHost(), "195.1.1.1");
    editor.resetIpParts();
    EXPECT_STREQ(editor.getIpText(), "195.1.1.1") << "the joined address stays";
    EXPECT_STREQ(editor.getIpPartText(1), "");
}

TEST_F(Editor, MultiTapKeyCycles)
{
    // getText includes the letter still being chosen, while getTextLength counts only committed
    // ones. So "23" has the text "23" but a length of 1, with the 3 still open.
    struct Case {
        const char *label;
        const char *keys;
        const char *text;
        int committed;
        bool open;
    } cases[] = {
        {"first press gives the digit", "2", "2", 0, true},
        {"twice gives a", "22", "a", 0, true},
        {"three times b", "222", "b", 0, true},
        {"key 1 twice gives a dot", "11", ".", 0, true},
        {"key 7 six times gives P", "777777", "P", 0, true},
        {"key 7 ten times gives 7 again", "7777777777", "7", 0, true},
        {"key 0 always 0", "000", "0", 0, true},
        {"another key commits", "23", "23", 1, true},
        {"a pause commits", "22.", "a", 1, false},
        {"after a pause the same key starts a new letter", "22.22", "aa", 1, true},
        {"Left with only an open letter", "2L", "", 0, false},
        {"Left takes the open letter, not the one before", "2233L", "a", 1, false},
        {"Left after a commit", "22.L", "", 0, false},
        {"Left on an empty line", "L", "", 0, false},
    };
    // Key 7 runs through 7 p q r s P Q R S, nine characters, so the sixth press gives P and the
    // tenth is back at 7. In "2233L" the first 3 commits the a and opens a letter, which Left then
    // takes away.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        editor.clearText();
        editor.setMaxLength(16);
        textKeys(c.keys);
        EXPECT_STREQ(editor.getText(), c.text);
        EXPECT_EQ(editor.getTextLength(), c.committed);
        EXPECT_EQ(editor.isTextOpen(), c.open);
    }
}

TEST_F(Editor, MultiTapClockAndCursor)
{
    editor.setMaxLength(16);
    textKeys("44");
    EXPECT_EQ(shown(2), "g ");
    // The loop runs the ticks before the last one, none of which may commit. The next tick commits
    // and returns 1, and the one after returns 0 because no letter is open any more.
    for (int i = 1; i < EDITOR_TEXT_TICKS; i++) {
        EXPECT_EQ(editor.tick(), 0) << "tick " << i;
    }
    EXPECT_EQ(editor.tick(), 1) << "one second after the last key";
    EXPECT_EQ(editor.tick(), 0);
    // The cursor after a committed letter is drawn by this separate call, which the test has to
    // make itself after the tick that returned 1.
    editor.drawTextCursor();
    EXPECT_EQ(shown(2), "g-");
    EXPECT_EQ(editor.getTextLength(), 1);

    // The 5 opens a letter in the second cell. Left drops it, puts the cursor back in that cell
    // and leaves the committed g alone.
    textKeys("5L");
    EXPECT_EQ(shown(3), "g- ");
}

TEST_F(Editor, MultiTapLimit)
{
    editor.setMaxLength(16);
    // Sixteen letters on alternating keys, each committed by the next key.
    for (int i = 0; i < 16; i++) {
        // Codes 3 and 4 are the keys 2 and 3. Changing keys on every press means each press
        // commits the letter before it, so after 16 presses 15 are committed and the last is open.
        editor.inputTextKey(i % 2 == 0 ? 3 : 4);
    }
    EXPECT_EQ(editor.getTextLength(), 15);
    EXPECT_TRUE(editor.isTextOpen());
    editor.inputTextKey(5); // commits the 16th; the line is full and the key is refused
    EXPECT_EQ(editor.getTextLength(), 16);
    EXPECT_FALSE(editor.isTextOpen());
    EXPECT_STREQ(editor.getText(), "2323232323232323");
    editor.inputTextKey(6);
    EXPECT_STREQ(editor.getText(), "2323232323232323") << "the 17th letter is refused";
    // The refused key opened nothing, so the clock has nothing to commit.
    EXPECT_EQ(editor.tick(), 0);

    // Committed by the clock instead: no cursor past the full line.
    editor.clearText();
    lcdClearRow(ROW);
    for (int i = 0; i < 16; i++) {
        editor.inputTextKey(i % 2 == 0 ? 3 : 4);
    }
    EXPECT_EQ(editor.getTextLength(), 15);
    int committed = 0;
    for (int i = 0; i < EDITOR_TEXT_TICKS; i++) {
        committed += editor.tick();
    }
    // Added up over a full second, exactly one tick may report a commit, even though the line
    // becomes full with it.
    EXPECT_EQ(committed, 1);
    editor.drawTextCursor();
    // Reads one cell more than the limit, where a cursor drawn past the full line would show.
    EXPECT_EQ(shown(17), "2323232323232323 ");

    // A maximum beyond the text buffer is clamped to it.
    editor.setMaxLength(1000);
    // One less than the buffer, which leaves room for the terminator.
    EXPECT_EQ(editor.getMaxLength(), EDITOR_TEXT_SIZE - 1);
}

TEST_F(Editor, CommitAndDropOpenLetterWaitWithoutTheLock)
{
    editor.setMaxLength(16);
    textKeys("22");
    std::atomic<bool> started{false}, done{false};
    // commitOpenLetter pauses before it returns. It runs in its own thread here so the test can
    // call tick during that pause and see whether it is held up.
    std::thread t([&] {
        started = true;
        editor.commitOpenLetter();
        done = true;
    });
    while (!started) {
        std::this_thread::yield();
    }
    // started is set just before the call, so this gives the thread time to get into the pause.
    // The test relies on the pause being clearly longer than these 30 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto t0 = std::chrono::steady_clock::now();
    // The tick must come back at once and report nothing, although a letter was open when the
    // thread started.
    EXPECT_EQ(editor.tick(), 0);
    long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 100) << "the tick did not wait for the pause";
    EXPECT_FALSE(done) << "the pause is still running";
    // Joined before the text is read, so the commit is finished, and before the flags captured by
    // reference go out of scope.
    t.join();
    EXPECT_EQ(editor.getTextLength(), 1);
    EXPECT_STREQ(editor.getText(), "a");

    // Back drops the open letter: it is neither counted nor kept in the text.
    textKeys("33");
    auto t1 = std::chrono::steady_clock::now();
    editor.dropOpenLetter();
    // Dropping pauses like committing does, here for at least 150 ms.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t1).count(), 150);
    EXPECT_EQ(editor.getTextLength(), 1);
    EXPECT_STREQ(editor.getText(), "a");
    // A key after Enter opens a new letter after the committed ones; nothing is skipped.
    textKeys("4");
    // Commits at once without any ticks, so the 5 typed next starts a letter of its own.
    editor.commitOpenLetter();
    textKeys("5");
    editor.commitOpenLetter();
    EXPECT_STREQ(editor.getText(), "a45");
    EXPECT_EQ(editor.getTextLength(), 3);
    editor.storeField(EDIT_FIELD_USERNAME);
    EXPECT_STREQ(editor.getUserName(), "a45");
}

TEST_F(Editor, StoreFieldOptions)
{
    struct Case {
        const char *label;
        EditorField field;
        int option;
        // A pointer to the getter that reads the field back, so one table can cover fields with
        // different getters.
        int (MenuInputEditor::*get)() const;
        int expected;
    } cases[] = {
        {"baud option 1 is not in the table", EDIT_FIELD_BAUDRATE, 1, &MenuInputEditor::getBaudrate, 9600},
        {"baud 1200", EDIT_FIELD_BAUDRATE, BAUD_OPTION_1200, &MenuInputEditor::getBaudrate, 1200},
        {"baud 115200", EDIT_FIELD_BAUDRATE, BAUD_OPTION_115200, &MenuInputEditor::getBaudrate, 115200},
        {"network VISCA over UDP", EDIT_FIELD_NETWORK_PROTOCOL, OPT_PROTO_VISCA_UDP, &MenuInputEditor::getNetworkProtocol,
         PROTOCOL_VISCA_UDP},
        {"network WebSocket", EDIT_FIELD_NETWORK_PROTOCOL, OPT_PROTO_VISCA_WEBSOCKET,
         &MenuInputEditor::getNetworkProtocol, PROTOCOL_VISCA_WEBSOCKET},
        {"network unknown is ONVIF", EDIT_FIELD_NETWORK_PROTOCOL, 99, &MenuInputEditor::getNetworkProtocol,
         PROTOCOL_ONVIF},
        {"analog Pelco-P", EDIT_FIELD_ANALOG_PROTOCOL, OPT_PROTO_PELCOP, &MenuInputEditor::getAnalogProtocol,
         PROTOCOL_PELCOP},
        {"analog unknown keeps the option", EDIT_FIELD_ANALOG_PROTOCOL, 42, &MenuInputEditor::getAnalogProtocol, 42},
        {"domain name", EDIT_FIELD_DOMAIN_TYPE, OPT_ADDR_DOMAIN, &MenuInputEditor::getDomainType,
         DOMAIN_TYPE_DOMAIN_NAME},
        {"domain unknown is IP", EDIT_FIELD_DOMAIN_TYPE, 7, &MenuInputEditor::getDomainType, DOMAIN_TYPE_IP},
        {"stored option", EDIT_FIELD_OPTION, OPT_TONE_OFF, &MenuInputEditor::getStoredOption, OPT_TONE_OFF},
    };
    // Options without an entry fall back differently per field: the baud rate to 9600, the network
    // protocol to ONVIF and the address type to IP, while the analog protocol keeps the option
    // number itself, 42 here.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // storeField translates the option set last, so setOption has to come first.
        editor.setOption(c.option);
        editor.storeField(c.field);
        EXPECT_EQ((editor.*c.get)(), c.expected);
    }

    editor.setMaxLength(5);
    numbers("8080");
    // The same typed number goes into three fields, which shows that storing neither clears nor
    // changes it.
    editor.storeField(EDIT_FIELD_PORT);
    editor.storeField(EDIT_FIELD_CAMERA_ID);
    editor.storeField(EDIT_FIELD_ADDRESS);
    EXPECT_EQ(editor.getPort(), 8080);
    EXPECT_EQ(editor.getCameraId(), 8080);
    EXPECT_EQ(editor.getAddress(), 8080);
    editor.storeField(static_cast<EditorField>(4)); // no such field: nothing
    editor.reset();
    EXPECT_EQ(editor.getPort(), 0);
    EXPECT_EQ(editor.getIpPart(), 1);
    EXPECT_EQ(editor.getMaxLength(), 0);
}

TEST_F(Editor, StoreFieldTours)
{
    editor.setMaxLength(4);
    numbers("3");
    editor.storeField(EDIT_FIELD_NET_TOUR_NUMBER);
    editor.storeField(EDIT_FIELD_ANALOG_TOUR_NUMBER);
    EXPECT_EQ(editor.getOnvifTour().tour, 3);
    EXPECT_EQ(editor.getPelcoTour().tour, 2) << "analog tours count from 0";

    // These two numbers say which point of each tour storeField fills. Storing does not advance
    // them, so all the stores below land in point 1.
    editor.setOnvifTourSpotNum(1);
    editor.setPelcoTourCount(1);
    editor.clearNumber();
    numbers("12");
    editor.storeField(EDIT_FIELD_NET_TOUR_PRESET);
    editor.storeField(EDIT_FIELD_NET_TOUR_STAY);
    editor.storeField(EDIT_FIELD_ANALOG_TOUR_PRESET);
    editor.storeField(EDIT_FIELD_ANALOG_TOUR_STAY);
    editor.storeField(EDIT_FIELD_ANALOG_TOUR_SPEED);
    EXPECT_STREQ(editor.getOnvifTour().spots[1].presetToken, "12");
    // The network tour keeps its stay time in milliseconds, so 12 becomes 12000, while the analog
    // tour keeps the number as typed.
    EXPECT_EQ(editor.getOnvifTour().spots[1].stayTime, 12000);
    EXPECT_EQ(editor.getPelcoTour().points[1].preset, 12);
    EXPECT_EQ(editor.getPelcoTour().points[1].stayTime, 12);
    EXPECT_EQ(editor.getPelcoTour().points[1].speed, 12);
    // The point before the current one must stay untouched.
    EXPECT_STREQ(editor.getOnvifTour().spots[0].presetToken, "");

    struct Speed {
        int percent;
        float base;
        float expected;
    } speeds[] = {{50, 2.0f, 1.0f}, {1, 1.0f, 0.01f}, {99, 0.5f, 0.495f}, {100, 1.0f, 1.0f}, {50, 0.0f, 1.0f},
                  {50, -0.0005f, 1.0f}};
    // The speed is the percentage of the base: 50 percent of 2.0 is 1.0, and 99 percent of 0.5 is
    // 0.495. With a base of 0 or slightly below, 50 percent must give 1.0 and not a speed of zero.
    for (const Speed &s : speeds) {
        SCOPED_TRACE(s.percent);
        editor.clearNumber();
        numbers(std::to_string(s.percent).c_str());
        // The base must be set before the store, which works out the speed. The result still goes
        // into point 1, since the spot number has not changed.
        editor.setTourSpeedBase(s.base);
        editor.storeField(EDIT_FIELD_NET_TOUR_SPEED);
        EXPECT_NEAR(editor.getOnvifTour().spots[1].speed, s.expected, 1e-5);
    }

    // A full tour takes no more points: nothing lands past its arrays.
    editor.setOnvifTourSpotNum(ONVIF_TOUR_MAX_SPOTS);
    editor.setPelcoTourCount(PELCO_TOUR_MAX_POINTS);
    // Copies by value, taken after the counts were set to the maximum, so any byte changed by the
    // stores below shows in the comparison.
    OnvifPresetTour onvifBefore = editor.getOnvifTour();
    PelcoTour pelcoBefore = editor.getPelcoTour();
    for (EditorField f : {EDIT_FIELD_NET_TOUR_PRESET, EDIT_FIELD_NET_TOUR_STAY, EDIT_FIELD_NET_TOUR_SPEED,
                          EDIT_FIELD_ANALOG_TOUR_PRESET, EDIT_FIELD_ANALOG_TOUR_STAY, EDIT_FIELD_ANALOG_TOUR_SPEED}) {
        editor.storeField(f);
    }
    EXPECT_EQ(memcmp(&onvifBefore, &editor.getOnvifTour(), sizeof(onvifBefore)), 0);
    EXPECT_EQ(memcmp(&pelcoBefore, &editor.getPelcoTour(), sizeof(pelcoBefore)), 0);
    // A negative spot number must be refused like one that is too high. Only the spots are
    // compared, because the number was changed after the copy was taken.
    editor.setOnvifTourSpotNum(-1);
    editor.storeField(EDIT_FIELD_NET_TOUR_PRESET);
    EXPECT_EQ(memcmp(&onvifBefore.spots, &editor.getOnvifTour().spots, sizeof(onvifBefore.spots)), 0);
}

} // namespace
