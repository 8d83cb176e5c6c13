// The web programs' frame through the real lighttpd and curl inside the sandbox, with the test-only
// programs of WebProbe.cpp over the shared module: against the real controller, and against a scripted
// stand-in on /tmp/CgiServer.sock that grants the login and then fails the request in every way a
// controller can. Every run must end in exactly one well-formed response, and nothing may reach the
// controller for a request that is not allowed.
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <netinet/in.h>
#include <arpa/inet.h>

#include "common/AfUnixServer.h"
#include "common/Paths.h"
#include "status/CgiPayloads.h"
#include "store/WebUserXml.h"
#include "tests/system/SystemHarness.h"

namespace {

const int kWebPort = 8080;

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the scripted stand-in of the controller ----

enum LoginMode { LOGIN_ADMIN_OR_GUEST, LOGIN_STALL, LOGIN_SHORT_RECORD, LOGIN_SUCCESS_WITHOUT_PERMISSION };
enum RequestMode { REQ_OK, REQ_FAIL, REQ_STALL, REQ_147, REQ_HUGE, REQ_CLOSE, REQ_LIST };

struct Received {
    int32_t type;
    std::vector<unsigned char> payload;
};

class StandIn {
public:
    LoginMode loginMode = LOGIN_ADMIN_OR_GUEST;
    RequestMode requestMode = REQ_OK;
    int listCount = 0;
    int listRecord = 40;

    bool start()
    {
        fd = createAfUnixServer(PATH_CGI_SERVER_SOCK);
        if (fd < 0) {
            return false;
        }
        running = true;
        acceptor = std::thread([this] { acceptLoop(); });
        return true;
    }
    ~StandIn()
    {
        running = false;
        shutdown(fd, SHUT_RDWR);
        acceptor.join();
        for (std::thread &t : workers) {
            t.join();
        }
        close(fd);
        unlink(PATH_CGI_SERVER_SOCK);
    }
    std::vector<Received> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return got;
    }
    std::vector<int32_t> types()
    {
        std::vector<int32_t> out;
        for (const Received &r : received()) {
            out.push_back(r.type);
        }
        return out;
    }

private:
    void acceptLoop()
    {
        while (running) {
            int c = accept(fd, nullptr, nullptr);
            if (c < 0) {
                if (!running) {
                    return;
                }
                continue;
            }
            workers.emplace_back([this, c] { serve(c); });
        }
    }

    static bool readExactly(int c, unsigned char *buf, size_t len)
    {
        size_t got = 0;
        while (got < len) {
            struct pollfd p = {c, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) {
                return false;
            }
            ssize_t n = recv(c, buf + got, len - got, 0);
            if (n <= 0) {
                return false;
            }
            got += static_cast<size_t>(n);
        }
        return true;
    }

    // Holds the connection until the client gives up (or 10 s pass).
    static void holdUntilClosed(int c)
    {
        unsigned char b;
        struct pollfd p = {c, POLLIN, 0};
        long long end = nowMs() + 10000;
        while (nowMs() < end && poll(&p, 1, 100) >= 0) {
            if ((p.revents & (POLLIN | POLLHUP)) != 0 && recv(c, &b, 1, MSG_DONTWAIT) <= 0) {
                return;
            }
        }
    }

    static void sendAll(int c, const void *data, size_t len)
    {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        while (len > 0) {
            ssize_t n = send(c, p, len, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            p += n;
            len -= static_cast<size_t>(n);
        }
    }

    void serve(int c)
    {
        CgiMsgHeader h;
        if (!readExactly(c, reinterpret_cast<unsigned char *>(&h), sizeof(h)) || h.msgLen < CGI_MSG_HEADER_LEN ||
            h.msgLen > 65536) {
            close(c);
            return;
        }
        Received r;
        r.type = h.msgType;
        r.payload.resize(static_cast<size_t>(h.msgLen - CGI_MSG_HEADER_LEN));
        if (!r.payload.empty() && !readExactly(c, r.payload.data(), r.payload.size())) {
            close(c);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            got.push_back(r);
        }
        CgiMsgHeader reply;
        memset(&reply, 0, sizeof(reply));
        reply.msgType = h.msgType;
        reply.msgLen = CGI_MSG_HEADER_LEN;
        reply.success = 1;
        if (h.msgType == CGI_MSG_LOGIN) {
            if (loginMode == LOGIN_STALL || r.payload.size() < sizeof(CgiLoginInfo)) {
                holdUntilClosed(c);
            } else {
                CgiLoginInfo info;
                memcpy(&info, r.payload.data(), sizeof(info));
                memset(info.user.password, 0, sizeof(info.user.password));
                strcpy(info.user.permission, strcmp(info.user.username, "viewer") == 0 ? "guest" : "admin");
                if (loginMode == LOGIN_SUCCESS_WITHOUT_PERMISSION) {
                    memset(info.user.permission, 0, sizeof(info.user.permission));
                }
                // A record cut before its edition: the permission is there, the record is not whole.
                size_t len = loginMode == LOGIN_SHORT_RECORD ? sizeof(info.user) : sizeof(info);
                reply.msgLen += static_cast<int32_t>(len);
                sendAll(c, &reply, sizeof(reply));
                sendAll(c, &info, len);
            }
            close(c);
            return;
        }
        switch (requestMode) {
        case REQ_OK:
            sendAll(c, &reply, sizeof(reply));
            break;
        case REQ_FAIL:
            reply.success = 0;
            reply.errorCode = CGI_ERR_GENERAL;
            sendAll(c, &reply, sizeof(reply));
            break;
        case REQ_STALL:
            holdUntilClosed(c);
            break;
        case REQ_147:
            sendAll(c, &reply, CGI_MSG_HEADER_LEN - 1);
            break;
        case REQ_HUGE: {
            reply.msgLen = 0x7fffffff;
            sendAll(c, &reply, sizeof(reply));
            std::vector<unsigned char> some(1000, 'z');
            sendAll(c, some.data(), some.size());
            break;
        }
        case REQ_CLOSE:
            break;
        case REQ_LIST: {
            std::vector<unsigned char> records(static_cast<size_t>(listCount * listRecord));
            for (int i = 0; i < listCount; i++) {
                // Text fields filled to their width without a terminator.
                memset(records.data() + i * listRecord, 'A' + i, static_cast<size_t>(listRecord));
            }
            reply.msgLen += static_cast<int32_t>(records.size());
            sendAll(c, &reply, sizeof(reply));
            sendAll(c, records.data(), records.size());
            break;
        }
        }
        close(c);
    }

    int fd = -1;
    std::atomic<bool> running{false};
    std::thread acceptor;
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::vector<Received> got;
};

// ---- HTTP through lighttpd and curl ----

struct Response {
    int status = 0;
    std::string headers;
    std::string body;
    bool wellFormed = false; // one header block with a Content-Length equal to the body's length
    long long ms = 0;
};

std::string headerValue(const std::string &headers, const std::string &name)
{
    std::string lower = headers;
    for (char &c : lower) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    std::string key = "\r\n" + name + ":";
    size_t at = lower.find(key);
    if (at == std::string::npos) {
        return "";
    }
    size_t start = at + key.size();
    size_t end = headers.find("\r\n", start);
    std::string v = headers.substr(start, end - start);
    while (!v.empty() && v[0] == ' ') {
        v.erase(0, 1);
    }
    return v;
}

Response parseResponse(const std::string &raw, bool cgiOutput)
{
    Response r;
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) {
        return r;
    }
    r.headers = (cgiOutput ? "\r\n" : "") + raw.substr(0, end);
    r.body = raw.substr(end + 4);
    if (!cgiOutput) {
        r.status = atoi(raw.c_str() + raw.find(' ') + 1);
    }
    std::string length = headerValue(r.headers, "content-length");
    r.wellFormed = !length.empty() && std::to_string(r.body.size()) == length &&
                   r.body.find("Content-Length") == std::string::npos;
    return r;
}

Response curl(const std::string &program, const std::string &query = "", const std::string &user = "admin:admin",
              const std::vector<std::string> &extra = {})
{
    std::vector<std::string> argv = {"/usr/bin/curl", "-s", "-i", "--max-time", "30"};
    if (!user.empty()) {
        argv.push_back("-u");
        argv.push_back(user);
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back("http://127.0.0.1:" + std::to_string(kWebPort) + "/cgi-bin/" + program +
                   (query.empty() ? "" : "?" + query));
    unlink("/tmp/curl.out");
    long long t0 = nowMs();
    pid_t pid = harness::startProcess(argv, "/tmp/curl.out");
    int status = 0;
    EXPECT_TRUE(harness::waitExit(pid, 40000, &status));
    Response r = parseResponse(harness::readFile("/tmp/curl.out"), false);
    r.ms = nowMs() - t0;
    return r;
}

std::string result(int code)
{
    return "{\"result\":\"" + std::to_string(code) + "\"}\r\n";
}

class Web : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness::fileExists(PATH_WEB_XML)) << "runs in the sandbox";
        setenv("PTZ_WEB_PORT", std::to_string(kWebPort).c_str(), 1);
        setenv("PTZ_CGI_DIR", PTZ_PROBE_DIR, 1);
        web = harness::startProcess({"/usr/sbin/lighttpd", "-D", "-f", PTZ_LIGHTTPD_CONF}, "/tmp/lighttpd.console");
        ASSERT_GT(web, 0);
        bool up = false;
        for (int i = 0; i < 500 && !up; i++) {
            int s = socket(AF_INET, SOCK_STREAM, 0);
            struct sockaddr_in a;
            memset(&a, 0, sizeof(a));
            a.sin_family = AF_INET;
            a.sin_port = htons(kWebPort);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            up = connect(s, reinterpret_cast<struct sockaddr *>(&a), sizeof(a)) == 0;
            close(s);
            if (!up) {
                usleep(10000);
            }
        }
        ASSERT_TRUE(up) << harness::readFile("/tmp/lighttpd.console");
    }
    void TearDown() override { harness::stopProcess(web); }

    pid_t web = -1;
};

void expectBody(const Response &r, const std::string &body, const std::string &label)
{
    EXPECT_EQ(r.status, 200) << label;
    EXPECT_TRUE(r.wellFormed) << label << "\n" << r.headers << "\n" << r.body;
    EXPECT_EQ(r.body, body) << label;
}

void expectRefused(const Response &r, const std::string &label)
{
    EXPECT_EQ(r.status, 401) << label;
    EXPECT_TRUE(r.wellFormed) << label;
    EXPECT_EQ(headerValue(r.headers, "www-authenticate").rfind("Basic", 0), 0u) << label << "\n" << r.headers;
}

// ---- a program run without the web server: exact output and what it read of standard input ----

struct DirectRun {
    std::string output;
    size_t leftUnread = 0; // bytes of the body still in the pipe after the program ended
};

DirectRun runDirect(const std::string &program, const std::vector<std::pair<std::string, std::string>> &env,
                    const std::string &body)
{
    DirectRun run;
    int in[2];
    int out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(write(in[1], body.data(), body.size()), static_cast<ssize_t>(body.size()));
    close(in[1]);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[0]);
        close(out[1]);
        clearenv();
        for (const auto &kv : env) {
            setenv(kv.first.c_str(), kv.second.c_str(), 1);
        }
        std::string path = std::string(PTZ_PROBE_DIR) + "/" + program;
        execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof(buf))) > 0) {
        run.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    waitpid(pid, nullptr, 0);
    fcntl(in[0], F_SETFL, O_NONBLOCK);
    while ((n = read(in[0], buf, sizeof(buf))) > 0) {
        run.leftUnread += static_cast<size_t>(n);
    }
    close(in[0]);
    return run;
}

} // namespace

// ---- against the real controller ----

TEST_F(Web, RealControllerLogsInUsersAndRefusesTheRest)
{
    UserRecord guest;
    memset(&guest, 0, sizeof(guest));
    strcpy(guest.username, "viewer");
    strcpy(guest.password, "look");
    strcpy(guest.permission, "guest");
    ASSERT_EQ(xmlAddUser(PATH_WEB_XML, 1, &guest), 0);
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
    for (LoginMode mode : {LOGIN_SHORT_RECORD, LOGIN_SUCCESS_WITHOUT_PERMISSION}) {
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
        DirectRun run = runDirect("cgi_probe_admin", env, body);
        Response r = parseResponse(run.output, true);
        EXPECT_TRUE(r.wellFormed) << row.label << "\n" << run.output;
        EXPECT_EQ(r.body, result(row.code)) << row.label;
        EXPECT_EQ(run.leftUnread, row.readsBody ? 0 : body.size()) << row.label;
        // The login always; the request only for a body that was read.
        EXPECT_EQ(standIn.received().size() - before, row.readsBody ? 2u : 1u) << row.label;
    }
}
