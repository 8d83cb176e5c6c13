// A display-event server of the tests' own on a socket path: it reads each request whole (header and
// the payload its evLen announces), records it, and answers it as the test scripted for its type:
// a reply (failure byte, result, body, a forged evLen, cut after some bytes, sent in drips), silence
// until the client gives up, or a close without a word. One connection at a time, like the unit's.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ScriptedReply {
    enum Mode { ANSWER, SILENT, CLOSE };
    Mode mode = ANSWER;
    uint8_t failed = 0;
    int32_t result = 0;
    std::string body;
    int32_t evLen = 0;  // 0: 144 + the body's length
    int cutAfter = -1;  // >= 0: only this many bytes of the reply are sent, then the socket closes
    int dripMs = 0;     // > 0: the reply goes out in 16-byte pieces this far apart
};

struct RecordedRequest {
    int32_t type;
    int32_t evLen;
    uint8_t evRequest;
    uint8_t evFailed;
    std::string header;  // all 144 bytes
    std::string payload;
};

class ScriptedDispEvServer {
public:
    ~ScriptedDispEvServer() { stop(); }
    // Listens on path (a file there is replaced); false when that fails.
    bool start(const std::string &path);
    void stop();
    // The answer to every later request of this type (the default: a bare success).
    void script(int32_t type, const ScriptedReply &reply);
    std::vector<RecordedRequest> requests();
    // Polls until at least n requests came; the requests then.
    std::vector<RecordedRequest> waitRequests(size_t n, int timeoutMs);

private:
    void serve();
    void handle(int fd);

    int mListenFd = -1;
    std::atomic<bool> mRunning{false};
    std::thread mThread;
    std::mutex mLock; // guards mScript and mRequests
    std::map<int32_t, ScriptedReply> mScript;
    std::vector<RecordedRequest> mRequests;
};
