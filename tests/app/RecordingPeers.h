// Loopback peers for the custom-button tests: a TCP listener, a UDP listener and a small HTTP server,
// each on a port of its own, recording what arrives with monotonic time stamps.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

struct PeerRecord {
    long long ms;     // monotonic milliseconds when it arrived
    std::string data; // TCP: what one connection carried; UDP: one datagram; HTTP: the request line
    std::string host; // HTTP: the Host header
};

class RecordingPeer {
public:
    enum Kind { TCP, UDP, HTTP };
    // httpBody: the length of the body every HTTP answer carries.
    explicit RecordingPeer(Kind kind, size_t httpBody = 16);
    ~RecordingPeer();
    RecordingPeer(const RecordingPeer &) = delete;
    RecordingPeer &operator=(const RecordingPeer &) = delete;

    int port() const { return mPort; }
    std::vector<PeerRecord> records();
    // Waits (at most timeoutMs) until count records are there; true when they are.
    bool waitFor(size_t count, int timeoutMs);

private:
    void serve();
    void serveStream(int fd);

    Kind mKind;
    size_t mHttpBody;
    int mFd;
    int mPort;
    std::atomic<bool> mStop;
    std::mutex mMutex;
    std::vector<PeerRecord> mRecords;
    std::thread mThread;
};

// A loopback TCP port that nothing listens on.
int closedTcpPort();

} // namespace apptest
