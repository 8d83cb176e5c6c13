// Benchmarks of the main road, run inside the sandbox against the real ptz_keyboard and simulators:
// start-up time, idle cost and memory, joystick-to-wire latency and the camera command round trip.
// Prints min / median / p99 / max of each figure; never fails on a figure.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>
#include <poll.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "bench/BenchStats.h"
#include "camera/Connect.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "camera/ProtocolFactory.h"
#include "common/Uart.h"
#include "sim/pelco/PelcoReceiver.h"
#include "store/ConfigXml.h"
#include "store/DatabaseVideoConf.h"
#include "store/DeviceInfo.h"
#include "sim/keypad/KeypadSimClient.h"
#include "sim/onvif/OnvifCameraSim.h"
#include "tests/system/SystemHarness.h"

using namespace harness;

namespace {
double nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void sleepMs(int ms)
{
    struct timespec d = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&d, &d) != 0 && errno == EINTR) {
    }
}

// CPU time (user + system) of a process in seconds, from /proc.
double cpuSeconds(pid_t pid)
{
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    // Fields after the command: state is field 3; utime and stime are fields 14 and 15.
    std::vector<std::string> fields;
    size_t pos = close + 2;
    while (pos < stat.size()) {
        size_t end = stat.find(' ', pos);
        fields.push_back(stat.substr(pos, end - pos));
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    if (fields.size() < 13) {
        return -1;
    }
    double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (atof(fields[11].c_str()) + atof(fields[12].c_str())) / ticks;
}

long statusKb(pid_t pid, const char *key)
{
    std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find(key);
    return at == std::string::npos ? -1 : atol(status.c_str() + at + strlen(key) + 1);
}

// Resident memory of the process: all of it, what is its own (private pages: heap, stacks, written
// data), and its proportional share of the libraries it maps with other processes.
void printMemory(const std::string &label, pid_t pid)
{
    std::string rollup = readFile("/proc/" + std::to_string(pid) + "/smaps_rollup");
    auto field = [&rollup](const char *key) {
        size_t at = rollup.find(std::string("\n") + key);
        return at == std::string::npos ? -1L : atol(rollup.c_str() + at + strlen(key) + 1);
    };
    long priv = field("Private_Clean:") + field("Private_Dirty:");
    printf("%-44s VmRSS %ld kB (own %ld kB, PSS %ld kB)  VmHWM %ld kB\n", label.c_str(), statusKb(pid, "VmRSS:"), priv,
           field("Pss:"), statusKb(pid, "VmHWM:"));
    fflush(stdout);
}

// Standard output to /dev/null while it lives: the camera classes log every call there, and the
// figures must stay readable.
struct QuietStdout {
    int saved;
    QuietStdout()
    {
        fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

void resetLog()
{
    unlink(APP_LOG);
}

// A fresh copy of the flash as the sandbox made it.
void freshFlash()
{
    system("rm -rf /mnt/mtd/* && cp -a \"$PTZ_BUILD_DIR\"/mtd/. /mnt/mtd/ && rm -f /mnt/mtd/.staged && "
           "find /mnt/mtd -name .keep -delete; mkdir -p /mnt/mtd/oem/bin; "
           "for t in himm lineside_agent export.sh import.sh; do install -m 0755 \"$PTZ_REPO\"/platform/standin/record /mnt/mtd/oem/bin/$t; done");
}

// From exec to the log line the controller writes as it enters its run loop.
void benchStartup(int runs)
{
    std::vector<double> samples;
    for (int i = 0; i < runs; i++) {
        resetLog();
        Unit unit;
        if (!unit.startLinks()) {
            printf("start-up: simulators did not start\n");
            return;
        }
        double t0 = nowMs();
        unit.pid = startProcess({unitPath()}, "/dev/null");
        bool up = false;
        while (nowMs() - t0 < 10000) {
            if (readFile(APP_LOG).find("controller running") != std::string::npos) {
                up = true;
                break;
            }
            struct timespec d = {0, 200000};
            nanosleep(&d, nullptr);
        }
        double t1 = nowMs();
        if (!up) {
            printf("start-up: the controller did not reach its run loop\n");
            return;
        }
        samples.push_back(t1 - t0);
    }
    benchPrint("start-up: exec to run loop", "ms", samples);
    printf("%-44s (the first connection sleeps 805 ms by design, so the LCD shows the camera first)\n", "");
}

void waitForConnections();

// Context switches (voluntary and not) of every thread of a process, by thread name: each is one
// wake-up of that thread at the least.
std::vector<std::pair<std::string, long>> threadSwitches(pid_t pid)
{
    std::vector<std::pair<std::string, long>> out;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        return out;
    }
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::string task = dir + "/" + e->d_name;
        std::string name = readFile(task + "/comm");
        while (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        std::string status = readFile(task + "/status");
        long n = 0;
        for (const char *key : {"\nvoluntary_ctxt_switches:", "\nnonvoluntary_ctxt_switches:"}) {
            size_t at = status.find(key);
            if (at != std::string::npos) {
                n += atol(status.c_str() + at + strlen(key));
            }
        }
        out.push_back({name + "/" + e->d_name, n});
    }
    closedir(d);
    return out;
}

void benchIdle(int seconds)
{
    resetLog();
    Unit unit;
    if (!unit.startLinks() || !unit.start()) {
        printf("idle: the unit did not start\n");
        return;
    }
    waitForConnections();
    sleepMs(1000);
    printMemory("memory after start", unit.pid);
    std::vector<std::pair<std::string, long>> s0 = threadSwitches(unit.pid);
    double c0 = cpuSeconds(unit.pid);
    double t0 = nowMs();
    sleepMs(seconds * 1000);
    double c1 = cpuSeconds(unit.pid);
    double t1 = nowMs();
    std::vector<std::pair<std::string, long>> s1 = threadSwitches(unit.pid);
    double span = (t1 - t0) / 1000.0;
    printf("%-44s %.3f %% of one core over %.1f s\n", "idle CPU on the control page", 100.0 * (c1 - c0) / span, span);
    long total = 0;
    std::string perThread;
    for (const auto &after : s1) {
        for (const auto &before : s0) {
            if (before.first == after.first) {
                long n = after.second - before.second;
                total += n;
                if (n > 0) {
                    char part[96];
                    snprintf(part, sizeof(part), "%s%s %.1f", perThread.empty() ? "" : ", ",
                             after.first.substr(0, after.first.rfind('/')).c_str(), static_cast<double>(n) / span);
                    perThread += part;
                }
            }
        }
    }
    printf("%-44s %.1f per second, %zu threads\n", "idle wake-ups (context switches)", static_cast<double>(total) / span, s1.size());
    printf("%-44s %s\n", "", perThread.c_str());
    fflush(stdout);
}
// The camera simulator of the network benchmarks, in the sandbox's camera namespace.
constexpr const char *BENCH_CAMERA_IP = "192.168.5.170";
constexpr int VISCA_IP_PORT = 52381;

// The connection request of the network camera in the camera namespace.
ConnectInfo benchCameraInfo(int protocol, int port, const char *user, const char *password)
{
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = protocol;
    info.port = port;
    info.address = 1;
    snprintf(info.host, sizeof(info.host), "%s", BENCH_CAMERA_IP);
    snprintf(info.username, sizeof(info.username), "%s", user);
    snprintf(info.password, sizeof(info.password), "%s", password);
    return info;
}

struct CamSim {
    pid_t pid = -1;
    std::string record;
    bool start(const std::vector<std::string> &args)
    {
        record = "/tmp/bench-visca-sim.rec";
        unlink(record.c_str());
        std::vector<std::string> argv = {std::string(getenv("PTZ_REPO") ? getenv("PTZ_REPO") : ".") + "/platform/sandbox-cam",
                                         buildDir() + "/sim/visca/visca_sim"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back("--record");
        argv.push_back(record);
        pid = startProcess(argv, "/tmp/bench-visca-sim.out");
        return pid > 0 && waitForText(record, "READY", 5000);
    }
    ~CamSim() { stopProcess(pid); }
};

std::vector<uint8_t> parseHex(const std::string &text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size();) {
        if (isxdigit(static_cast<unsigned char>(text[i])) && isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            bytes.push_back(static_cast<uint8_t>(strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            i++;
        }
    }
    return bytes;
}

// The VISCA payloads (header stripped) of the datagrams the simulator received, oldest first.
std::vector<std::vector<uint8_t>> receivedPayloads(const std::string &record)
{
    std::vector<std::vector<uint8_t>> out;
    std::string data = readFile(record);
    for (size_t at = data.find(" RX "); at != std::string::npos; at = data.find(" RX ", at + 1)) {
        size_t end = data.find('\n', at);
        std::vector<uint8_t> bytes = parseHex(data.substr(at + 4, end == std::string::npos ? end : end - at - 4));
        if (bytes.size() > 8) {
            out.emplace_back(bytes.begin() + 8, bytes.end());
        }
    }
    return out;
}

// The bare exchange: what any VISCA-over-IP client must do at the least. One connected UDP socket
// sends a command datagram and reads until the completion that carries the same sequence number.
struct BareViscaIp {
    int fd = -1;
    uint32_t sequence = 0x40000000; // far from the unit's numbers; the simulator keeps none per peer
    bool open()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        struct sockaddr_in peer = {};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(VISCA_IP_PORT);
        inet_pton(AF_INET, BENCH_CAMERA_IP, &peer.sin_addr);
        struct timeval tv = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        return fd >= 0 && connect(fd, reinterpret_cast<struct sockaddr *>(&peer), sizeof(peer)) == 0;
    }
    // true when the completion came
    bool exchange(const std::vector<uint8_t> &payload)
    {
        sequence++;
        uint8_t out[64];
        size_t n = payload.size();
        const uint8_t header[8] = {0x01, 0x00, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), static_cast<uint8_t>(sequence >> 24),
                                   static_cast<uint8_t>(sequence >> 16), static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)};
        memcpy(out, header, 8);
        memcpy(out + 8, payload.data(), n);
        if (send(fd, out, n + 8, 0) != static_cast<ssize_t>(n + 8)) {
            return false;
        }
        uint8_t in[64];
        for (;;) {
            ssize_t got = recv(fd, in, sizeof(in), 0);
            if (got <= 0) {
                return false;
            }
            // Reply (01 11) of our sequence number whose message is a completion, z0 5y FF.
            if (got >= 11 && in[0] == 0x01 && in[1] == 0x11 && memcmp(in + 4, out + 4, 4) == 0 && (in[9] & 0xF0) == 0x50) {
                return true;
            }
        }
    }
    ~BareViscaIp()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// ProtocolFactory::ptzCtrl on a VISCA-over-IP camera with response on, against the bare exchange of
// the same messages with the same simulator. The two alternate sample by sample, and which of them goes
// first swaps every pair, so that neither gets the warmer caches, the faster clock or the quieter
// moment of a shared machine.
void benchRoundTrip(int runs)
{
    CamSim sim;
    if (!sim.start({"--transport", "visca-ip", "--bind", BENCH_CAMERA_IP, "--port", std::to_string(VISCA_IP_PORT), "--delay-ms", "0"})) {
        printf("round trip: the VISCA-over-IP simulator did not start\n");
        return;
    }
    ConnectInfo info = benchCameraInfo(PROTOCOL_SONY_VISCA_UDP, VISCA_IP_PORT, "", "");
    ProtocolFactory *camera = nullptr;
    int rc;
    {
        QuietStdout quiet;
        rc = createConnect(&camera, &info, 1);
    }
    if (rc != 0 || camera == nullptr) {
        printf("round trip: createConnect failed\n");
        return;
    }
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.panSpeed = 10;
    param.tiltSpeed = 10;
    const int cmds[2] = {CTRL_PTZ_UP, CTRL_PTZ_STOP};
    // The bare exchange sends the very messages the unit sent: the move and the stop, as received.
    size_t before = receivedPayloads(sim.record).size();
    {
        QuietStdout quiet; // the reply to the connection's reset is logged on the first command
        for (int cmd : cmds) {
            camera->ptzCtrl(cmd, &param);
        }
    }
    waitForText(sim.record, " TX ", 1000);
    sleepMs(50);
    std::vector<std::vector<uint8_t>> got = receivedPayloads(sim.record);
    BareViscaIp bare;
    if (got.size() < before + 2 || !bare.open()) {
        printf("round trip: bare VISCA-over-IP set-up failed\n");
        destroyConnect(&camera);
        return;
    }
    const std::vector<uint8_t> messages[2] = {got[got.size() - 2], got[got.size() - 1]};
    std::vector<double> unitMs;
    std::vector<double> bareMs;
    std::vector<double> diffMs;
    for (int i = 0; i < runs; i++) {
        int which = i & 1; // move, then stop
        double u = 0;
        double b = 0;
        bool ok = true;
        for (int turn = 0; turn < 2 && ok; turn++) {
            bool unitTurn = (turn == 0) == ((i >> 1) % 2 == 0);
            double t0 = nowMs();
            if (unitTurn) {
                ok = camera->ptzCtrl(cmds[which], &param) == CTRL_RESULT_SUCC;
                u = nowMs() - t0;
            } else {
                ok = bare.exchange(messages[which]);
                b = nowMs() - t0;
            }
        }
        if (!ok) {
            printf("round trip: an exchange failed at sample %d\n", i);
            break;
        }
        unitMs.push_back(u);
        bareMs.push_back(b);
        diffMs.push_back(u - b);
    }
    destroyConnect(&camera);
    benchPrint("round trip: ptzCtrl, VISCA-over-IP, response on", "ms", unitMs);
    benchPrint("round trip: bare VISCA-over-IP exchange", "ms", bareMs);
    benchPrint("round trip: ptzCtrl minus bare, pair by pair", "ms", diffMs);
    if (!unitMs.empty()) {
        printf("%-44s %.2f\n", "round trip: ratio of medians (ptzCtrl / bare)", benchStats(unitMs).median / benchStats(bareMs).median);
    }
    fflush(stdout);
}
// The ONVIF camera simulator in the camera namespace, WS-UsernameToken digest on.
constexpr const char *ONVIF_USER = "admin";
constexpr const char *ONVIF_PASSWORD = "cam-secret";
constexpr int ONVIF_PORT = 80;

struct OnvifSim {
    pid_t pid = -1;
    std::string record = "/tmp/bench-onvif-sim.rec";
    bool start(const char *auth = "wsse", int port = ONVIF_PORT)
    {
        unlink(record.c_str());
        pid = startProcess({std::string(getenv("PTZ_REPO") ? getenv("PTZ_REPO") : ".") + "/platform/sandbox-cam",
                            buildDir() + "/sim/onvif/onvif_sim", "--bind", BENCH_CAMERA_IP, "--port", std::to_string(port),
                            "--auth", auth, "--user", ONVIF_USER, "--password", ONVIF_PASSWORD, "--record", record},
                           "/tmp/bench-onvif-sim.out");
        return pid > 0 && waitForText(record, "READY", 5000);
    }
    ~OnvifSim() { stopProcess(pid); }
};

// The speeds of the ONVIF moves: beyond full speed, so every move goes at the range's end.
CtrlParam onvifMoveParam()
{
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.panSpeed = 10;
    param.tiltSpeed = 10;
    return param;
}

// The SOAP body of the unit's ContinuousMove for param's CTRL_PTZ_UP: a camera object set up against
// a simulator in this process, which keeps what it receives. "" when that failed.
std::string unitMoveBody(const CtrlParam &param)
{
    OnvifCameraSim capture;
    if (capture.start() != 0) {
        return "";
    }
    ConnectInfo info = benchCameraInfo(PROTOCOL_ONVIF, capture.port(), ONVIF_USER, ONVIF_PASSWORD);
    snprintf(info.host, sizeof(info.host), "127.0.0.1");
    ProtocolFactory *camera = nullptr;
    std::string body;
    if (createConnect(&camera, &info, 1) == 0 && camera != nullptr) {
        capture.clearExchanges();
        CtrlParam copy = param;
        camera->ptzCtrl(CTRL_PTZ_UP, &copy);
        std::vector<OnvifSimExchange> seen = capture.exchanges();
        if (seen.size() == 1 && seen[0].operation == "ContinuousMove" && seen[0].status == 200) {
            body = seen[0].body;
        }
    }
    destroyConnect(&camera);
    capture.stop();
    return body;
}

// A client that only sends and reads: request over a new TCP connection to the ONVIF simulator, the
// answer read to its end. True on HTTP 200.
bool barePost(const std::string &request)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(ONVIF_PORT);
    inet_pton(AF_INET, BENCH_CAMERA_IP, &peer.sin_addr);
    if (fd < 0 || connect(fd, reinterpret_cast<struct sockaddr *>(&peer), sizeof(peer)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    bool ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while (ok && (n = recv(fd, buffer, sizeof(buffer), 0)) > 0) {
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return ok && answer.compare(0, 12, "HTTP/1.1 200") == 0;
}

// One run of the npm onvif client (bench/onvif_npm.js): its connection and `calls` calls alternating
// ContinuousMove and Stop. False when the client is not installed or failed.
bool npmOnvifRun(int calls, std::vector<double> *connect, std::vector<double> *move, std::vector<double> *stop, std::string *why)
{
    std::string modules = buildDir() + "/bench-npm";
    if (!fileExists(modules + "/node_modules/onvif/package.json")) {
        *why = "the npm onvif client is not installed in " + modules + " (./dev.sh bench installs it with npm)";
        return false;
    }
    std::string out = "/tmp/bench-onvif-npm.out";
    unlink(out.c_str());
    pid_t pid = startProcess({"/usr/bin/env", "node", std::string(getenv("PTZ_REPO") ? getenv("PTZ_REPO") : ".") + "/bench/onvif_npm.js", modules,
                              BENCH_CAMERA_IP, std::to_string(ONVIF_PORT), ONVIF_USER, ONVIF_PASSWORD, std::to_string(calls)},
                             out);
    int status = 0;
    if (pid <= 0 || !waitExit(pid, 120000, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        stopProcess(pid);
        *why = "the npm onvif client failed: " + readFile(out);
        return false;
    }
    std::string text = readFile(out);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        size_t space = line.find(' ');
        if (space == std::string::npos) {
            continue;
        }
        std::string kind = line.substr(0, space);
        double ms = atof(line.c_str() + space + 1);
        (kind == "connect" ? connect : kind == "move" ? move : stop)->push_back(ms);
    }
    return true;
}

void printSideBySide(const char *name, const std::vector<double> &unit, const char *otherName, const std::vector<double> &other)
{
    benchPrint(name, "ms", unit);
    if (!other.empty()) {
        benchPrint(otherName, "ms", other);
        printf("%-44s median %.1f times, p99 %.1f times the unit's\n", "", benchStats(other).median / benchStats(unit).median,
               benchStats(other).p99 / benchStats(unit).p99);
    }
}

// ptzCtrl with a continuous move and with a stop on the ONVIF simulator, and the set-up of a
// connection (createConnect: the set-up sequence, the clock taken from the camera included), beside
// the npm onvif client making the same calls against the same simulator. The two take turns in
// rounds, so that neither has the machine to itself in a quieter moment.
void benchOnvif(int calls, int setups)
{
    OnvifSim sim;
    if (!sim.start()) {
        printf("ONVIF: the simulator did not start\n");
        return;
    }
    ConnectInfo info = benchCameraInfo(PROTOCOL_ONVIF, ONVIF_PORT, ONVIF_USER, ONVIF_PASSWORD);
    CtrlParam param = onvifMoveParam();
    std::vector<double> unitSetup, unitMove, unitStop, npmSetup, npmMove, npmStop, bareMove;
    std::string why;
    bool npm = true;
    const int rounds = 4;
    std::string body;
    {
        QuietStdout quiet;
        body = unitMoveBody(param);
    }
    char head[256];
    snprintf(head, sizeof(head),
             "POST /onvif/ptz_service HTTP/1.1\r\nHost: %s\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
             "Content-Length: %zu\r\nConnection: close\r\n\r\n",
             BENCH_CAMERA_IP, body.size());
    std::string bare = body.empty() ? "" : head + body;
    for (int round = 0; round < rounds; round++) {
        QuietStdout quiet;
        ProtocolFactory *camera = nullptr;
        for (int i = 0; i < setups; i++) {
            ConnectInfo copy = info;
            double t0 = nowMs();
            int rc = createConnect(&camera, &copy, 1);
            double t1 = nowMs();
            if (rc != 0 || camera == nullptr) {
                printf("ONVIF: createConnect failed (%d)\n", rc);
                return;
            }
            unitSetup.push_back(t1 - t0);
        }
        for (int i = 0; i < calls / rounds; i++) {
            bool move = (i & 1) == 0;
            double t0 = nowMs();
            int rc = camera->ptzCtrl(move ? CTRL_PTZ_UP : CTRL_PTZ_STOP, &param);
            double t1 = nowMs();
            if (rc != CTRL_RESULT_SUCC) {
                printf("ONVIF: ptzCtrl answered %d\n", rc);
                destroyConnect(&camera);
                return;
            }
            (move ? unitMove : unitStop).push_back(t1 - t0);
            // The floor of the move: its very bytes posted bare, after the unit's stop so that both
            // find the camera at rest.
            if (!move && !bare.empty()) {
                double b0 = nowMs();
                if (barePost(bare)) {
                    bareMove.push_back(nowMs() - b0);
                }
            }
        }
        destroyConnect(&camera);
        for (int i = 0; npm && i < setups; i++) {
            // Each run connects once; the last run of the round makes the calls.
            npm = npmOnvifRun(i == setups - 1 ? calls / rounds : 0, &npmSetup, &npmMove, &npmStop, &why);
        }
    }
    printSideBySide("ONVIF move: ptzCtrl continuous move", unitMove, "ONVIF move: npm onvif ContinuousMove", npmMove);
    if (!bareMove.empty()) {
        benchPrint("  floor: bare ContinuousMove, new connection", "ms", bareMove);
        printf("%-44s median %.2f times the bare post's (%zu SOAP bytes)\n", "",
               benchStats(unitMove).median / benchStats(bareMove).median, body.size());
    } else {
        printf("ONVIF: the bare ContinuousMove could not be %s\n", body.empty() ? "captured" : "posted");
    }
    printf("%-44s (our stop is a zero-velocity move and two Stop calls, the npm client's one Stop call)\n", "");
    printSideBySide("ONVIF stop: ptzCtrl stop", unitStop, "ONVIF stop: npm onvif Stop", npmStop);
    printSideBySide("ONVIF set-up: createConnect", unitSetup, "ONVIF set-up: npm onvif connect", npmSetup);
    if (!npm) {
        printf("ONVIF: %s\n", why.c_str());
    }
    fflush(stdout);
}

// The continuous move with HTTP digest on a camera that counts the nonce (a repeated or zero count
// is refused with a fresh challenge), and how many HTTP exchanges each call costs there once the
// connection is set up: one, when the count goes on from call to call.
void benchOnvifDigest(int calls)
{
    const int port = 8000;
    OnvifSim sim;
    sim.record = "/tmp/bench-onvif-digest.rec";
    if (!sim.start("digest-count", port)) {
        printf("ONVIF digest: the simulator did not start\n");
        return;
    }
    ConnectInfo info = benchCameraInfo(PROTOCOL_ONVIF, port, ONVIF_USER, ONVIF_PASSWORD);
    CtrlParam param = onvifMoveParam();
    std::vector<double> moveMs;
    ProtocolFactory *camera = nullptr;
    size_t before = 0;
    {
        QuietStdout quiet;
        if (createConnect(&camera, &info, 1) != 0 || camera == nullptr) {
            printf("ONVIF digest: createConnect failed\n");
            return;
        }
        before = readFile(sim.record).size();
        for (int i = 0; i < calls; i++) {
            double t0 = nowMs();
            int rc = camera->ptzCtrl((i & 1) == 0 ? CTRL_PTZ_UP : CTRL_PTZ_DOWN, &param);
            double t1 = nowMs();
            if (rc != CTRL_RESULT_SUCC) {
                printf("ONVIF digest: ptzCtrl answered %d\n", rc);
                break;
            }
            moveMs.push_back(t1 - t0);
        }
        destroyConnect(&camera);
    }
    std::string seen = readFile(sim.record).substr(before);
    size_t exchanges = countOf(seen, " RX ");
    size_t refused = countOf(seen, " 401 ");
    benchPrint("ONVIF move, HTTP digest (counting camera)", "ms", moveMs);
    if (!moveMs.empty()) {
        printf("%-44s %.2f HTTP exchanges per call (%zu refused with 401)\n", "",
               static_cast<double>(exchanges) / static_cast<double>(moveMs.size()), refused);
    }
    fflush(stdout);
}

// The web road: lighttpd in front of the running controller, on a port of its own.
constexpr int WEB_PORT = 8080;
constexpr const char *WEB_HTML = "/mnt/mtd/oem/web/html";

// The factory web login, admin:admin, as an HTTP Basic credential.
constexpr const char *FACTORY_LOGIN = "YWRtaW46YWRtaW4=";

// One HTTP/1.0 request on loopback with a web login (the factory one by default) from a loopback
// source address (127.0.0.1 by default): a GET, or a POST of a JSON body when post is given; the
// status code (0 when the exchange failed) and the body in *body.
int httpRequest(const std::string &path, std::string *body, const std::string *post = nullptr,
                const char *login = FACTORY_LOGIN, const char *source = nullptr)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(WEB_PORT);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct sockaddr_in from = {};
    from.sin_family = AF_INET;
    if (fd >= 0 && source != nullptr &&
        (inet_pton(AF_INET, source, &from.sin_addr) != 1 || bind(fd, reinterpret_cast<struct sockaddr *>(&from), sizeof(from)) != 0)) {
        close(fd);
        return 0;
    }
    if (fd < 0 || connect(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof(a)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return 0;
    }
    std::string request = std::string(post != nullptr ? "POST " : "GET ") + path +
                          " HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic " + login + "\r\n";
    if (post != nullptr) {
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(post->size()) + "\r\n\r\n" + *post;
    } else {
        request += "\r\n";
    }
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return 0;
        }
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    char buf[16384];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof(buf), 0)) > 0) {
        reply.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    size_t headerEnd = reply.find("\r\n\r\n");
    if (reply.compare(0, 5, "HTTP/") != 0 || headerEnd == std::string::npos) {
        return 0;
    }
    *body = reply.substr(headerEnd + 4);
    return atoi(reply.c_str() + reply.find(' ') + 1);
}

// The save of a page with 256 network cameras, every member the device list page sends.
std::string cameraListJson(int count)
{
    std::string json = "{\"count\":" + std::to_string(count) + ",\"data\":[";
    for (int i = 1; i <= count; i++) {
        char row[512];
        snprintf(row, sizeof(row),
                 "%s{\"editDevType\":\"netType\",\"channel\":%d,\"protocol\":\"VISCA(UDP)\",\"ip\":\"192.168.%d.%d\","
                 "\"ctrlPort\":52381,\"rtspPort\":554,\"ctrlUser\":\"op\",\"ctrlPwd\":\"cam-pw\",\"rtspUser\":\"\","
                 "\"rtspPwd\":\"\",\"rtspUrl\":\"\",\"analogProtocol\":\"VISCA\",\"analogBaudrate\":9600,"
                 "\"analogAddress\":1,\"domaintype\":\"ip\",\"customnum\":0}",
                 i > 1 ? "," : "", i, 10 + i / 200, i % 200 + 1);
        json += row;
    }
    return json + "]}";
}

// The median of a over the median of b.
double medianRatio(const std::vector<double> &a, const std::vector<double> &b) { return benchStats(a).median / benchStats(b).median; }

// Timed requests: 10 clients at once, bulk requests in all; prints them and the requests per second.
double tenClients(const char *label, const std::string &path, int bulk, std::vector<double> *all)
{
    std::vector<double> each[10];
    std::atomic<int> failed(0);
    double t0 = nowMs();
    std::vector<std::thread> clients;
    for (int c = 0; c < 10; c++) {
        clients.emplace_back([&, c] {
            for (int i = 0; i < bulk / 10; i++) {
                std::string got;
                double a = nowMs();
                if (httpRequest(path, &got) != 200) {
                    failed++;
                }
                each[c].push_back(nowMs() - a);
            }
        });
    }
    for (std::thread &t : clients) {
        t.join();
    }
    double perSecond = static_cast<double>(bulk / 10 * 10) / ((nowMs() - t0) / 1000.0);
    for (const auto &v : each) {
        all->insert(all->end(), v.begin(), v.end());
    }
    benchPrint(label, "ms", *all);
    printf("%-44s %.0f requests per second, %d failed\n", "", perSecond, failed.load());
    return perSecond;
}

std::string base64(const std::string &plain)
{
    static const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t k = 0; k < plain.size(); k += 3) {
        unsigned v = static_cast<unsigned>(static_cast<unsigned char>(plain[k])) << 16;
        v |= k + 1 < plain.size() ? static_cast<unsigned>(static_cast<unsigned char>(plain[k + 1])) << 8 : 0;
        v |= k + 2 < plain.size() ? static_cast<unsigned char>(plain[k + 2]) : 0;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += k + 1 < plain.size() ? digits[(v >> 6) & 63] : '=';
        out += k + 2 < plain.size() ? digits[v & 63] : '=';
    }
    return out;
}

// Password guessing through lighttpd: 40 clients from 127.0.0.1 send the factory name with wrong
// passwords to path for the given seconds, while the owner logs in from 127.0.0.2 with the right one
// every 100 ms. Prints the guesses the unit checked per second (401: a wrong password told as such),
// the requests it turned away unchecked (429), and the owner's login times.
void guessLogins(const std::string &path, int seconds)
{
    std::atomic<bool> running(true);
    std::atomic<int> checked(0);
    std::atomic<int> turnedAway(0);
    std::atomic<int> other(0);
    std::vector<std::thread> guessers;
    double t0 = nowMs();
    for (int c = 0; c < 40; c++) {
        guessers.emplace_back([&, c] {
            for (int i = 0; running; i++) {
                // The factory name with a password that is never the right one.
                std::string login = base64("admin:g" + std::to_string(c) + "-" + std::to_string(i));
                std::string got;
                int rc = httpRequest(path, &got, nullptr, login.c_str(), "127.0.0.1");
                (rc == 401 ? checked : rc == 429 ? turnedAway : other)++;
            }
        });
    }
    std::vector<double> owner;
    int ownerFailed = 0;
    while (nowMs() - t0 < seconds * 1000.0) {
        std::string got;
        double a = nowMs();
        int rc = httpRequest(path, &got, nullptr, FACTORY_LOGIN, "127.0.0.2");
        owner.push_back(nowMs() - a);
        ownerFailed += rc == 200 ? 0 : 1;
        sleepMs(100);
    }
    running = false;
    for (std::thread &t : guessers) {
        t.join();
    }
    double elapsed = (nowMs() - t0) / 1000.0;
    printf("%-44s %.1f checked per second (%d in %.1f s), %d turned away unchecked, %d other answers\n",
           "web: wrong logins, 40 clients, one address", checked.load() / elapsed, checked.load(), elapsed,
           turnedAway.load(), other.load());
    benchPrint("web: right login meanwhile, other address", "ms", owner);
    printf("%-44s %d of %zu failed\n", "", ownerFailed, owner.size());
}

// The unit's own web programs through lighttpd against the running controller, login included: the
// device list (after a save of 256 cameras) and the settings read, each against lighttpd serving a
// static file of the same size (the floor) and a shell CGI printing it (the floor of starting any
// program); one request at a time, alternating, then 10 clients at once; then the save of 256
// cameras. Also the controller's memory before and after.
void benchWeb(int runs, int bulk, int guessSeconds)
{
    resetLog();
    Unit unit;
    if (!unit.startLinks() || !unit.start()) {
        printf("web: the unit did not start\n");
        return;
    }
    system("rm -rf /tmp/bench-cgi && mkdir -p /tmp/bench-cgi");
    for (const char *program : {"cgi_get_devices", "cgi_get_system_settings", "cgi_set_devices"}) {
        symlink((buildDir() + "/cgi/" + program).c_str(), (std::string("/tmp/bench-cgi/") + program).c_str());
    }
    setenv("PTZ_WEB_PORT", std::to_string(WEB_PORT).c_str(), 1);
    setenv("PTZ_CGI_DIR", "/tmp/bench-cgi", 1);
    pid_t web = startProcess({"/usr/sbin/lighttpd", "-D", "-f", std::string(getenv("PTZ_REPO") ? getenv("PTZ_REPO") : ".") + "/platform/web/lighttpd.conf"},
                             "/tmp/bench-lighttpd.out");
    const std::string save = "/cgi-bin/cgi_set_devices";
    const std::string cameras = cameraListJson(256);
    std::string body;
    int status = 0;
    for (int i = 0; i < 200 && (status = httpRequest(save, &body, &cameras)) == 0; i++) {
        sleepMs(20);
    }
    if (status != 200 || body.find("\"result\":\"0\"") == std::string::npos) {
        printf("web: the save of 256 cameras answered %d \"%s\": %s\n", status, body.c_str(), readFile("/tmp/bench-lighttpd.out").c_str());
        stopProcess(web);
        return;
    }
    // What each read answers, and the floors of its size.
    const std::string reads[2] = {"/cgi-bin/cgi_get_devices", "/cgi-bin/cgi_get_system_settings"};
    const std::string files[2] = {"/bench-devices.txt", "/bench-settings.txt"};
    std::string answers[2];
    for (int r = 0; r < 2; r++) {
        if (httpRequest(reads[r], &answers[r]) != 200 || answers[r].compare(0, 1, "{") != 0) {
            printf("web: %s answered \"%s\"\n", reads[r].c_str(), answers[r].c_str());
            stopProcess(web);
            return;
        }
        writeFile(WEB_HTML + files[r], answers[r]);
    }
    // The shell floor prints the settings answer; single quotes closed and reopened around each quote.
    std::string quoted;
    for (char c : answers[1]) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    writeFile("/tmp/bench-cgi/floor.sh", "#!/bin/sh\nprintf 'Content-Type: text/plain\\r\\n\\r\\n%s' '" + quoted + "'\n");
    chmod("/tmp/bench-cgi/floor.sh", 0755);
    std::string scriptBody;
    if (httpRequest("/cgi-bin/floor.sh", &scriptBody) != 200 || scriptBody != answers[1]) {
        printf("web: the shell CGI floor answered \"%s\"\n", scriptBody.c_str());
    }
    waitForConnections();
    printMemory("memory before the web requests", unit.pid);
    // One at a time, every order in turn.
    const std::string paths[5] = {reads[0], files[0], reads[1], files[1], "/cgi-bin/floor.sh"};
    std::vector<double> samples[5];
    for (int i = 0; i < runs; i++) {
        for (int turn = 0; turn < 5; turn++) {
            int which = (turn + i) % 5;
            std::string got;
            double t0 = nowMs();
            int rc = httpRequest(paths[which], &got);
            double t1 = nowMs();
            if (rc != 200) {
                printf("web: %s answered %d\n", paths[which].c_str(), rc);
                stopProcess(web);
                return;
            }
            samples[which].push_back(t1 - t0);
        }
    }
    char label[96];
    snprintf(label, sizeof(label), "web: device list, 256 cameras, %zu bytes", answers[0].size());
    benchPrint(label, "ms", samples[0]);
    benchPrint("web: static file of that size (floor)", "ms", samples[1]);
    printf("%-44s median %.2f times the static file\n", "", medianRatio(samples[0], samples[1]));
    snprintf(label, sizeof(label), "web: settings read, %zu bytes", answers[1].size());
    benchPrint(label, "ms", samples[2]);
    benchPrint("web: static file of that size (floor)", "ms", samples[3]);
    benchPrint("web: shell CGI printing it (process floor)", "ms", samples[4]);
    printf("%-44s median %.2f times the static file, %.2f times the shell CGI\n", "", medianRatio(samples[2], samples[3]),
           medianRatio(samples[2], samples[4]));
    // 10 clients at once on each read and on its floor.
    std::vector<double> listFloor;
    std::vector<double> listAll;
    std::vector<double> settingsFloor;
    std::vector<double> settingsAll;
    double listFloorRate = tenClients("web: 10 clients, static file (device list)", files[0], bulk, &listFloor);
    double listRate = tenClients("web: 10 clients, device list", reads[0], bulk, &listAll);
    printf("%-44s median %.2f times the static file, %.2f times fewer requests per second\n", "", medianRatio(listAll, listFloor),
           listFloorRate / listRate);
    double settingsFloorRate = tenClients("web: 10 clients, static file (settings)", files[1], bulk, &settingsFloor);
    double settingsRate = tenClients("web: 10 clients, settings read", reads[1], bulk, &settingsAll);
    printf("%-44s median %.2f times the static file, %.2f times fewer requests per second\n", "", medianRatio(settingsAll, settingsFloor),
           settingsFloorRate / settingsRate);
    // The save of 256 cameras: one JSON body, three requests to the controller (batches of 108).
    std::vector<double> saveMs;
    int saves = runs / 10 > 5 ? runs / 10 : 5;
    for (int i = 0; i < saves; i++) {
        std::string got;
        double t0 = nowMs();
        int rc = httpRequest(save, &got, &cameras);
        double t1 = nowMs();
        if (rc != 200 || got.find("\"result\":\"0\"") == std::string::npos) {
            printf("web: the save of 256 cameras answered %d \"%s\"\n", rc, got.c_str());
            break;
        }
        saveMs.push_back(t1 - t0);
    }
    snprintf(label, sizeof(label), "web: save of 256 cameras, %zu-byte body", cameras.size());
    benchPrint(label, "ms", saveMs);
    printf("%-44s median %.2f times the device list's static file\n", "", medianRatio(saveMs, samples[1]));
    // Every request above that reached the controller: the first save and reads, the single and the
    // 10-client reads, the timed saves.
    int requests = 3 + runs * 2 + bulk / 10 * 10 * 2 + static_cast<int>(saveMs.size());
    printMemory("memory after " + std::to_string(requests) + " CGI requests", unit.pid);
    guessLogins(reads[1], guessSeconds);
    stopProcess(web);
    unlink((WEB_HTML + files[0]).c_str());
    unlink((WEB_HTML + files[1]).c_str());
}

// Start-up connects camera 1, and the network set-up that follows connects it again; keys are dropped
// while a connection is made, so the benchmark starts once both are done.
void waitForConnections()
{
    double deadline = nowMs() + 5000;
    while (countOf(readFile(APP_LOG), "camera 1 connected") < 2 && nowMs() < deadline) {
        sleepMs(10);
    }
    sleepMs(100);
}

// Camera 1 of the flash: stored in devices.db, reached over the given interface.
bool storeCamera1(int networkProtocol, int analogProtocol, bool network, const char *ip, int port)
{
    DatabaseVideoConf db;
    if (db.init() != 0) {
        return false;
    }
    DeviceInfo camera;
    camera.channel = 1;
    camera.address = 1;
    camera.baudrate = 9600;
    camera.networkProtocol = networkProtocol;
    camera.analogProtocol = analogProtocol;
    camera.ctrlPort = port;
    snprintf(camera.ip, sizeof(camera.ip), "%s", ip);
    camera.editDevType = network ? EDIT_DEV_TYPE_NET : EDIT_DEV_TYPE_ANALOG;
    if (db.addDevice(&camera, sizeof(camera)) != 0) {
        return false;
    }
    return xmlModifyActiveIf("/mnt/mtd/param/config/config.xml", network ? 1 : 0) == 0;
}

// Joystick moves alternate between two deflections so that no frame repeats the previous one; each
// move is followed by the centre, whose stop is timed as well.
struct JoystickMove {
    int dir;
    int deflection;
};
const JoystickMove BENCH_MOVES[] = {{3, 0x0A}, {2, 0xA0}, {4, 0x07}, {1, 0x70}};

// Where the camera side of a joystick road is read: how many commands it has received so far, and
// the monotonic time (ms) at which command i arrived.
struct CameraWire {
    std::function<void()> settle;
    std::function<size_t()> count;
    std::function<double(size_t)> stampMs;
};

// From the keypad simulator's frame (the request to it is sent at t0) to the camera's receipt of the
// command it caused, for moves and for the stops that follow them. False when a command did not come.
bool timeJoystick(const char *label, int moves, KeypadSimClient &keypad, const CameraWire &wire, std::vector<double> *move,
                  std::vector<double> *stop)
{
    for (int i = 0; i < moves; i++) {
        const JoystickMove &m = BENCH_MOVES[i % 4];
        for (int phase = 0; phase < 2; phase++) {
            wire.settle();
            size_t before = wire.count();
            char line[64];
            if (phase == 0) {
                snprintf(line, sizeof(line), "joy %d %d", m.dir, m.deflection);
            } else {
                snprintf(line, sizeof(line), "joy 0 0");
            }
            double t0 = nowMs();
            if (keypad.command(line) != 0) {
                printf("%s: the keypad simulator refused \"%s\"\n", label, line);
                return false;
            }
            while (wire.count() <= before && nowMs() - t0 < 2000) {
                struct timespec d = {0, 100000};
                nanosleep(&d, nullptr);
            }
            if (wire.count() <= before) {
                printf("%s: no command for \"%s\"\n", label, line);
                if (getenv("PTZ_BENCH_DEBUG") != nullptr) {
                    printf("%s\n", readFile(APP_LOG).c_str());
                }
                return false;
            }
            (phase == 0 ? move : stop)->push_back(wire.stampMs(before) - t0);
            // Spaced by 40..55 ms so that the events fall on every phase of any period left.
            sleepMs(40 + rand() % 16);
        }
    }
    return true;
}

// The floor of a joystick road: the same keypad simulator, ptys, sockets and camera simulator with a
// bare relay in place of the controller, which answers each keypad frame with one fixed command.
class BareRelay {
public:
    // send(fd of the camera side, centre) writes the command; the camera side is opened by open().
    BareRelay(std::function<int()> open, std::function<void(int, bool)> send) : mOpen(open), mSend(send) {}
    bool start()
    {
        mIn = initUart("/dev/ttyAMA2", 9600, 8, 1, 'N');
        mOut = mOpen();
        if (mIn < 0 || mOut < 0) {
            return false;
        }
        mRunning = true;
        mThread = std::thread([this] { run(); });
        return true;
    }
    ~BareRelay()
    {
        mRunning = false;
        if (mThread.joinable()) {
            mThread.join();
        }
        if (mIn >= 0) {
            close(mIn);
        }
        if (mOut >= 0) {
            close(mOut);
        }
    }

private:
    void run()
    {
        uint8_t frame[6];
        size_t have = 0;
        while (mRunning) {
            struct pollfd p = {mIn, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            ssize_t n = read(mIn, frame + have, sizeof(frame) - have);
            if (n <= 0) {
                continue;
            }
            have += static_cast<size_t>(n);
            if (have == sizeof(frame)) {
                have = 0;
                if (frame[0] == 0xFF && frame[1] == 0x02) {
                    mSend(mOut, frame[3] == 0);
                }
            }
        }
    }
    std::function<int()> mOpen;
    std::function<void(int, bool)> mSend;
    int mIn = -1;
    int mOut = -1;
    std::atomic<bool> mRunning{false};
    std::thread mThread;
};

void printRoad(const char *name, const std::vector<double> &samples, const std::vector<double> &floor)
{
    benchPrint(name, "ms", samples);
    if (!samples.empty() && !floor.empty()) {
        printf("%-44s median %.3f ms over the bare relay's (%.3f ms); p99 %.3f ms\n", "", benchStats(samples).median - benchStats(floor).median,
               benchStats(floor).median, benchStats(samples).p99);
    }
}

// The unit's joystick road timed and printed beside its bare relay's.
void timeRoad(const std::string &road, int moves, KeypadSimClient &keypad, const CameraWire &wire,
              const std::vector<double> &floorMove, const std::vector<double> &floorStop)
{
    std::vector<double> move;
    std::vector<double> stop;
    if (timeJoystick(("joystick (" + road + ")").c_str(), moves, keypad, wire, &move, &stop)) {
        printRoad(("joystick to wire, " + road).c_str(), move, floorMove);
        printRoad(("centre to stop, " + road).c_str(), stop, floorStop);
        benchPrint("  floor: bare relay, " + road, "ms", floorMove);
    }
}

CameraWire pelcoWire(PelcoReceiver &camera)
{
    return {[&camera] { camera.settle(1000); }, [&camera] { return camera.records().size(); },
            [&camera](size_t i) { return static_cast<double>(camera.records()[i].timeUs) / 1000.0; }};
}

// The whole road on a Pelco-D camera: keypad simulator in, Pelco receiver out, beside the bare relay
// on the same ptys. Also the memory after memoryMoves joystick moves.
void benchMainRoadPelco(int moves, int memoryMoves)
{
    resetLog();
    if (!storeCamera1(PROTOCOL_VISCA_UDP, PROTOCOL_PELCOD, false, "192.168.5.170", 1259)) {
        printf("joystick (Pelco-D): camera 1 could not be stored\n");
        return;
    }
    PelcoReceiver camera(PELCO_VARIANT_D);
    if (camera.start() != 0) {
        printf("joystick (Pelco-D): receiver did not start\n");
        return;
    }
    unlink("/dev/ttyAMA1");
    symlink(camera.slavePath().c_str(), "/dev/ttyAMA1");
    CameraWire wire = pelcoWire(camera);
    std::vector<double> floorMove;
    std::vector<double> floorStop;
    {
        Unit links;
        KeypadSimClient keypad;
        BareRelay relay([] { return initUart("/dev/ttyAMA1", 9600, 8, 1, 'N'); },
                        [](int fd, bool centre) {
                            static const uint8_t up[7] = {0xFF, 0x01, 0x00, 0x08, 0x00, 0x20, 0x29};
                            static const uint8_t stop[7] = {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01};
                            write(fd, centre ? stop : up, 7);
                        });
        if (!links.startLinks(true, false) || keypad.attach(KEYPAD_SIM_SOCK) != 0 || !relay.start() ||
            !timeJoystick("floor (Pelco-D)", moves, keypad, wire, &floorMove, &floorStop)) {
            printf("joystick (Pelco-D): the bare relay did not run\n");
        }
    }
    camera.clear();
    Unit unit;
    if (!unit.startLinks(true, false) || !unit.start()) {
        printf("joystick (Pelco-D): the unit did not start\n");
        return;
    }
    KeypadSimClient keypad;
    if (keypad.attach(KEYPAD_SIM_SOCK) != 0) {
        printf("joystick (Pelco-D): keypad simulator not reachable\n");
        return;
    }
    waitForConnections();
    printMemory("memory after start (Pelco-D unit)", unit.pid);
    timeRoad("Pelco-D on the serial pty", moves, keypad, wire, floorMove, floorStop);
    for (int i = 0; i < memoryMoves; i++) {
        const JoystickMove &m = BENCH_MOVES[i % 4];
        char line[64];
        snprintf(line, sizeof(line), "joy %d %d", m.dir, m.deflection);
        keypad.command(line);
        sleepMs(16);
        keypad.command("joy 0 0");
        sleepMs(16);
    }
    camera.settle(2000);
    printMemory("memory after " + std::to_string(memoryMoves + moves) + " joystick moves", unit.pid);
    unit.stop();
    camera.stop();
}

// The RX lines of the simulator's record, and the time stamp that leads line i.
CameraWire viscaIpWire(const std::string &record)
{
    auto stamp = [record](size_t i) {
        std::string data = readFile(record);
        size_t at = 0;
        for (size_t n = 0; n <= i; n++) {
            at = data.find(" RX ", at + 1);
            if (at == std::string::npos) {
                return 0.0;
            }
        }
        size_t lineStart = data.rfind('\n', at);
        lineStart = (lineStart == std::string::npos) ? 0 : lineStart + 1;
        return atof(data.c_str() + lineStart);
    };
    return {[] {}, [record] { return countOf(readFile(record), " RX "); }, stamp};
}

// The same road on a VISCA-over-IP camera in the camera namespace, beside the bare relay that sends a
// VISCA-over-IP datagram per keypad frame.
void benchMainRoadViscaIp(int moves)
{
    resetLog();
    CamSim sim;
    if (!sim.start({"--transport", "visca-ip", "--bind", BENCH_CAMERA_IP, "--port", std::to_string(VISCA_IP_PORT), "--fine-stamps"})) {
        printf("joystick (VISCA-over-IP): simulator did not start\n");
        return;
    }
    CameraWire wire = viscaIpWire(sim.record);
    std::vector<double> floorMove;
    std::vector<double> floorStop;
    {
        Unit links;
        KeypadSimClient keypad;
        BareRelay relay(
            [] {
                struct sockaddr_in peer = {};
                peer.sin_family = AF_INET;
                peer.sin_port = htons(VISCA_IP_PORT);
                inet_pton(AF_INET, BENCH_CAMERA_IP, &peer.sin_addr);
                int fd = socket(AF_INET, SOCK_DGRAM, 0);
                return fd >= 0 && connect(fd, reinterpret_cast<struct sockaddr *>(&peer), sizeof(peer)) == 0 ? fd : -1;
            },
            [](int fd, bool centre) {
                static uint32_t sequence = 0;
                sequence++;
                uint8_t d[17] = {0x01, 0x00, 0x00, 0x09, 0, 0, static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence),
                                 0x81, 0x01, 0x06, 0x01, 0x0A, 0x0A, 0x03, static_cast<uint8_t>(centre ? 0x03 : 0x01), 0xFF};
                send(fd, d, sizeof(d), 0);
            });
        if (!links.startLinks(true, false) || keypad.attach(KEYPAD_SIM_SOCK) != 0 || !relay.start() ||
            !timeJoystick("floor (VISCA-over-IP)", moves, keypad, wire, &floorMove, &floorStop)) {
            printf("joystick (VISCA-over-IP): the bare relay did not run\n");
        }
    }
    if (!storeCamera1(PROTOCOL_SONY_VISCA_UDP, PROTOCOL_PELCOD, true, BENCH_CAMERA_IP, VISCA_IP_PORT)) {
        printf("joystick (VISCA-over-IP): camera 1 could not be stored\n");
        return;
    }
    Unit unit;
    if (!unit.startLinks() || !unit.start()) {
        printf("joystick (VISCA-over-IP): the unit did not start\n");
        return;
    }
    KeypadSimClient keypad;
    if (keypad.attach(KEYPAD_SIM_SOCK) != 0) {
        printf("joystick (VISCA-over-IP): keypad simulator not reachable\n");
        return;
    }
    waitForConnections();
    timeRoad("VISCA-over-IP", moves, keypad, wire, floorMove, floorStop);
}
} // namespace

// Whether the benchmark called name runs: all of them, or those listed after --only.
bool selected(const std::string &only, const char *name)
{
    if (only.empty()) {
        return true;
    }
    std::string list = "," + only + ",";
    return list.find("," + std::string(name) + ",") != std::string::npos;
}

int main(int argc, char **argv)
{
    int idleSeconds = 30;
    int startupRuns = 10;
    int roundTrips = 500;
    int moves = 200;
    int memoryMoves = 1000;
    int onvifCalls = 400;
    int onvifSetups = 5;
    int webRuns = 500;
    int webBulk = 10000;
    int guessSeconds = 10;
    std::string only;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--quick") == 0) {
            idleSeconds = 3;
            startupRuns = 3;
            roundTrips = 50;
            moves = 20;
            memoryMoves = 100;
            onvifCalls = 40;
            onvifSetups = 2;
            webRuns = 50;
            webBulk = 500;
            guessSeconds = 3;
        } else if (strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            fprintf(stderr, "usage: ptz_bench [--quick] [--only startup,pelco,visca-ip,round-trip,onvif,web,idle]\n");
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    printf("ptz_keyboard benchmarks (figures only; nothing here fails)\n");
    if (selected(only, "startup")) {
        benchStartup(startupRuns);
    }
    if (selected(only, "pelco")) {
        benchMainRoadPelco(moves, memoryMoves);
        // The flash is shared by the runs: a fresh copy for the next camera.
        freshFlash();
    }
    if (selected(only, "visca-ip")) {
        benchMainRoadViscaIp(moves);
    }
    if (selected(only, "round-trip")) {
        benchRoundTrip(roundTrips);
    }
    if (selected(only, "onvif")) {
        benchOnvif(onvifCalls, onvifSetups);
        benchOnvifDigest(onvifCalls);
    }
    if (selected(only, "web")) {
        benchWeb(webRuns, webBulk, guessSeconds);
    }
    if (selected(only, "idle")) {
        benchIdle(idleSeconds);
    }
    return 0;
}
