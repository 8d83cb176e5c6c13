// Client of the keypad simulator's control socket, for tests and tools: starts the simulator as a
// child process (or attaches to a running one), sends commands and reads back what the controller
// sent. Not thread-safe: one client per thread.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct KeypadSimFrame {
    uint8_t bytes[6];
    long long ms; // simulator's monotonic clock, milliseconds
};

class KeypadSimClient {
public:
    KeypadSimClient();
    // Stops a simulator this client started.
    ~KeypadSimClient();
    KeypadSimClient(const KeypadSimClient &) = delete;
    KeypadSimClient &operator=(const KeypadSimClient &) = delete;

    // Starts the simulator program with --link and --control and the extra arguments, and polls its
    // control socket until it answers (at most timeoutMs); 0, or -1 (the child is then stopped).
    int start(const std::string &program, const std::string &linkPath, const std::string &controlPath,
              const std::vector<std::string> &extraArgs = {}, int timeoutMs = 5000);
    // Attaches to a simulator someone else started; polls like start.
    int attach(const std::string &controlPath, int timeoutMs = 5000);
    // Stops the simulator this client started (SIGTERM to its own pid, then waits for it); 0.
    int stop();
    pid_t pid() const { return mPid; }

    // Sends one command line and reads its reply line (without the newline) into reply;
    // 0 when the reply starts with "ok", -1 otherwise.
    int command(const std::string &line, std::string *reply = nullptr);
    // Every frame the controller sent since the start or the last "clear"; 0 or -1.
    int frames(std::vector<KeypadSimFrame> *out);
    // The simulator's findings on the controller's bytes ("sum:...", "junk:..." ...); 0 or -1.
    int errors(std::vector<std::string> *out);
    // Number of frames received, -1 on failure.
    int frameCount();
    // Polls until at least n frames were received; 0, or -1 after timeoutMs.
    int waitFrames(int n, int timeoutMs = 5000);

private:
    int connectOnce(const std::string &controlPath);
    int pollConnect(const std::string &controlPath, int timeoutMs);
    int listReply(const std::string &line, std::vector<std::string> *words);

    pid_t mPid;
    int mFd;
    std::string mIn;
};

// "ff 01 0d ..." style text of frame bytes, for test messages.
std::string keypadSimHex(const uint8_t *bytes, size_t len);
