// The web programs' frame through the real lighttpd and curl inside the sandbox, with the test-only
// programs of WebProbe.cpp over the shared module: against the real controller, and against a scripted
// stand-in on /tmp/CgiServer.sock that grants the login and then fails the request in every way a
// controller can. Every run must end in exactly one well-formed response, and nothing may reach the
// controller for a request that is not allowed.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cgi/LoginThrottle.h"
#include "status/CgiPayloads.h"
#include "store/WebUserXml.h"
#include "tests/cgi/WebHarness.h"
#include "tests/system/SystemHarness.h"

using namespace webtest;

namespace {

class Web : public WebServer {
protected:
    const char *cgiDir() const override { return PTZ_PROBE_DIR; }
};

} // namespace

// ---- against the real controller ----

TEST_F(Web, RealControllerLogsInUsersAndRefusesTheRest)
{
    ASSERT_TRUE(addGuestViewer());
    harness::Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());

    expectBody(curl("cgi_probe_admin"), result(0), "admin changes");
    expectBody(curl("cgi_probe_user"), result(0), "admin reads");
    expectBody(curl("cgi_probe_user", "", "viewer:look"), result(0), "guest reads");
    expectRefused(curl("cgi_probe_admin", "", "viewer:look"), "guest cannot change");
    expectRefused(curl("cgi_probe_user", "", ""), "no credentials");
    expectRefused(curl("cgi_probe_user", "", "admin:wrong"), "wrong password");
    expectRefused(curl("cgi_probe_user", "", "nobody:admin"), "unknown user");
    // A type the controller does not serve: the connection closes without an answer.
    expectBody(curl("cgi_probe_user", "type=31"), result(-1), "no answer");
    // An answer without payload is an empty list.
    Response empty = curl("cgi_probe_user", "type=2&record=40");
    EXPECT_TRUE(empty.wellFormed);
    EXPECT_EQ(empty.body, "{\n\t\"result\":\t\"0\",\n\t\"data\":\t[]\n}");
    // A change of the password holds at once, whatever the controller remembers of the last logins.
    UserRecord admin;
    memset(&admin, 0, sizeof(admin));
    admin.id = 1;
    strcpy(admin.username, "admin");
    strcpy(admin.password, "s3cond");
    strcpy(admin.permission, "admin");
    ASSERT_EQ(xmlModifyUser(PATH_WEB_XML, 1, &admin), 0);
    expectRefused(curl("cgi_probe_user"), "old password");
    expectBody(curl("cgi_probe_user", "", "admin:s3cond"), result(0), "new password");
    // No password in the log.
    std::string log = harness::readFile(harness::APP_LOG);
    EXPECT_EQ(log.find("s3cond"), std::string::npos);
    EXPECT_EQ(log.find("look"), std::string::npos);
}

TEST_F(Web, GuessedPasswordsAreThrottledPerAddressAndName)
{
    harness::Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    auto sleepUntil = [](long long at) {
        long long left = at - nowMs();
        if (left > 0) {
            usleep(static_cast<useconds_t>(left) * 1000);
        }
    };
    auto expectTurnedAway = [](const Response &r, const std::string &label) {
        EXPECT_EQ(r.status, 429) << label;
        EXPECT_TRUE(r.wellFormed) << label;
        int retry = atoi(headerValue(r.headers, "retry-after").c_str());
        EXPECT_GE(retry, 1) << label << "\n" << r.headers;
        EXPECT_LE(retry, 2) << label;
        EXPECT_EQ(r.body, result(-1)) << label;
    };
    for (int i = 0; i < LOGIN_FREE_FAILURES; i++) {
        expectRefused(curl("cgi_probe_user", "", "admin:guess" + std::to_string(i)), "free failure");
    }
    long long lastFailure = nowMs();
    expectTurnedAway(curl("cgi_probe_user", "", "admin:guess3"), "within a second of the third");
    sleepUntil(lastFailure + 1300);
    expectRefused(curl("cgi_probe_user", "", "admin:guess4"), "checked after the delay");
    lastFailure = nowMs();
    // The right password is turned away unchecked too, while the owner elsewhere logs in at once.
    expectTurnedAway(curl("cgi_probe_user", "", "admin:admin"), "right password in the delay");
    Response owner = curl("cgi_probe_user", "", "admin:admin", {"--interface", "127.0.0.2"});
    expectBody(owner, result(0), "another address");
    EXPECT_LT(owner.ms, 3000);
    // After the delay the right password is checked again and clears the count.
    sleepUntil(lastFailure + 2300);
    expectBody(curl("cgi_probe_user", "", "admin:admin"), result(0), "after the delay");
    expectRefused(curl("cgi_probe_user", "", "admin:guess5"), "counted from zero again");
}

// ---- against the scripted stand-in ----

TEST_F(Web, EveryFailureOfTheRequestGivesOneWellFormedResponse)
{
    const struct {
        RequestMode mode;
        const char *query;
        int code;
        const char *label;
    } rows[] = {
        {REQ_OK, "", 0, "answered"},
        {REQ_FAIL, "", -1, "success 0"},
        {REQ_STALL, "", -3, "no answer within 5 s"},
        {REQ_147, "", -1, "147-byte reply"},
        {REQ_HUGE, "record=100", -1, "huge length, then close"},
        {REQ_CLOSE, "", -1, "closed without answer"},
        {REQ_STALL, "record=40", -3, "list never answered"},
    };
    for (const auto &row : rows) {
        StandIn standIn;
        standIn.requestMode = row.mode;
        ASSERT_TRUE(standIn.start());
        Response r = curl("cgi_probe_user", row.query);
        expectBody(r, result(row.code), row.label);
        EXPECT_EQ(standIn.types(), (std::vector<int32_t>{CGI_MSG_LOGIN, CGI_MSG_NOOP})) << row.label;
        if (row.code == -3) {
            EXPECT_GE(r.ms, 4500) << row.label;
            EXPECT_LT(r.ms, 15000) << row.label;
        }
    }
}

TEST_F(Web, ALoginThatStallsEndsInOneResponseAndNoRequest)
{
    StandIn standIn;
    standIn.loginMode = LOGIN_STALL;
    ASSERT_TRUE(standIn.start());
    Response r = curl("cgi_probe_admin");
    expectBody(r, result(-3), "login stalls");
    EXPECT_GE(r.ms, 4500);
    EXPECT_EQ(standIn.types(), std::vector<int32_t>{CGI_MSG_LOGIN});
}

TEST_F(Web, OnlyAWholeGrantingLoginAnswerLetsTheRequestThrough)
{
    for (LoginMode mode : {LOGIN_SHORT_RECORD, LOGIN_SUCCESS_WITHOUT_PERMISSION, LOGIN_REFUSED_WITH_ADMIN}) {
        StandIn standIn;
        standIn.loginMode = mode;
        ASSERT_TRUE(standIn.start());
        expectRefused(curl("cgi_probe_user"), "login mode " + std::to_string(mode));
        EXPECT_EQ(standIn.types(), std::vector<int32_t>{CGI_MSG_LOGIN}) << mode;
    }
}

TEST_F(Web, NothingReachesTheControllerWithoutTheRightUser)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    expectRefused(curl("cgi_probe_user", "", ""), "no credentials");
    const std::vector<std::string> badHeaders = {
        "Authorization: Bearer abc", "Authorization: Basic !!!!", "Authorization: Basic YWRtaW4=", // no colon
        "Authorization: Basic " // a name of 40 characters
        "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhOng=",
    };
    for (const std::string &h : badHeaders) {
        expectRefused(curl("cgi_probe_user", "", "", {"-H", h}), h);
    }
    // A name as long as its field leaves no room for its end; credentials that decode to exactly the
    // decoder's buffer leave none for the terminating zero.
    expectRefused(curl("cgi_probe_user", "", std::string(32, 'n') + ":admin"), "name of 32 characters");
    expectRefused(curl("cgi_probe_user", "", "a:" + std::string(126, 'p')), "128 bytes decoded");
    EXPECT_TRUE(standIn.types().empty()) << "a refused request sends nothing";
    // A guest passes the login but may not change anything; the request itself is never sent.
    expectRefused(curl("cgi_probe_admin", "", "viewer:look"), "guest changes");
    EXPECT_EQ(standIn.types(), std::vector<int32_t>{CGI_MSG_LOGIN});
    expectBody(curl("cgi_probe_user", "", "viewer:look"), result(0), "guest reads");
    // The login carried the name and password, in their fields.
    std::vector<Received> got = standIn.received();
    ASSERT_EQ(got.size(), 3u);
    ASSERT_EQ(got[0].payload.size(), sizeof(CgiLoginInfo));
    CgiLoginInfo sent;
    memcpy(&sent, got[0].payload.data(), sizeof(sent));
    EXPECT_STREQ(sent.user.username, "viewer");
    EXPECT_STREQ(sent.user.password, "look");
}

TEST_F(Web, ListsPrintWholeRecordsWithFieldsBoundedByTheirWidth)
{
    const int counts[] = {0, 3};
    for (int count : counts) {
        StandIn standIn;
        standIn.requestMode = REQ_LIST;
        standIn.listCount = count;
        ASSERT_TRUE(standIn.start());
        Response r = curl("cgi_probe_user", "record=40");
        EXPECT_TRUE(r.wellFormed) << count;
        std::string want = "{\n\t\"result\":\t\"0\",\n\t\"data\":\t[";
        for (int i = 0; i < count; i++) {
            want += std::string(i == 0 ? "" : ", ") + "{\n\t\t\t\"text\":\t\"" + std::string(32, static_cast<char>('A' + i)) +
                    "\"\n\t\t}";
        }
        want += "]\n}";
        EXPECT_EQ(r.body, want) << count;
    }
    // A payload that is not a whole number of records is a failure.
    StandIn standIn;
    standIn.requestMode = REQ_LIST;
    standIn.listCount = 3;
    ASSERT_TRUE(standIn.start());
    expectBody(curl("cgi_probe_user", "record=41"), result(-1), "partial record");
}

TEST_F(Web, JsonBodies)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    // Through the web server.
    expectBody(curl("cgi_probe_admin", "", "admin:admin",
                    {"-H", "Content-Type: application/json", "--data-binary", "{\"value\":7}"}),
               result(0), "json through lighttpd");
    std::vector<Received> got = standIn.received();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got[1].payload.size(), 4u);
    int32_t value;
    memcpy(&value, got[1].payload.data(), 4);
    EXPECT_EQ(value, 7);

    // Straight from the environment: exact output, and what of the body was read.
    const std::string body = "{\"value\":9}";
    const struct {
        const char *length; // nullptr: absent
        int code;
        bool readsBody;
        const char *label;
    } rows[] = {
        {nullptr, -1, false, "no length"},
        {"", -1, false, "empty length"},
        {"abc", -1, false, "not a number"},
        {"11x", -1, false, "trailing text"},
        {"-5", -1, false, "negative"},
        {"0", -1, false, "zero"},
        {"1000000000000", -1, false, "10^12"},
        {"99999999999999999999999", -1, false, "beyond 64 bits"},
        {"262145", -1, false, "one above the limit"},
        {"100", 0, true, "shorter body than announced"},
        {"11", 0, true, "exact"},
    };
    for (const auto &row : rows) {
        size_t before = standIn.received().size();
        std::vector<std::pair<std::string, std::string>> env = {
            {"REQUEST_METHOD", "POST"},
            {"CONTENT_TYPE", "application/json"},
            {"HTTP_AUTHORIZATION", "Basic YWRtaW46YWRtaW4="},
        };
        if (row.length != nullptr) {
            env.push_back({"CONTENT_LENGTH", row.length});
        }
        DirectRun run = runDirect(PTZ_PROBE_DIR, "cgi_probe_admin", env, body);
        Response r = parseResponse(run.output, true);
        EXPECT_TRUE(r.wellFormed) << row.label << "\n" << run.output;
        EXPECT_EQ(r.body, result(row.code)) << row.label;
        EXPECT_EQ(run.leftUnread, row.readsBody ? 0 : body.size()) << row.label;
        // The login always; the request only for a body that was read.
        EXPECT_EQ(standIn.received().size() - before, row.readsBody ? 2u : 1u) << row.label;
    }
}
