// custom_button.xml on real copies of the shipped file: the value checks, the hex text of commands,
// whole-button reads and saves, and what a refused save leaves behind.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "store/CustomButtonXml.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {

// Checks custom_button.xml reads and saves, together with the value checks and hex conversions
// used for its fields. SetUp writes the shipped file into the fixture's directory, and tests
// either save a record built by tcpButton or write a text edited from shipped. Results are then
// read back through getCustomButtonAt or compared with the file's bytes. The shipped text is not
// changed and is the reference for refused saves. The checks and conversions need no file, so
// their tests do without the fixture.
class CustomButtonFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        shipped = readFile(factoryFile("param/config/custom_button.xml"));
        ASSERT_FALSE(shipped.empty());
        path = dir.file("custom_button.xml");
        ASSERT_TRUE(writeFile(path, shipped));
    }
    // A valid "tcp" button of n string commands "cmd1", "cmd2", ...
    static CustomButton tcpButton(int n)
    {
        CustomButton b;
        // Clearing the whole record ends every string field and leaves the commands beyond n, and
        // the reserved bytes, at zero. n must fit in commandContent.
        memset(&b, 0, sizeof(b));
        b.totalButton = 5;
        b.port = 5000;
        b.baudrate = 9600;
        b.totalCommand = n;
        strcpy(b.type, "tcp");
        strcpy(b.enableToggle, "disable");
        strcpy(b.ip, "10.0.0.9");
        strcpy(b.username, "admin");
        strcpy(b.password, "secret");
        for (int i = 0; i < n; i++) {
            CustomCommand &c = b.commandContent[i];
            c.camid = i + 1;
            c.preset = 10 + i;
            c.enable = 1;
            c.port = 6000 + i;
            c.delay = i;
            strcpy(c.ip, "10.0.0.10");
            strcpy(c.commandType, "string");
            // Commands alternate, so command 1 is "on", command 2 "off" and command 3 "on".
            // Camera, preset, port and delay also differ by command, which makes a mix-up between
            // entries visible.
            strcpy(c.toggleValue, i % 2 ? "off" : "on");
            snprintf(c.command, sizeof(c.command), "cmd%d", i + 1);
            // For a string command this is the length of the text, 4 for "cmd1". A hex command
            // uses it as the number of raw bytes.
            c.byte = static_cast<int32_t>(strlen(c.command));
        }
        return b;
    }
    // The shipped text with one leaf of button n (its first occurrence after the button's start)
    // replaced by text.
    std::string withButtonLeaf(int n, const std::string &leaf, const std::string &text)
    {
        // The closing bracket is part of the search, so button 2 is not confused with button 20.
        std::string open = "<button" + std::to_string(n) + ">";
        size_t at = shipped.find(open);
        size_t from = shipped.find("<" + leaf + ">", at);
        size_t to = shipped.find("</" + leaf + ">", from);
        std::string out = shipped;
        // The range runs from the opening tag up to the closing tag, which stays. The leaf must
        // exist after the button's start, otherwise the position is invalid and replace throws.
        // The file on disk is not written here.
        out.replace(from, to - from, "<" + leaf + ">" + text);
        return out;
    }

    TempDir dir;
    std::string shipped, path;
};

TEST(CustomButtonChecks, ValueTable)
{
    struct {
        const char *label;
        int result;
        const char *message; // nullptr: nothing logged
    } const cases[] = {
        {"totalButton 0", checkTotalButton(0), "totalButton is invalid"},
        {"totalButton 32", checkTotalButton(32), nullptr},
        {"totalButton 33", checkTotalButton(33), "totalButton is invalid"},
        {"type supprehttp", checkType("supprehttp"), nullptr},
        {"type HTTP", checkType("HTTP"), "type is invalid"},
        {"type null", checkType(nullptr), nullptr},
        {"baudrate 1200", checkBaudrate("1200"), nullptr},
        {"baudrate 57600", checkBaudrate("57600"), "baudrate is invalid"},
        {"toggle enable", checkToggle("enable"), nullptr},
        {"toggle on", checkToggle("on"), "toggle is invalid  toggle on "},
        {"port 0", checkPort("0"), "port is invalid"},
        {"port 65534", checkPort("65534"), nullptr},
        {"port 65535", checkPort("65535"), "port is invalid"},
        {"port text", checkPort("http"), "port is invalid"},
        {"totalCommand -1", checkTotalCommand(-1), "total command is invalid"},
        {"totalCommand 10", checkTotalCommand(10), nullptr},
        {"totalCommand 11", checkTotalCommand(11), "total command is invalid"},
        {"commandType ascii", checkCommandType("ascii"), "command type is invalid str ascii "},
        {"toggleValue 1", checkToggleValue("1"), "toggleValue is invalid  switch 1 "},
        {"hex 256", checkByte("hex", 256), nullptr},
        {"hex 300", checkByte("hex", 300), "byte is invalid"},
        {"hex 0", checkByte("hex", 0), "byte is invalid"},
        {"string 300", checkByte("string", 300), nullptr},
        {"string 600", checkByte("string", 600), nullptr},
        {"ip", checkIp("192.168.5.1"), nullptr},
        {"ip name", checkIp("cam.local"), "ip is invalid"},
    };
    // Matched to the rows above by position, so a new row needs its result at the same place. A
    // null type and a string length of 600 are refused with -1 although neither logs a message.
    const int expected[] = {-1, 0, -1, 0, -1, -1, 0, -1, 0, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, 0, -1, 0, -1};
    // Catches a row added to one table alone; it cannot notice two rows in the wrong order.
    static_assert(sizeof(expected) / sizeof(expected[0]) == sizeof(cases) / sizeof(cases[0]), "one result a case");
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        EXPECT_EQ(cases[i].result, expected[i]) << cases[i].label;
    }
    // The messages, each with its own call.
    struct {
        int (*run)();
        const char *message;
    } const logged[] = {
        {[] { return checkToggle("on"); }, "toggle is invalid  toggle on "},
        {[] { return checkByte("hex", 300); }, "byte is invalid"},
        {[] { return checkByte("string", 600); }, nullptr},
        {[] { return checkType(nullptr); }, nullptr},
        {[] { return checkCommandType("ascii"); }, "command type is invalid str ascii "},
    };
    for (const auto &row : logged) {
        testing::internal::CaptureStdout();
        row.run();
        std::string out = testing::internal::GetCapturedStdout();
        if (row.message == nullptr) {
            // A refusal without a message must print nothing at all, not just a different text.
            EXPECT_EQ(out, "");
        } else {
            EXPECT_NE(out.find(row.message), std::string::npos) << out;
        }
    }
}

TEST(CustomButtonHex, TextToBytesTable)
{
    struct {
        const char *text;
        int count;
        int result;
        std::string bytes; // the first 4 bytes of out, which starts as aa aa aa aa
    } const cases[] = {
        {"01,02", 4, 0, std::string("\x01\x02\xaa\xaa", 4)}, // bytes beyond the tokens keep what they held
        {"1,2,ff", 3, 0, std::string("\x01\x02\xff\xaa", 4)},
        {"01,,02", 2, 0, std::string("\x01\x02\xaa\xaa", 4)},
        {",81,01,", 2, 0, std::string("\x81\x01\xaa\xaa", 4)},
        {" 7f , 0A", 2, 0, std::string("\x7f\x0a\xaa\xaa", 4)},
        {"01,02,03", 1, 0, std::string("\x01\x02\x03\xaa", 4)}, // tokens beyond count are stored too
        {"100", 1, -1, ""},
        {"01,zz", 2, -1, ""},
        {"01,0g", 2, -1, ""},
        {"-1", 1, -1, ""},
        {"01", 0, -1, ""},
        {"01", 257, -1, ""},
    };
    for (const auto &row : cases) {
        // Each row gets a fresh writable copy, which must fit in 64 characters with its
        // terminator.
        char text[64];
        strcpy(text, row.text);
        unsigned char out[300];
        // The filler shows which bytes a call wrote. After a failure the buffer is not compared,
        // so its content is no promise to callers.
        memset(out, 0xaa, sizeof(out));
        EXPECT_EQ(hexStringToBytes(text, out, row.count), row.result) << row.text;
        if (row.result == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 4), row.bytes) << row.text;
        }
    }
    unsigned char out[4];
    EXPECT_EQ(hexStringToBytes(nullptr, out, 1), -1);
}

TEST(CustomButtonHex, BytesToTextAppendsAndBounds)
{
    const unsigned char bytes[] = {0x81, 0x01, 0x04, 0x3f, 0x02, 0x01, 0xff};
    // The text is appended to what the buffer holds, so it must start as a terminated string. Here
    // that is the empty one.
    char out[3 * 256] = "";
    EXPECT_EQ(bytesToHexString(out, bytes, 7), 0);
    EXPECT_STREQ(out, "81,01,04,3f,02,01,ff");
    EXPECT_EQ(bytesToHexString(out, bytes, 1), 0);
    // The second call continues right after the first without a comma, which gives "ff81". A
    // caller that reuses a buffer has to empty it first.
    EXPECT_STREQ(out, "81,01,04,3f,02,01,ff81");
    EXPECT_EQ(bytesToHexString(out, bytes, 0), -1);
    EXPECT_EQ(bytesToHexString(out, bytes, 257), -1);
    unsigned char full[256];
    memset(full, 0xab, sizeof(full));
    char big[3 * 256] = "";
    EXPECT_EQ(bytesToHexString(big, full, 256), 0);
    // Each byte takes two digits, with a comma between neighbours: 256 * 2 + 255 = 767 characters.
    // With the terminator that fills the 768 bytes of the buffer exactly.
    EXPECT_EQ(strlen(big), 3u * 256 - 1);
}

TEST_F(CustomButtonFile, ShippedButtonsAllRead)
{
    for (int n = 1; n <= CUSTOM_BUTTON_MAX; n++) {
        CustomButton b;
        ASSERT_EQ(getCustomButtonAt(path.c_str(), &b, n), 0) << n;
        // The total is the same through each button, because it is stored once for the file and
        // not per button.
        EXPECT_EQ(b.totalButton, 5);
        EXPECT_STREQ(b.type, "http");
        EXPECT_EQ(b.totalCommand, 0);
    }
    CustomButton b;
    // A number without an element in the file gives -2, while a null record gives -1.
    EXPECT_EQ(getCustomButtonAt(path.c_str(), &b, 33), -2);
    EXPECT_EQ(getCustomButtonAt(path.c_str(), nullptr, 1), -1);
}

// A read of a button and a save of the same record change nothing but the empty elements, which the
// library writes in their short form.
TEST_F(CustomButtonFile, RoundTripKeepsTheFileByteForByte)
{
    CustomButton b;
    ASSERT_EQ(getCustomButtonAt(path.c_str(), &b, 3), 0);
    ASSERT_EQ(modifyCustomButtonAt(path.c_str(), &b, 3), 0);
    std::string expected = shipped;
    size_t at;
    // The save writes the whole file, so the empty passwords of all buttons change form, not just
    // the one of button 3. The loop ends because the short form no longer contains the text
    // searched for.
    while ((at = expected.find("<password></password>")) != std::string::npos) {
        expected.replace(at, strlen("<password></password>"), "<password />");
    }
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(dir.listing(), "custom_button.xml");
}

TEST_F(CustomButtonFile, SaveThenReadGivesTheRecord)
{
    CustomButton b = tcpButton(3);
    CustomCommand &hex = b.commandContent[1];
    strcpy(hex.commandType, "hex");
    const unsigned char visca[] = {0x81, 0x01, 0x04, 0x3f, 0x02, 0x01, 0xff};
    // Clears "cmd2" first, so no old text follows the raw bytes. A hex command keeps bytes in this
    // field, not their printed form.
    memset(hex.command, 0, sizeof(hex.command));
    memcpy(hex.command, visca, sizeof(visca));
    hex.byte = 7;
    strcpy(b.ip, "10.0.0.9 "); // blanks are part of a value
    // Must be at least as long as the command field, since the copy below takes
    // sizeof(str.command) bytes from it.
    std::string longText(600, 'x');
    CustomCommand &str = b.commandContent[2];
    memcpy(str.command, longText.c_str(), sizeof(str.command)); // unterminated: cut to 511 on save
    str.byte = 512;
    // Differs from the shipped 5, so the value seen later through another button can only come
    // from this save.
    b.totalButton = 7;
    memset(b.reserved, 0x55, sizeof(b.reserved)); // never stored

    ASSERT_EQ(modifyCustomButtonAt(path.c_str(), &b, 2), 0);
    std::string file = readFile(path);
    // In the file the seven raw bytes appear as comma-separated hex, and the read below turns them
    // back into the same bytes.
    EXPECT_NE(file.find("<command>81,01,04,3f,02,01,ff</command>"), std::string::npos);
    EXPECT_NE(file.find("<totalButton>7</totalButton>"), std::string::npos);

    CustomButton r;
    ASSERT_EQ(getCustomButtonAt(path.c_str(), &r, 2), 0);
    EXPECT_EQ(r.totalButton, 7);
    EXPECT_EQ(r.port, 5000);
    EXPECT_STREQ(r.type, "tcp");
    EXPECT_STREQ(r.ip, "10.0.0.9 ");
    EXPECT_STREQ(r.username, "admin");
    EXPECT_STREQ(r.password, "secret");
    EXPECT_EQ(r.totalCommand, 3);
    // The record was saved with 0x55 here, so the zeros show that the read clears the field
    // instead of leaving it unset.
    for (unsigned char byte : r.reserved) {
        ASSERT_EQ(byte, 0);
    }
    EXPECT_EQ(memcmp(r.commandContent[1].command, visca, sizeof(visca)), 0);
    EXPECT_EQ(r.commandContent[1].byte, 7);
    // The field came in without a terminator. The save keeps 511 characters, which leaves room for
    // the terminator when it is read back.
    EXPECT_EQ(std::string(r.commandContent[2].command), std::string(511, 'x'));
    EXPECT_STREQ(r.commandContent[0].command, "cmd1");
    EXPECT_EQ(r.commandContent[0].port, 6000);
    EXPECT_EQ(r.commandContent[0].camid, 1);
    EXPECT_EQ(r.commandContent[0].preset, 10);
    EXPECT_STREQ(r.commandContent[1].toggleValue, "off");
    CustomCommand zero;
    memset(&zero, 0, sizeof(zero));
    // Comparing the raw memory of the entry covers all its fields at once: entries past the count
    // must come back cleared.
    EXPECT_EQ(memcmp(&r.commandContent[3], &zero, sizeof(zero)), 0); // beyond totalCommand
    // The other buttons are untouched, and see the new total.
    CustomButton other;
    ASSERT_EQ(getCustomButtonAt(path.c_str(), &other, 1), 0);
    EXPECT_EQ(other.totalButton, 7);
    EXPECT_STREQ(other.type, "http");
}

// An element saved empty comes back without text; it reads as empty and takes a text again.
TEST_F(CustomButtonFile, EmptyThenNonEmptyPasswordReadsBack)
{
    CustomButton b = tcpButton(1);
    // The empty save comes first, so the second save has to put a text into an element that has
    // none.
    b.password[0] = '\0';
    ASSERT_EQ(modifyCustomButtonAt(path.c_str(), &b, 4), 0);
    CustomButton r;
    ASSERT_EQ(getCustomButtonAt(path.c_str(), &r, 4), 0);
    EXPECT_STREQ(r.password, "");
    strcpy(b.password, "p@ss word");
    ASSERT_EQ(modifyCustomButtonAt(path.c_str(), &b, 4), 0);
    ASSERT_EQ(getCustomButtonAt(path.c_str(), &r, 4), 0);
    EXPECT_STREQ(r.password, "p@ss word");
}

// Every refused save leaves the file byte for byte as it was, with the check's message.
TEST_F(CustomButtonFile, RefusedSavesLeaveTheFile)
{
    struct {
        const char *label;
        void (*edit)(CustomButton *b);
        int button;
        const char *message;
    } const cases[] = {
        {"totalButton 0", [](CustomButton *b) { b->totalButton = 0; }, 1, "totalButton is invalid"},
        {"type", [](CustomButton *b) { strcpy(b->type, "ftp"); }, 1, "type is invalid"},
        {"baudrate 57600", [](CustomButton *b) { b->baudrate = 57600; }, 1, "baudrate is invalid"},
        {"port 65535", [](CustomButton *b) { b->port = 65535; }, 1, "port is invalid"},
        {"totalCommand 11", [](CustomButton *b) { b->totalCommand = 11; }, 1, "total command is invalid"},
        {"toggle", [](CustomButton *b) { strcpy(b->enableToggle, "yes"); }, 1, "toggle is invalid"},
        {"command type", [](CustomButton *b) { strcpy(b->commandContent[1].commandType, "bin"); }, 1,
         "command type is invalid"},
        {"hex byte 300",
         [](CustomButton *b) {
             strcpy(b->commandContent[0].commandType, "hex");
             // The type has to be hex for this row: a byte count of 300 is accepted for a string
             // command and refused for hex.
             b->commandContent[0].byte = 300;
         },
         1, "byte is invalid"},
        {"toggleValue", [](CustomButton *b) { strcpy(b->commandContent[2].toggleValue, "auto"); }, 1,
         "toggleValue is invalid"},
        // The read refuses these, so the save does too.
        {"command port 0", [](CustomButton *b) { b->commandContent[0].port = 0; }, 1, "port is invalid"},
        {"control character", [](CustomButton *b) { strcpy(b->commandContent[0].command, "a\x01z"); }, 1,
         "would not read back"},
        {"not UTF-8", [](CustomButton *b) { strcpy(b->username, "\xb0\xa1"); }, 1, "would not read back"},
        {"no such button", [](CustomButton *) {}, 33, "mxmlFindElement button fail"},
    };
    for (const auto &row : cases) {
        // A fresh valid button for each row, so the edited field is the only reason for the
        // refusal. The file needs no reset, since each row leaves it as shipped.
        CustomButton b = tcpButton(3);
        row.edit(&b);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(modifyCustomButtonAt(path.c_str(), &b, row.button), -2) << row.label;
        std::string out = testing::internal::GetCapturedStdout();
        // Ends the stderr capture begun above, so the next row can start its own. The text is not
        // checked.
        testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(row.message), std::string::npos) << row.label << ": " << out;
        EXPECT_EQ(readFile(path), shipped) << row.label;
    }
    EXPECT_EQ(dir.listing(), "custom_button.xml");
}

TEST_F(CustomButtonFile, MissingCommandElementFailsTheSave)
{
    // Button 6 holds only the commands 1 to 3.
    std::string open = "<button6>";
    // Found from the start of button 6, since other buttons can hold an element of the same name.
    size_t from = shipped.find("\t\t\t<4>", shipped.find(open));
    size_t to = shipped.find("</commandContent>", from);
    std::string cut = shipped;
    cut.erase(from, to - from);
    // The erased range ends at the closing tag and so took that tag's two tabs with it. They are
    // put back to keep the layout.
    cut.insert(from, "\t\t");
    ASSERT_TRUE(writeFile(path, cut));
    testing::internal::CaptureStdout();
    // Five commands need an element 4, which is gone. Commands 1 to 3 do have theirs, yet nothing
    // of them may reach the file when a later one fails.
    CustomButton five = tcpButton(5);
    EXPECT_EQ(modifyCustomButtonAt(path.c_str(), &five, 6), -2);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("mxmlFindElement num fail"), std::string::npos);
    EXPECT_EQ(readFile(path), cut);
    // Three commands fit the elements that are left, so the same file accepts this save. Only the
    // commands in use need an element.
    CustomButton three = tcpButton(3);
    EXPECT_EQ(modifyCustomButtonAt(path.c_str(), &three, 6), 0);
}

TEST_F(CustomButtonFile, ReadFailuresLeaveTheRecord)
{
    struct {
        const char *label;
        std::string text;
        const char *message;
    } const cases[] = {
        {"hex token 100", "", "" /* filled below */},
        {"no commandContent", "", "mxmlFindElement commandContent fail"},
        {"baudrate", withButtonLeaf(2, "baudrate", "57600"), "baudrate is invalid"},
        {"button port", withButtonLeaf(2, "port", "0"), "port is invalid"},
        {"totalButton", replaceOnce(shipped, "<totalButton>5<", "<totalButton>40<"), "totalButton is invalid"},
        {"not XML", "<content><button2>", "mxmlLoadFile fail"},
    };
    CustomButton keep;
    // A pattern that no successful read would leave behind, so a single field written before the
    // failure shows in the comparison below.
    memset(&keep, 0x5a, sizeof(keep));
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        std::string text = cases[i].text;
        // The first two rows need several edits each, so their text is built here and replaces the
        // empty one in the table.
        if (i == 0) {
            // Button 2 with one hex command whose text holds a byte above ff.
            text = withButtonLeaf(2, "totalCommand", "1");
            size_t at = text.find("<button2>");
            at = text.find("<commandType>string", at);
            text.replace(at, strlen("<commandType>string"), "<commandType>hex");
            at = text.find("<command>null", at);
            // The token 01 is valid and 100 is above ff, so the read fails partway through the
            // command and must still leave the caller's record alone.
            text.replace(at, strlen("<command>null"), "<command>01,100");
        } else if (i == 1) {
            // The count stays at 0, which shows that commandContent is required even when no
            // command is read from it.
            text = withButtonLeaf(2, "totalCommand", "0");
            size_t at = text.find("<commandContent>", text.find("<button2>"));
            text.replace(at, strlen("<commandContent>"), "<commandList>");
            at = text.find("</commandContent>", at);
            // The closing tag is renamed as well, so the file stays well formed and the lookup
            // fails, not the parser.
            text.replace(at, strlen("</commandContent>"), "</commandList>");
        }
        ASSERT_TRUE(writeFile(path, text));
        // Each row starts from the pattern again, so a change made by one failed read cannot hide
        // in the next.
        CustomButton out = keep;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(getCustomButtonAt(path.c_str(), &out, 2), -2) << cases[i].label;
        std::string log = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        if (cases[i].message[0] != '\0') {
            EXPECT_NE(log.find(cases[i].message), std::string::npos) << cases[i].label << ": " << log;
        }
        EXPECT_EQ(memcmp(&out, &keep, sizeof(out)), 0) << cases[i].label;
    }
}

// Lookups stay among an element's own children: a leaf missing from one command is not taken from
// the next command or from the button.
TEST_F(CustomButtonFile, LeafIsNotTakenFromASibling)
{
    // With a count of 1, only the first command is read. The commands after it still have a delay,
    // which a wider search would wrongly pick up.
    std::string text = withButtonLeaf(2, "totalCommand", "1");
    size_t at = text.find("<button2>");
    size_t from = text.find("\t\t\t\t<delay>", at);
    size_t to = text.find("\n", from);
    // The + 1 takes the newline too, so the whole line disappears and no blank line is left.
    text.erase(from, to - from + 1);
    ASSERT_TRUE(writeFile(path, text));
    CustomButton out;
    EXPECT_EQ(getCustomButtonAt(path.c_str(), &out, 2), -2);
}

TEST_F(CustomButtonFile, ReadingAButtonBeyondTheTotal)
{
    CustomButton out;
    // The total does not limit which button can be read. A button needs only its element in the
    // file, so number 7 is readable with a total of 5.
    EXPECT_EQ(getCustomButtonAt(path.c_str(), &out, 7), 0); // totalButton is 5
}

} // namespace
