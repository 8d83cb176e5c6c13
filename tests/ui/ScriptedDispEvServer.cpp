// The tests' scripted display-event server; see ScriptedDispEvServer.h.
#include "tests/ui/ScriptedDispEvServer.h"

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Requests and replies both open with a header of this length and evLen includes it, so an evLen
// of 148 announces 4 payload bytes.
constexpr int HEADER_LEN = 144;
// A request announcing more than this is still recorded and answered, but its payload stays empty.
constexpr int MAX_MESSAGE = 40960;

// Reads len bytes within timeoutMs; false when they did not all come.
bool readAll(int fd, char *out, int len, int timeoutMs)
{
    int got = 0;
    while (got < len) {
        struct pollfd p = {fd, POLLIN, 0};
        // The wait starts anew for each piece, so timeoutMs bounds the gap between pieces.
        if (poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        ssize_t n = recv(fd, out + got, static_cast<size_t>(len - got), 0);
        // Zero means the peer closed and a negative value is an error; either way the rest will
        // not come.
        if (n <= 0) {
            return false;
        }
        got += static_cast<int>(n);
    }
    return true;
}

int32_t le32(const char *p)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended: 94 00 00 00 gives 148.
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<int32_t>(u[0] | u[1] << 8 | u[2] << 16 | static_cast<uint32_t>(u[3]) << 24);
}

void putLe32(std::string *s, size_t at, int32_t value)
{
    // Overwrites in place, so the string must already hold at + 4 bytes.
    for (int i = 0; i < 4; i++) {
        (*s)[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

} // namespace

bool ScriptedDispEvServer::start(const std::string &path)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    // A path filling sun_path entirely is refused, which leaves room for the terminating zero set
    // by memset.
    if (path.size() >= sizeof(addr.sun_path)) {
        return false;
    }
    memcpy(addr.sun_path, path.c_str(), path.size());
    // bind fails while a file from an earlier run still sits at the path.
    unlink(path.c_str());
    mListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListenFd < 0 || bind(mListenFd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0 ||
        listen(mListenFd, 4) != 0) {
        return false;
    }
    // Set before the thread starts, since serve() would leave its loop at once on false.
    mRunning = true;
    mThread = std::thread([this] { serve(); });
    return true;
}

void ScriptedDispEvServer::stop()
{
    // The thread is joined before the socket closes because serve() still polls that descriptor. A
    // second call finds nothing left to do, which matters as the destructor calls this too.
    mRunning = false;
    if (mThread.joinable()) {
        mThread.join();
    }
    if (mListenFd >= 0) {
        close(mListenFd);
        mListenFd = -1;
    }
}

void ScriptedDispEvServer::script(int32_t type, const ScriptedReply &reply)
{
    std::lock_guard<std::mutex> guard(mLock);
    mScript[type] = reply;
}

std::vector<RecordedRequest> ScriptedDispEvServer::requests()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mRequests;
}

std::vector<RecordedRequest> ScriptedDispEvServer::waitRequests(size_t n, int timeoutMs)
{
    // On timeout the result may hold fewer than n requests, so callers check its size.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<RecordedRequest> now = requests();
        if (now.size() >= n || std::chrono::steady_clock::now() > end) {
            return now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ScriptedDispEvServer::serve()
{
    while (mRunning) {
        struct pollfd p = {mListenFd, POLLIN, 0};
        // The short timeout lets the loop notice stop() within about 50 ms when no client comes.
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        int fd = accept(mListenFd, nullptr, nullptr);
        if (fd >= 0) {
            handle(fd);
            close(fd);
        }
    }
}

void ScriptedDispEvServer::handle(int fd)
{
    char header[HEADER_LEN];
    if (!readAll(fd, header, HEADER_LEN, 3000)) {
        return;
    }
    RecordedRequest request;
    request.type = le32(header);
    request.evLen = le32(header + 4);
    request.evRequest = static_cast<uint8_t>(header[8]);
    request.evFailed = static_cast<uint8_t>(header[9]);
    request.header.assign(header, HEADER_LEN);
    if (request.evLen > HEADER_LEN && request.evLen <= MAX_MESSAGE) {
        std::string payload(static_cast<size_t>(request.evLen - HEADER_LEN), '\0');
        if (!readAll(fd, &payload[0], static_cast<int>(payload.size()), 3000)) {
            return;
        }
        request.payload = payload;
    }
    ScriptedReply reply;
    {
        std::lock_guard<std::mutex> guard(mLock);
        // Recorded before any answer goes out, so a client that has its reply already finds its
        // request in requests().
        mRequests.push_back(request);
        auto it = mScript.find(request.type);
        if (it != mScript.end()) {
            // Copied under the lock, so a later script() call cannot change a reply being sent. An
            // unscripted type keeps the default reply.
            reply = it->second;
        }
    }
    if (reply.mode == ScriptedReply::CLOSE) {
        return;
    }
    if (reply.mode == ScriptedReply::SILENT) {
        // Until the client gives up and closes, or the test ends.
        char byte;
        while (mRunning) {
            struct pollfd p = {fd, POLLIN, 0};
            // Bytes the client still sends are read and dropped; its close or an error ends the
            // wait.
            if (poll(&p, 1, 50) > 0 && recv(fd, &byte, 1, 0) <= 0) {
                return;
            }
        }
        return;
    }
    std::string out(HEADER_LEN, '\0');
    putLe32(&out, 0, request.type);
    // A forged evLen changes the announced length alone; the bytes sent still follow the body and
    // cutAfter.
    putLe32(&out, 4, reply.evLen != 0 ? reply.evLen : HEADER_LEN + static_cast<int32_t>(reply.body.size()));
    out[8] = 0;
    out[9] = static_cast<char>(reply.failed);
    putLe32(&out, 12, reply.result);
    out += reply.body;
    if (reply.cutAfter >= 0 && static_cast<size_t>(reply.cutAfter) < out.size()) {
        out.resize(static_cast<size_t>(reply.cutAfter));
    }
    // With cutAfter 0 the string is empty and step is 0, but the loop below then never runs.
    size_t step = reply.dripMs > 0 ? 16 : out.size();
    for (size_t at = 0; at < out.size(); at += step) {
        if (at > 0 && reply.dripMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.dripMs));
        }
        size_t n = std::min(step, out.size() - at);
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process.
        if (send(fd, out.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) {
            return;
        }
    }
    if (reply.cutAfter < 0) {
        // Hold the connection until the client has read and closed: a close right after the write
        // must not be what the client sees first.
        char byte;
        // Bounded to about five seconds, so a client that keeps its end open cannot block the
        // server for good.
        for (int i = 0; i < 100 && mRunning; i++) {
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && recv(fd, &byte, 1, 0) <= 0) {
                return;
            }
        }
    }
}
