// ONVIF answers the client parses: each query and command of the client against a camera thread on
// the loopback address that takes the HTTP request and answers every connection with the input's
// bytes (HTTP status line, headers, SOAP body), then closes, so no call waits for its time-out. Runs
// in the unit's sandbox, whose loopback is its own.
//
// Input: an operation byte, then the answer.
#include "camera/onvif/OnvifContext.h"
#include "camera/onvif/OnvifOperations.h"
#include "fuzz/FuzzSupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int gPort = 0;
// The answer of the current input; the camera thread copies it per connection.
std::mutex &gMutex = *new std::mutex;
std::string &gAnswer = *new std::string;

// Reads the request's header and as much body as it names (bounded), so the client's send completes.
void readRequest(int fd)
{
    std::string request;
    char buf[4096];
    size_t body = std::string::npos;
    size_t want = 0;
    while (request.size() < 256 * 1024) {
        if (body != std::string::npos && request.size() >= body + want) {
            return;
        }
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            return;
        }
        request.append(buf, n);
        if (body == std::string::npos && (body = request.find("\r\n\r\n")) != std::string::npos) {
            body += 4;
            const char *length = strcasestr(request.c_str(), "Content-Length:");
            want = length != nullptr ? strtoul(length + 15, nullptr, 10) : 0;
        }
    }
}

void cameraThread(int listenFd)
{
    for (;;) {
        int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        struct timeval tv = {2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        readRequest(fd);
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            answer = gAnswer;
        }
        send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        close(fd);
    }
}

void setXaddr(char *out, const char *path)
{
    snprintf(out, ONVIF_XADDR_SIZE, "http://127.0.0.1:%d%s", gPort, path);
}

int runOperation(OnvifContext *c, uint8_t operation)
{
    OnvifPresetRequest preset = {};
    preset.number = 1;
    strcpy(preset.name, "Preset 1");
    strcpy(preset.token, "preset_1");
    OnvifPatternRequest pattern = {};
    pattern.number = 1;
    strcpy(pattern.token, "pattern_1");
    OnvifFocusRequest focus = {1, 0.5f};
    float velocity[2] = {0.5f, -0.5f};
    int channel = 1;
    float value = 50.0f;
    switch (operation % 20) {
    case 0: return onvifGetCapabilities(c);
    case 1: return onvifGetSystemDateAndTime(c);
    case 2: return onvifGetDeviceInfomation(c);
    case 3: return onvifGetProfiles(c);
    case 4: return onvifGetStreamUri(c, &channel);
    case 5: return onvifGetNodes(c);
    case 6: return onvifGetPresets(c);
    case 7: return onvifCreatePreset(c, &preset);
    case 8: return onvifGetPresetTours(c);
    case 9: return onvifGetPresetTourOptions(c);
    case 10: return onvifCreatePresetTour(c, nullptr);
    case 11: return onvifGetImagingOptions(c);
    case 12: return onvifGetImagingSettings(c);
    case 13: return onvifGetFocusMoveOption(c);
    case 14: return onvifGetPatternsHik(c);
    case 15: return onvifThermalGetZoomMode(c);
    case 16: return onvifContinuousMovePanTilt(c, velocity);
    case 17: return onvifSetBrightness(c, &value);
    case 18: return onvifFocusMove(c, &focus);
    default: return onvifRunPatternHik(c, &pattern);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        perror("camera socket");
        abort();
    }
    gPort = ntohs(addr.sin_port);
    std::thread(cameraThread, fd).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t operation = in.byte();
    size_t got = 0;
    const uint8_t *answer = in.rest(&got);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gAnswer.assign(reinterpret_cast<const char *>(answer), got);
    }
    OnvifContext *c = onvifCreateContext();
    c->type = ONVIF_TYPE_PATTERN;
    c->auth.authMode = ONVIF_AUTH_NONE;
    c->port = gPort;
    strcpy(c->ip, "127.0.0.1");
    c->profileNum = 1;
    strcpy(c->profiles[0].token, "profile_1");
    strcpy(c->profiles[0].sourceToken, "source_1");
    setXaddr(c->deviceXaddr, "/onvif/device_service");
    setXaddr(c->mediaXaddr, "/onvif/media_service");
    setXaddr(c->ptzXaddr, "/onvif/ptz_service");
    setXaddr(c->imagingXaddr, "/onvif/imaging_service");
    setXaddr(c->extXaddr, "/onvif/ptz_ext");
    setXaddr(c->thermalXaddr, "/onvif/thermal");
    runOperation(c, operation);
    onvifDestroyContext(&c);
    return 0;
}
