// Loopback recording peers; see RecordingPeers.h.
#include "tests/app/RecordingPeers.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/app/ControllerFixture.h"

namespace apptest {

namespace {
// Gives a test real loopback sockets to talk to and keeps what arrives. A RecordingPeer binds in
// its constructor and serves from one thread, taking one connection or datagram at a time and
// appending to mRecords under mMutex. The test reads copies through records() or polls with
// waitFor(). If binding fails there is no thread and port() stays 0.
int bindLoopback(int type, int *port)
{
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    struct sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    // sin_port is still 0, so the system picks a free port and getsockname reads back which; a
    // datagram socket needs no listen.
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof(a)) != 0 ||
        getsockname(fd, reinterpret_cast<struct sockaddr *>(&a), &len) != 0 ||
        (type == SOCK_STREAM && listen(fd, 16) != 0)) {
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// Reads until the peer closes, the HTTP head ends (http) or 2 s pass; at most 64 KiB.
std::string readStream(int fd, bool http)
{
    std::string data;
    char buf[4096];
    // One deadline covers all reads, so a peer sending a byte now and then cannot stretch the 2 s.
    long long deadline = monotonicMs() + 2000;
    while (data.size() < 65536) {
        struct pollfd p = {fd, POLLIN, 0};
        long long left = deadline - monotonicMs();
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0) {
            break;
        }
        data.append(buf, static_cast<size_t>(n));
        // The whole text is searched, not just the last chunk, because the blank line may be split
        // over two reads.
        if (http && data.find("\r\n\r\n") != std::string::npos) {
            break;
        }
    }
    return data;
}
} // namespace

RecordingPeer::RecordingPeer(Kind kind, size_t httpBody)
    : mKind(kind), mHttpBody(httpBody), mFd(-1), mPort(0), mStop(false)
{
    mFd = bindLoopback(kind == UDP ? SOCK_DGRAM : SOCK_STREAM, &mPort);
    if (mFd >= 0) {
        mThread = std::thread(&RecordingPeer::serve, this);
    }
}

RecordingPeer::~RecordingPeer()
{
    // The order matters: the thread polls mFd until it sees mStop, so the socket is closed after
    // the join.
    mStop = true;
    if (mThread.joinable()) {
        mThread.join();
    }
    if (mFd >= 0) {
        close(mFd);
    }
}

std::vector<PeerRecord> RecordingPeer::records()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRecords;
}

bool RecordingPeer::waitFor(size_t count, int timeoutMs)
{
    long long deadline = monotonicMs() + timeoutMs;
    while (monotonicMs() < deadline) {
        if (records().size() >= count) {
            return true;
        }
        usleep(10000);
    }
    // A last look catches a record that came during the final sleep, and gives timeoutMs 0 a real
    // answer.
    return records().size() >= count;
}

void RecordingPeer::serve()
{
    while (!mStop) {
        struct pollfd p = {mFd, POLLIN, 0};
        // The short timeout lets an idle peer notice mStop within about 50 ms.
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        if (mKind == UDP) {
            char buf[2048];
            ssize_t n = recv(mFd, buf, sizeof(buf), 0);
            // Zero counts too: an empty datagram is a valid one and gets its record.
            if (n >= 0) {
                std::lock_guard<std::mutex> lock(mMutex);
                mRecords.push_back({monotonicMs(), std::string(buf, static_cast<size_t>(n)), ""});
            }
            continue;
        }
        int fd = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            serveStream(fd);
            close(fd);
        }
    }
}

void RecordingPeer::serveStream(int fd)
{
    // Stamped before reading, which can last 2 s, so ms tells when the connection was taken up.
    long long at = monotonicMs();
    std::string data = readStream(fd, mKind == HTTP);
    PeerRecord record = {at, data, ""};
    if (mKind == HTTP) {
        record.data = data.substr(0, data.find("\r\n"));
        // The leading line break keeps the match at the start of a header line. "\r\nHost:
        // cam:80\r\n" gives "cam:80"; with no such header host stays empty.
        size_t host = data.find("\r\nHost: ");
        if (host != std::string::npos) {
            host += strlen("\r\nHost: ");
            record.host = data.substr(host, data.find("\r\n", host) - host);
        }
        std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             std::to_string(mHttpBody) + "\r\nConnection: close\r\n\r\n" + std::string(mHttpBody, 'b');
        // One write: the whole body arrives as one chunk where the socket allows.
        size_t done = 0;
        while (done < answer.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would end
            // the test program.
            ssize_t n = send(fd, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mRecords.push_back(record);
}

// Binding finds a free port and closing gives it up at once, so a connection there should be
// refused; 0 means none was found.
int closedTcpPort()
{
    int port = 0;
    int fd = bindLoopback(SOCK_STREAM, &port);
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

} // namespace apptest
