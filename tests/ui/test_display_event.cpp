// The display-event client against the scripted server on the sandbox's /tmp/DispEv.sock: the request
// as it goes out, and every way an answer can fall short (none, header only, announced too long, cut,
// dripped, failed, no answer at all).
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "common/DispEvMsg.h"
#include "common/Paths.h"
#include "store/DeviceInfo.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/ui/ScriptedDispEvServer.h"
#include "ui/DisplaySystemEvent.h"

namespace {

const int kDeviceReply = DISP_EV_HEADER_LEN + static_cast<int>(sizeof(DeviceInfo));

class DisplayEvent : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SANDBOX();
        ASSERT_TRUE(server.start(PATH_DISP_EV_SOCK));
    }
    ScriptedDispEvServer server;
};

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) {
        s[i] = static_cast<char>(i * 7 + 1);
    }
    return s;
}

int32_t evLenOf(const uint8_t *reply)
{
    int32_t len;
    memcpy(&len, reply + 4, sizeof(len));
    return len;
}

TEST(DisplayEventNoServer, SetFailsAndNothingIsAcknowledged)
{
    REQUIRE_SANDBOX();
    unlink(PATH_DISP_EV_SOCK);
    DisplaySystemEvent event;
    EXPECT_EQ(event.set(DISP_EV_RECONNECT, nullptr, 0), -1);
    uint8_t *reply = event.onAck(DISP_EV_HEADER_LEN);
    EXPECT_EQ(reply, nullptr);
    EXPECT_FALSE(DisplaySystemEvent::isAckOk(reply));
    EXPECT_EQ(DisplaySystemEvent::getAckBody(reply), nullptr);
}

TEST_F(DisplayEvent, RequestHeaderAndPayloadGoOutAsLaidDown)
{
    int32_t channel = 42;
    DisplaySystemEvent event;
    ASSERT_EQ(event.set(DISP_EV_CONNECT_CHANNEL, &channel, sizeof(channel)), 0);
    uint8_t *reply = event.onAck(DISP_EV_HEADER_LEN);
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(DisplaySystemEvent::isAckOk(reply));
    EXPECT_EQ(DisplaySystemEvent::getAckBody(reply), reply + DISP_EV_HEADER_LEN);
    std::vector<RecordedRequest> got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, DISP_EV_CONNECT_CHANNEL);
    EXPECT_EQ(got[0].evLen, DISP_EV_HEADER_LEN + 4);
    EXPECT_EQ(got[0].evRequest, 1);
    EXPECT_EQ(got[0].evFailed, 0);
    // Everything past the first ten bytes of the header is zero.
    EXPECT_EQ(got[0].header.substr(10), std::string(DISP_EV_HEADER_LEN - 10, '\0'));
    EXPECT_EQ(got[0].payload, std::string(reinterpret_cast<const char *>(&channel), 4));
}

// Replies to a look-up that expects a 376-byte body: what onAck makes of each.
TEST_F(DisplayEvent, RepliesToALookUp)
{
    const std::string body = pattern(sizeof(DeviceInfo));
    struct Case {
        const char *label;
        ScriptedReply reply;
        bool returned;   // onAck gives a reply
        bool ok;         // and isAckOk holds
        bool bodyFilled; // and the body is the server's
    };
    ScriptedReply full;
    full.body = body;
    full.result = DISP_EV_RESULT_FOUND;
    ScriptedReply headerOnly;
    ScriptedReply oversized = full;
    oversized.evLen = 100000; // capped at the receive limit; the body the caller needs is there
    ScriptedReply shortBody = full;
    shortBody.evLen = DISP_EV_HEADER_LEN + 100;
    ScriptedReply cutBody = full;
    cutBody.cutAfter = DISP_EV_HEADER_LEN + 200;
    ScriptedReply cutHeader = full;
    cutHeader.cutAfter = 100;
    ScriptedReply dripped = full;
    dripped.dripMs = 2;
    ScriptedReply failed;
    failed.failed = 1;
    failed.result = DISP_EV_RESULT_FAIL;
    ScriptedReply closed;
    closed.mode = ScriptedReply::CLOSE;
    Case cases[] = {
        {"whole reply", full, true, true, true},
        {"header only", headerOnly, true, true, false},
        {"evLen 100000", oversized, true, true, true},
        {"body shorter than needed", shortBody, false, false, false},
        {"body cut, then close", cutBody, false, false, false},
        {"header cut, then close", cutHeader, false, false, false},
        {"dripped in pieces", dripped, true, true, true},
        {"failed", failed, true, false, false},
        {"closed unanswered", closed, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        server.script(DISP_EV_GET_DEVICE_BY_CHANNEL, c.reply);
        int32_t channel = 9;
        DisplaySystemEvent event;
        ASSERT_EQ(event.set(DISP_EV_GET_DEVICE_BY_CHANNEL, &channel, sizeof(channel)), 0);
        uint8_t *reply = event.onAck(kDeviceReply);
        EXPECT_EQ(reply != nullptr, c.returned);
        EXPECT_EQ(DisplaySystemEvent::isAckOk(reply), c.ok);
        if (reply == nullptr) {
            continue;
        }
        std::string got(reinterpret_cast<const char *>(DisplaySystemEvent::getAckBody(reply)), body.size());
        if (c.bodyFilled) {
            EXPECT_EQ(got, body);
        } else {
            // A reply without its body keeps a zeroed one, and its evLen shows the lack.
            EXPECT_EQ(got, std::string(body.size(), '\0'));
            EXPECT_EQ(evLenOf(reply) == DISP_EV_HEADER_LEN, c.reply.body.empty());
        }
    }
}

TEST_F(DisplayEvent, ABareAcknowledgementReadsOnlyTheHeader)
{
    ScriptedReply reply;
    reply.body = pattern(64); // more than the caller asked for: left unread
    server.script(DISP_EV_SOUND_ON, reply);
    DisplaySystemEvent event;
    ASSERT_EQ(event.set(DISP_EV_SOUND_ON, nullptr, 0), 0);
    uint8_t *ack = event.onAck(DISP_EV_HEADER_LEN);
    ASSERT_NE(ack, nullptr);
    EXPECT_TRUE(DisplaySystemEvent::isAckOk(ack));
    EXPECT_EQ(event.onAck(DISP_EV_HEADER_LEN - 1), nullptr);
}

TEST_F(DisplayEvent, NoAnswerWithinFiveSecondsFailsTheSet)
{
    ScriptedReply silent;
    silent.mode = ScriptedReply::SILENT;
    server.script(DISP_EV_SET_DHCP, silent);
    DisplaySystemEvent event;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.set(DISP_EV_SET_DHCP, nullptr, 0), -1);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), 4500);
    EXPECT_LT(waited.count(), 9000);
    EXPECT_EQ(event.onAck(DISP_EV_HEADER_LEN), nullptr);
}

} // namespace
