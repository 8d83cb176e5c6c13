// What the web tests share: a scripted stand-in of the controller on /tmp/CgiServer.sock that grants
// the login and then answers as told, curl through the real lighttpd, the checks of a response, and a
// program run straight from a CGI environment.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/AfUnixServer.h"
#include "common/Paths.h"
#include "status/CgiPayloads.h"
#include "store/WebUserXml.h"
#include "tests/system/SystemHarness.h"

namespace webtest {

// SetUp() exports this number to the lighttpd configuration and curl() builds its URLs from it, so
// server and client move together.
constexpr int kWebPort = 8080;

// Reads the steady clock, so a change of the wall clock cannot stretch or cut a measured span.
// Only the difference between two calls means anything.
inline long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the scripted stand-in of the controller ----

enum LoginMode {
    LOGIN_ADMIN_OR_GUEST,
    LOGIN_STALL,
    LOGIN_SHORT_RECORD,
    LOGIN_SUCCESS_WITHOUT_PERMISSION,
    LOGIN_REFUSED_WITH_ADMIN, // success 0, yet a whole record that says "admin"
};
// How serve() treats a request that is no login and has no scripted answer. REQ_147 cuts the
// header one byte short, REQ_HUGE announces 0x7fffffff bytes but sends 1000 of payload, and
// REQ_CLOSE hangs up without a reply.
enum RequestMode { REQ_OK, REQ_FAIL, REQ_STALL, REQ_147, REQ_HUGE, REQ_CLOSE, REQ_LIST };

// A scripted answer for one request type: the header's success and errorCode, then the payload.
struct Scripted {
    int32_t success = 1;
    int32_t errorCode = 0;
    std::vector<unsigned char> payload;
    int32_t unsent = 0; // payload bytes announced in msgLen beyond those sent before the close
};

// One entry for each message that arrived whole, logins included; the payload is kept without its
// header.
struct Received {
    int32_t type;
    std::vector<unsigned char> payload;
};

class StandIn {
public:
    LoginMode loginMode = LOGIN_ADMIN_OR_GUEST;
    RequestMode requestMode = REQ_OK;
    // REQ_LIST sends listCount records of listRecord bytes: 2 records of 40 make 80 bytes of
    // payload, forty 'A' and then forty 'B'.
    int listCount = 0;
    int listRecord = 40;
    std::map<int32_t, Scripted> scripted; // answers by request type, before requestMode

    bool start()
    {
        fd = createAfUnixServer(PATH_CGI_SERVER_SOCK);
        if (fd < 0) {
            return false;
        }
        // Set before the thread starts, because acceptLoop() tests it first and would end at once
        // on false.
        running = true;
        acceptor = std::thread([this] { acceptLoop(); });
        return true;
    }
    // The order matters. running goes false first, so that the accept() woken by shutdown() ends
    // the loop instead of being retried. The acceptor is joined before the workers are walked,
    // since it appends to that vector. A worker in holdUntilClosed() can delay the end by up to 10
    // s.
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
    // Returns a copy taken under the mutex, because workers may append while the caller walks the
    // list.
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
            // A stalled connection keeps only its own thread busy, and the next one is still
            // accepted.
            workers.emplace_back([this, c] { serve(c); });
        }
    }

    // Loops because a stream socket may deliver a message in pieces. Each wait has its own limit
    // of 10 s. A timeout, an error or an early close gives false and may leave the buffer partly
    // filled; a length of 0 succeeds at once.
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
        // Looks at the deadline at least every 100 ms. A byte that still arrives is read and
        // dropped, while 0 or an error from recv() means that the client is gone.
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
            // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would
            // end the whole test process.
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
                if (loginMode == LOGIN_REFUSED_WITH_ADMIN) {
                    reply.success = 0;
                    reply.errorCode = CGI_ERR_LOGIN;
                    strcpy(info.user.permission, "admin");
                }
                reply.msgLen += static_cast<int32_t>(len);
                sendAll(c, &reply, sizeof(reply));
                sendAll(c, &info, len);
            }
            close(c);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        auto script = scripted.find(h.msgType);
        if (script != scripted.end()) {
            reply.success = script->second.success;
            reply.errorCode = script->second.errorCode;
            reply.msgLen += static_cast<int32_t>(script->second.payload.size()) + script->second.unsent;
            sendAll(c, &reply, sizeof(reply));
            std::vector<unsigned char> payload = script->second.payload;
            lock.unlock();
            sendAll(c, payload.data(), payload.size());
            close(c);
            return;
        }
        lock.unlock();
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

// The name must be given in lower case, as it is sought in a lowered copy; the value is cut from
// the original and keeps its case. The line break in the key ties the match to the start of a
// line. An absent header gives "", a repeated one its first value.
inline std::string headerValue(const std::string &headers, const std::string &name)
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
    // For the last header, end is npos, and the huge length this leaves makes substr() run to the
    // end of the text.
    std::string v = headers.substr(start, end - start);
    while (!v.empty() && v[0] == ' ') {
        v.erase(0, 1);
    }
    return v;
}

inline Response parseResponse(const std::string &raw, bool cgiOutput)
{
    Response r;
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) {
        return r;
    }
    // Raw CGI output has no status line, so a line break is put in front to let headerValue() find
    // the first header too.
    r.headers = (cgiOutput ? "\r\n" : "") + raw.substr(0, end);
    r.body = raw.substr(end + 4);
    if (!cgiOutput) {
        // Takes the number after the first blank: "HTTP/1.1 401 Unauthorized" gives 401.
        r.status = atoi(raw.c_str() + raw.find(' ') + 1);
    }
    std::string length = headerValue(r.headers, "content-length");
    // A Content-Length found inside the body would mean a second header block printed behind the
    // first.
    r.wellFormed = !length.empty() && std::to_string(r.body.size()) == length &&
                   r.body.find("Content-Length") == std::string::npos;
    return r;
}

// The query is pasted into the URL as it is, so callers percent-encode blanks and ampersands
// themselves. An empty user sends no credentials.
inline Response curl(const std::string &program, const std::string &query = "", const std::string &user = "admin:admin",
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
    // Otherwise a curl that writes nothing would leave the previous answer to be parsed as the new
    // one.
    unlink("/tmp/curl.out");
    long long t0 = nowMs();
    pid_t pid = harness::startProcess(argv, "/tmp/curl.out");
    int status = 0;
    EXPECT_TRUE(harness::waitExit(pid, 40000, &status));
    Response r = parseResponse(harness::readFile("/tmp/curl.out"), false);
    r.ms = nowMs() - t0;
    return r;
}

inline std::string result(int code)
{
    return "{\"result\":\"" + std::to_string(code) + "\"}\r\n";
}

// The guest "viewer" with the password "look" in the unit's web users.
inline bool addGuestViewer()
{
    UserRecord guest;
    memset(&guest, 0, sizeof(guest));
    strcpy(guest.username, "viewer");
    strcpy(guest.password, "look");
    strcpy(guest.permission, "guest");
    return xmlAddUser(PATH_WEB_XML, 1, &guest) == 0;
}

// curl arguments that post body as JSON.
inline std::vector<std::string> json(const std::string &body)
{
    return {"-H", "Content-Type: application/json", "--data-binary", body};
}

// GoogleTest builds and tears down a fixture for each test, so each one gets a lighttpd of its
// own.
class WebServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness::fileExists(PATH_WEB_XML)) << "runs in the sandbox";
        setenv("PTZ_WEB_PORT", std::to_string(kWebPort).c_str(), 1);
        setenv("PTZ_CGI_DIR", cgiDir(), 1);
        web = harness::startProcess({"/usr/sbin/lighttpd", "-D", "-f", PTZ_LIGHTTPD_CONF}, "/tmp/lighttpd.console");
        ASSERT_GT(web, 0);
        bool up = false;
        // Tries up to 500 times, 10 ms apart, so for about 5 s. Each try takes a new socket, since
        // one whose connect() failed cannot be relied on for another.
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
    // The folder lighttpd serves under /cgi-bin/.
    virtual const char *cgiDir() const = 0;

    pid_t web = -1;
};

// A failure that the program reports itself still has status 200; its result code is in the body.
inline void expectBody(const Response &r, const std::string &body, const std::string &label)
{
    EXPECT_EQ(r.status, 200) << label;
    EXPECT_TRUE(r.wellFormed) << label << "\n" << r.headers << "\n" << r.body;
    EXPECT_EQ(r.body, body) << label;
}

inline void expectRefused(const Response &r, const std::string &label)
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

inline DirectRun runDirect(const std::string &dir, const std::string &program, const std::vector<std::pair<std::string, std::string>> &env,
                    const std::string &body)
{
    DirectRun run;
    int in[2];
    int out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    // The whole body goes in before a reader exists, so it must fit into the pipe's buffer.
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
        std::string path = dir + "/" + program;
        execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // While this process held a write end, the loop below would never see the end of the output.
    close(out[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof(buf))) > 0) {
        run.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    waitpid(pid, nullptr, 0);
    fcntl(in[0], F_SETFL, O_NONBLOCK);
    // The parent kept its read end, so what the ended program did not take is still here: of 100
    // bytes with 60 read, 40 are counted.
    while ((n = read(in[0], buf, sizeof(buf))) > 0) {
        run.leftUnread += static_cast<size_t>(n);
    }
    close(in[0]);
    return run;
}

} // namespace webtest
