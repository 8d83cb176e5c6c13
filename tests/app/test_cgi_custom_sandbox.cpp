// The custom-button web requests over /tmp/CgiServer.sock against the sandbox's custom_button.xml (a
// fresh copy of the factory file per case): which button a request writes, the refusals, preset
// URLs built from the device store, the masked password, and the number of buttons.
#include "tests/app/CgiServerFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "app/CgiServer.h"
#include "common/Paths.h"
#include "status/CgiPayloads.h"
#include "store/CustomButtonXml.h"

using namespace apptest;
using namespace cgitest;

namespace {

// Each case sends a request with save(), ask() or askInt() and then looks at the XML itself,
// through stored() or as raw file text. The answer and the file are checked apart, so a server
// that answers success without writing, or refuses after writing, fails the case.
class CgiCustomTest : public CgiServerFixture {
protected:

    // Button number's stored record as the page would send it back, with two string commands.
    static CgiCustomButtonInfo request(int item)
    {
        // save() sends the structure as raw bytes, so it is zeroed first; otherwise the unused
        // tails of the string arrays would go out as stack garbage.
        CgiCustomButtonInfo info;
        memset(&info, 0, sizeof(info));
        info.item = item;
        // Button 1 is the template for every item, so the result holds its fields whatever number
        // is asked for; only info.item and the command texts depend on item. EXPECT is used
        // because ASSERT cannot return from a function that yields a value.
        EXPECT_EQ(getCustomButton(&info.button, 1), 0);
        CustomButton &b = info.button;
        b.totalCommand = 2;
        strcpy(b.type, "tcp");
        strcpy(b.ip, "10.9.9.9");
        b.port = 4001;
        // Three slots are filled although totalCommand says two. The preset case raises the count
        // to 3 and relies on the third slot having a type and port already.
        for (int i = 0; i < 3; i++) {
            CustomCommand &c = b.commandContent[i];
            strcpy(c.commandType, "string");
            strcpy(c.toggleValue, "on");
            c.port = 80;
            // The text carries the item and the slot, so a stored command tells which request
            // wrote it: request(7) gives "cmd-7-0" in slot 0. The length in byte leaves out the
            // terminator, here 7.
            snprintf(c.command, sizeof(c.command), "cmd-%d-%d", item, i);
            c.byte = static_cast<int32_t>(strlen(c.command));
        }
        return info;
    }
    // Reads with the store's own function instead of a web request, so that passwords come back
    // unmasked. If the read fails the case is marked as failed but goes on with whatever the
    // record holds.
    static CustomButton stored(int number)
    {
        CustomButton b;
        memset(&b, 0, sizeof(b));
        EXPECT_EQ(getCustomButton(&b, number), 0) << number;
        return b;
    }
    // The payload is exactly one whole structure; a single byte less is refused, as the short
    // request below shows.
    Answer save(int32_t type, const CgiCustomButtonInfo &info)
    {
        return ask(type, &info, sizeof(info));
    }
};

} // namespace

TEST_F(CgiCustomTest, TheButtonWrittenIsTheOneTheTypeOrTheItemNames)
{
    // Kept for the last check: without proof that the accepted saves changed the file, the
    // "nothing written" comparison would also hold for a server that never writes.
    std::string before = storetest::readFile(PATH_CUSTOM_BUTTON_XML);
    // The fixed types name their button; the item they carry does not count.
    Answer a = save(CGI_MSG_SET_CUSTOM_3, request(7));
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN);
    EXPECT_STREQ(stored(3).commandContent[0].command, "cmd-7-0");
    EXPECT_STREQ(stored(3).type, "tcp");
    EXPECT_STREQ(stored(3).ip, "10.9.9.9");
    EXPECT_EQ(stored(3).port, 4001);
    // Had the item won over the type, button 7 would now hold the request's totalCommand of 2.
    EXPECT_EQ(stored(7).totalCommand, 0) << "button 7 untouched";

    // The general type has no number of its own, so here the item 12 picks the button.
    ASSERT_TRUE(save(CGI_MSG_SET_CUSTOM, request(12)).ok());
    EXPECT_STREQ(stored(12).commandContent[1].command, "cmd-12-1");

    // Taken after both accepted saves, so a difference found later can only come from the refused
    // items.
    std::string now = storetest::readFile(PATH_CUSTOM_BUTTON_XML);
    for (int item : {0, 33, -1}) {
        Answer refused = save(CGI_MSG_SET_CUSTOM, request(item));
        ASSERT_TRUE(refused.answered) << item;
        EXPECT_EQ(refused.header.success, 0) << item;
    }
    EXPECT_EQ(storetest::readFile(PATH_CUSTOM_BUTTON_XML), now) << "nothing written for a bad item";
    EXPECT_NE(now, before);
}

TEST_F(CgiCustomTest, BadRecordsAndShortRequestsAreRefusedUnwritten)
{
    std::string before = storetest::readFile(PATH_CUSTOM_BUTTON_XML);
    CgiCustomButtonInfo info = request(2);
    // The record is valid apart from the missing last byte, so the length alone must cause the
    // refusal.
    Answer shortOne = ask(CGI_MSG_SET_CUSTOM_2, &info, sizeof(info) - 1);
    ASSERT_TRUE(shortOne.answered);
    EXPECT_EQ(shortOne.header.success, 0);
    EXPECT_EQ(shortOne.header.errorCode, CGI_ERR_GENERAL);

    const struct {
        const char *label;
        // Changes a valid record in place. The lambdas capture nothing, which lets them convert to
        // this plain function pointer. The supprehttp row repeats the count of 11 because that
        // type has its commands built by the server, and the limit must hold there too. The
        // unterminated row fills the whole array, leaving no zero byte for a string compare to
        // stop at.
        void (*spoil)(CustomButton *);
    } rows[] = {
        {"totalCommand -1", [](CustomButton *b) { b->totalCommand = -1; }},
        {"totalCommand 11", [](CustomButton *b) { b->totalCommand = 11; }},
        {"supprehttp with totalCommand 11", [](CustomButton *b) { strcpy(b->type, "supprehttp"); b->totalCommand = 11; }},
        {"totalButton 0", [](CustomButton *b) { b->totalButton = 0; }},
        {"totalButton 33", [](CustomButton *b) { b->totalButton = 33; }},
        {"type ftp", [](CustomButton *b) { strcpy(b->type, "ftp"); }},
        {"type unterminated", [](CustomButton *b) { memset(b->type, 'h', sizeof(b->type)); }},
    };
    for (const auto &row : rows) {
        // Built anew for each row, so one row's damage cannot be the reason for the next row's
        // refusal.
        CgiCustomButtonInfo bad = request(2);
        row.spoil(&bad.button);
        Answer a = save(CGI_MSG_SET_CUSTOM_2, bad);
        ASSERT_TRUE(a.answered) << row.label;
        EXPECT_EQ(a.header.success, 0) << row.label;
        EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN) << row.label;
    }
    // One comparison covers the short request and all the rows, since the snapshot was taken
    // before the first of them.
    EXPECT_EQ(storetest::readFile(PATH_CUSTOM_BUTTON_XML), before);
}

TEST_F(CgiCustomTest, PresetRecallUrlsComeFromTheDeviceStore)
{
    // The camera that camid 2 must find. Its port 1259 does not appear in the expected URL, only
    // its address.
    DeviceInfo two = viscaNetworkRecord(2, "10.1.2.3", 1259);
    ASSERT_EQ(storeDevice(kb->database(), &two), 0);
    CgiCustomButtonInfo info = request(4);
    CustomButton &b = info.button;
    strcpy(b.type, "supprehttp");
    // Makes slot 2 the last command, the one the server leaves as sent.
    b.totalCommand = 3;
    b.commandContent[0].camid = 2;
    b.commandContent[0].preset = 4;
    b.commandContent[1].camid = 9; // no camera
    b.commandContent[1].preset = 5;
    // Slots 1 and 2 are both "string", yet only slot 1 is expected to be replaced by a URL. So the
    // position decides, not the command type.
    strcpy(b.commandContent[1].commandType, "string");
    b.commandContent[2].camid = 2;
    strcpy(b.commandContent[2].commandType, "string");
    strcpy(b.commandContent[2].command, "http://10.0.0.1/own");
    b.commandContent[2].byte = 19;
    ASSERT_TRUE(save(CGI_MSG_SET_CUSTOM_4, info).ok());
    CustomButton s = stored(4);
    EXPECT_STREQ(s.commandContent[0].command, "http://10.1.2.3/cgi-bin/ptzctrl.cgi?ptzcmd&poscall&4");
    // The length must be worked out again for the new URL: the request said 7, for "cmd-4-0",
    // while the stored URL has 52 characters.
    EXPECT_EQ(s.commandContent[0].byte, static_cast<int32_t>(strlen(s.commandContent[0].command)));
    // An unknown camera does not fail the save; the URL is built with an empty host.
    EXPECT_STREQ(s.commandContent[1].command, "http:///cgi-bin/ptzctrl.cgi?ptzcmd&poscall&5");
    EXPECT_STREQ(s.commandContent[2].command, "http://10.0.0.1/own") << "the last command is the button's own";
    EXPECT_STREQ(s.ip, "192.168.5.170") << "a supprehttp save keeps the stored address";
}

TEST_F(CgiCustomTest, ReadsMaskThePasswordAndSavesKeepIt)
{
    std::string xml = storetest::readFile(PATH_CUSTOM_BUTTON_XML);
    // The search starts at button 2's tag so that an earlier button's empty password is not hit.
    // If the tag is missing, the search starts at npos and gives npos too, which the next check
    // stops before replace() would throw.
    size_t at = xml.find("<password></password>", xml.find("<button2>"));
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, strlen("<password></password>"), "<password>pw-2</password>");
    ASSERT_TRUE(storetest::writeFile(PATH_CUSTOM_BUTTON_XML, xml));

    for (int32_t type : {CGI_MSG_GET_CUSTOM_2, CGI_MSG_GET_CUSTOM}) {
        // The fixed type needs no payload, the general one takes the button number; both must
        // return the same record.
        Answer a = type == CGI_MSG_GET_CUSTOM ? askInt(type, 2) : ask(type, nullptr, 0);
        ASSERT_TRUE(a.ok()) << type;
        // Header plus one CgiCustomButtonInfo, written as a number so that a changed structure
        // layout shows up here.
        EXPECT_EQ(a.header.msgLen, 7872);
        std::vector<CgiCustomButtonInfo> info = a.records<CgiCustomButtonInfo>();
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(info[0].item, 2);
        EXPECT_STREQ(info[0].button.password, CGI_PASSWORD_MASK);
        EXPECT_STREQ(info[0].button.username, "admin");
        EXPECT_EQ(xml.find("pw-2"), at + strlen("<password>"));
    }
    Answer empty = ask(CGI_MSG_GET_CUSTOM_1, nullptr, 0);
    ASSERT_TRUE(empty.ok());
    EXPECT_STREQ(empty.records<CgiCustomButtonInfo>()[0].button.password, "") << "nothing to mask";
    EXPECT_EQ(empty.records<CgiCustomButtonInfo>()[0].item, 1);

    // The page sends back what it read: the stored password stays.
    CgiCustomButtonInfo back = ask(CGI_MSG_GET_CUSTOM_2, nullptr, 0).records<CgiCustomButtonInfo>()[0];
    // The password sent is the mask, which the server must read as "unchanged". The check uses
    // stored(), because a web read would show the mask whichever text was saved.
    ASSERT_TRUE(save(CGI_MSG_SET_CUSTOM_2, back).ok());
    EXPECT_STREQ(stored(2).password, "pw-2");

    for (int32_t number : {0, 33}) {
        Answer a = askInt(CGI_MSG_GET_CUSTOM, number);
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.header.success, 0) << number;
        EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN) << number;
    }
}

TEST_F(CgiCustomTest, TheNumberOfButtonsCanOnlyBeLoweredOrKept)
{
    // The rows share one store and depend on their order, starting from 5 buttons. After 3 is
    // accepted, 4 is refused although it is below the original 5: the limit is the current number,
    // not the factory one.
    const struct {
        int32_t total;
        bool ok;
        int stored;
    } rows[] = {{6, false, 5}, {5, true, 5}, {3, true, 3}, {4, false, 3}, {0, false, 3}, {-2, false, 3}};
    for (const auto &row : rows) {
        Answer a = askInt(CGI_MSG_SET_TOTAL_BUTTON, row.total);
        ASSERT_TRUE(a.answered) << row.total;
        EXPECT_EQ(a.header.success, row.ok ? 1 : 0) << row.total;
        // Read after refusals too, so a request that answers failure but still changes the number
        // is caught.
        EXPECT_EQ(stored(1).totalButton, row.stored) << row.total;
    }
}
