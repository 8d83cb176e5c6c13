// Simulated ONVIF camera: SOAP 1.2 over HTTP on a loopback port, with device, media, PTZ, imaging,
// the maker's pattern extension and the thermal service. It checks WS-UsernameToken digests and HTTP
// digests with a checker of its own, keeps PTZ and imaging state, answers from fixtures typed from
// the official definitions, can fault, stall or hang up per operation, and records every exchange.
// Tests run it in-process (start/stop); sim/onvif/onvif_sim.cpp runs it as a program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum OnvifSimAuth {
    ONVIF_SIM_AUTH_NONE,           // everything is accepted
    ONVIF_SIM_AUTH_WSSE,           // a valid UsernameToken digest in the SOAP header
    ONVIF_SIM_AUTH_DIGEST,         // HTTP digest, lenient: any nonce it issued, any nonce count
    ONVIF_SIM_AUTH_DIGEST_STRICT,  // HTTP digest counting requests: a zero or repeated nonce count
                                   // is refused with a fresh nonce
    ONVIF_SIM_AUTH_DIGEST_EXPIRE,  // HTTP digest whose nonces serve nonceUses requests, then go stale
    ONVIF_SIM_AUTH_BASIC_ONLY,     // challenges with HTTP Basic only (a client must never answer it)
};

// How the camera misbehaves on one operation.
enum OnvifSimFault {
    ONVIF_SIM_FAULT_NONE,
    ONVIF_SIM_FAULT_SENDER,    // HTTP 400, SOAP Sender fault ter:InvalidArgVal
    ONVIF_SIM_FAULT_RECEIVER,  // HTTP 500, SOAP Receiver fault ter:ActionNotSupported
    ONVIF_SIM_FAULT_HTTP500,   // HTTP 500 with no SOAP body
    ONVIF_SIM_FAULT_MALFORMED, // HTTP 200 with XML that does not parse
    ONVIF_SIM_FAULT_STALL,     // reads the request and never answers
    ONVIF_SIM_FAULT_CLOSE,     // hangs up without answering
};

// How the camera treats preset tokens.
enum OnvifSimPresets {
    ONVIF_SIM_PRESETS_ANY,    // any token names a preset; SetPreset with a new token makes it
    ONVIF_SIM_PRESETS_ISSUED, // tokens are the camera's own (presetTokenPrefix and a serial from 1, in
                              // order of creation); a token it did not issue is refused with
                              // ter:NoToken, a name already in use with ter:PresetExist
};

struct OnvifSimConfig {
    OnvifSimAuth auth = ONVIF_SIM_AUTH_WSSE;
    std::string username = "admin";
    std::string password = "cam-secret";
    std::string realm = "onvif-sim";
    int nonceUses = 2; // ONVIF_SIM_AUTH_DIGEST_EXPIRE
    // Host and port the camera names in its service addresses ("" and 0: the address it listens on).
    std::string advertisedHost;
    int advertisedPort = 0;
    bool ptzService = true;
    bool imagingService = true;
    bool patternExtension = true;
    bool deviceCapability = true;
    int profiles = 2;
    // Local and UTC date and time answered by GetSystemDateAndTime: year, month, day, hour, minute, second.
    int localDate[6] = {2025, 3, 14, 9, 26, 53};
    int utcDate[6] = {2025, 3, 14, 8, 26, 53};
    bool answerDate = true;
    // PTZ node
    float panRange[2] = {-1.0f, 1.0f};
    float tiltRange[2] = {-1.0f, 1.0f};
    float zoomRange[2] = {-1.0f, 1.0f};
    bool velocitySpaces = true;
    int maxPresets = 255;
    int maxTours = 8; // 0: the node names no preset-tour support
    int presets = 3;
    OnvifSimPresets presetTokens = ONVIF_SIM_PRESETS_ANY;
    std::string presetTokenPrefix = "PresetToken_";
    // A Stop stops every movement whose flag is absent or true, as the PTZ definitions say; off, an
    // absent flag stops it only when both are absent.
    bool strictStop = false;
    int tours = 1;
    int tourSpots = 2;
    int64_t stayTimeRange[2] = {1000, 60000}; // milliseconds
    int patterns = 2;
    // Imaging options
    float irisRange[2] = {0.0f, 22.0f};
    float exposureTimeRange[2] = {1.0f, 40000.0f};
    float gainRange[2] = {0.0f, 100.0f};
    float gainCbRange[2] = {0.0f, 255.0f};
    float gainCrRange[2] = {0.0f, 255.0f};
    float focusSpeedRange[2] = {-1.0f, 1.0f};
    std::map<std::string, OnvifSimFault> faults; // by operation, e.g. "GetProfiles" or "PTZ.Stop"
};

// One request as the camera received it.
struct OnvifSimExchange {
    std::string operation;     // service-qualified for the two Stop operations: "PTZ.Stop", "Imaging.Stop"
    std::string path;
    std::string authorization; // the HTTP Authorization header, "" when absent
    std::string body;
    int status = 0;            // the HTTP status answered, 0 when none was sent
    std::string presetToken;   // of SetPreset, GotoPreset, RemovePreset: the token named or given
};

// The camera's state, as its operations change it.
struct OnvifSimState {
    float panTiltVelocity[2] = {0, 0};
    float zoomVelocity = 0;
    bool panTiltMoving = false;
    bool zoomMoving = false;
    std::string lastPreset;          // token of the last GotoPreset
    std::map<std::string, std::string> presets; // token -> name
    int presetsIssued = 0;           // serial of the last token the camera issued
    // Where the camera points (tests set it); SetPreset keeps it per token, GotoPreset goes back.
    float position[2] = {0, 0};
    std::map<std::string, std::pair<float, float>> presetPositions;
    bool atHome = false;
    std::string lastTourOperation;   // "token Operation"
    int toursCreated = 0;
    std::string lastPattern;         // "Operation token"
    // Imaging settings
    int focusMode = 0;
    float focusSpeed = 0;
    bool focusMoving = false;
    int exposureMode = 0;
    float exposureTime = 100.0f;
    float gain = 10.0f;
    float iris = 10.0f;
    int backlightMode = 0;
    int whiteBalanceMode = 0;
    float crGain = 100.0f;
    float cbGain = 100.0f;
};

class OnvifCameraSim {
public:
    explicit OnvifCameraSim(const OnvifSimConfig &config = OnvifSimConfig());
    ~OnvifCameraSim();
    OnvifCameraSim(const OnvifCameraSim &) = delete;
    OnvifCameraSim &operator=(const OnvifCameraSim &) = delete;

    // Listens on address:port (0: any free port); 0 or -1.
    int start(int port = 0, const std::string &address = "127.0.0.1");
    // Appends "<ms> READY onvif <port>" once listening and "<ms> RX <operation> <status> <pan> <tilt>
    // <zoom>" (the velocities after the exchange, then the preset token of a preset operation) per
    // request to path. Call before start.
    int setRecordFile(const std::string &path);
    void stop();
    int port() const { return mPort; }

    // The configuration may be changed while the camera runs.
    void setFault(const std::string &operation, OnvifSimFault fault);
    void setAuth(OnvifSimAuth auth);

    std::vector<OnvifSimExchange> exchanges();
    std::vector<std::string> operations(); // the operation of each exchange, in order
    void clearExchanges();
    OnvifSimState state();
    void setState(const OnvifSimState &state);

private:
    void serve();
    void handle(int fd);
    std::string answer(OnvifSimExchange &exchange, const std::string &method, const std::string &body,
                       bool *stall, bool *close);
    std::string dispatch(const std::string &operation, void *request, std::string *fault);
    bool checkWsse(void *document);
    bool checkDigest(const std::string &authorization, std::string *challenge);
    std::string serviceAddress(const char *path);

    OnvifSimConfig mConfig;
    OnvifSimState mState;
    std::vector<OnvifSimExchange> mExchanges;
    std::map<std::string, int> mNonces; // issued nonce -> uses (or last nonce count when strict)
    int mNonceSerial = 0;
    std::mutex mMutex;
    int mListenFd = -1;
    int mWakeFd[2] = {-1, -1};
    int mPort = 0;
    FILE *mRecord = nullptr;
    std::thread mThread;
};
