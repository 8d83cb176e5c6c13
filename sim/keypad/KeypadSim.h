// Keypad microcontroller simulator: holds a pty whose slave stands in for the controller's keypad
// UART, answers the controller's queries as the keypad firmware does, checks and records every frame
// the controller sends, and injects keys, movements and faults on request of its control socket
// (protocol in KeypadSimProtocol.h). Single-threaded: one poll loop serves the pty and the clients.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/keypad/KeypadBootLoader.h"

class KeypadSim {
public:
    KeypadSim();
    ~KeypadSim();
    KeypadSim(const KeypadSim &) = delete;
    KeypadSim &operator=(const KeypadSim &) = delete;

    // Opens the pty (linked at linkPath) and the control socket; capturePath (raw bytes from the
    // controller) and logPath (one text line per frame) may be NULL. 0, or -1 with a message.
    int open(const char *linkPath, const char *controlPath, const char *capturePath, const char *logPath);
    // Serves until *stop is set or a client asks to quit; 0.
    int run(volatile sig_atomic_t *stop);
    void close();

    // Start-up settings (also reachable through "set").
    void setHardwareType(uint8_t type) { mHardwareType = type; }
    void setFeatures(uint8_t features) { mFeatures = features; }
    void setAnswers(bool on) { mAnswers = on; }
    // Starts in the boot loader, as after an update that was cut short.
    void setBootMode(bool on);

private:
    struct Client {
        int fd;
        std::string in;
    };
    struct Frame {
        uint8_t bytes[6];
        long long ms;
    };

    void onUartReadable();
    void onAppByte(uint8_t byte);
    void onBootByte(uint8_t byte);
    void onControllerFrame(const uint8_t *bytes);
    void checkParams(const uint8_t *bytes);
    void applyLed(uint8_t key, bool on);
    void answer(uint8_t cmd, uint8_t p1, uint8_t p2, uint8_t p3);
    int sendToController(const uint8_t *bytes, size_t len, int chunk, int pauseMs);
    void addError(const char *kind, const uint8_t *bytes, size_t len);
    void logLine(const char *dir, const uint8_t *bytes, size_t len);

    void onClientReadable(Client &client);
    std::string onCommand(const std::string &line);
    std::string onInject(const std::string &verb, const std::vector<long> &args);
    std::string onSet(const std::vector<std::string> &words);
    std::string listFrames() const;

    std::string mLinkPath;
    std::string mControlPath;
    int mMaster;
    // Held open so that the controller's close and reopen of the port never hang the pty up.
    int mSlave;
    int mListen;
    FILE *mCapture;
    FILE *mLog;
    std::vector<Client> mClients;
    bool mQuit;

    // Bytes from the controller not yet framed.
    std::vector<uint8_t> mRx;
    std::vector<Frame> mFrames;
    std::vector<std::string> mErrors;
    int mCommits;

    uint8_t mHardwareType;
    uint8_t mFeatures;
    bool mAnswers;
    bool mCalValid;
    int mJoyX;
    int mJoyY;
    int mJoyZ;
    int mRocker;
    bool mVersionEcho;
    uint8_t mVersion[4]; // proto, major, minor, type
    int mTone;           // -1 unset, 0 off, 1 on
    bool mLit[34];       // key lights 1..33 as shown
    bool mPending[34];   // as set, waiting for the commit in commit mode

    // The firmware runs either the application (frames) or the boot loader (its byte strings).
    bool mInBoot;
    KeypadBootLoader mBoot;
};
