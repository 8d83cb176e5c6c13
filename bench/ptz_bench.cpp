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
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "bench/BenchStats.h"
#include "camera/Connect.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"
#include "camera/ProtocolFactory.h"
#include "sim/pelco/PelcoReceiver.h"
#include "store/ConfigXml.h"
#include "store/DatabaseVideoConf.h"
#include "store/DeviceInfo.h"
#include "sim/keypad/KeypadSimClient.h"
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

void resetLog()
{
    unlink(APP_LOG);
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

void benchIdle(int seconds)
{
    resetLog();
    Unit unit;
    if (!unit.startLinks() || !unit.start()) {
        printf("idle: the unit did not start\n");
        return;
    }
    sleepMs(1000);
    printf("%-44s VmRSS %ld kB  VmHWM %ld kB\n", "memory after start", statusKb(unit.pid, "VmRSS:"),
           statusKb(unit.pid, "VmHWM:"));
    double c0 = cpuSeconds(unit.pid);
    double t0 = nowMs();
    sleepMs(seconds * 1000);
    double c1 = cpuSeconds(unit.pid);
    double t1 = nowMs();
    printf("%-44s %.3f %% of one core over %.1f s\n", "idle CPU on the control page", 100.0 * (c1 - c0) * 1000.0 / (t1 - t0),
           (t1 - t0) / 1000.0);
    fflush(stdout);
}
// The camera simulator of the network benchmarks, in the sandbox's camera namespace.
constexpr const char *BENCH_CAMERA_IP = "192.168.5.170";
constexpr int VISCA_IP_PORT = 52381;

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

// The last datagram the simulator received, as bytes.
std::vector<uint8_t> lastReceived(const std::string &record)
{
    std::string data = readFile(record);
    size_t at = data.rfind(" RX ");
    if (at == std::string::npos) {
        return {};
    }
    size_t end = data.find('\n', at);
    return parseHex(data.substr(at + 4, end - at - 4));
}

// ProtocolFactory::ptzCtrl on a VISCA-over-IP camera with response on, against a bare UDP exchange
// of the same bytes with the same simulator.
void benchRoundTrip(int runs)
{
    CamSim sim;
    if (!sim.start({"--transport", "visca-ip", "--bind", BENCH_CAMERA_IP, "--port", std::to_string(VISCA_IP_PORT), "--delay-ms", "0"})) {
        printf("round trip: the VISCA-over-IP simulator did not start\n");
        return;
    }
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.protocol = PROTOCOL_SONY_VISCA_UDP;
    info.port = VISCA_IP_PORT;
    info.address = 1;
    snprintf(info.host, sizeof(info.host), "%s", BENCH_CAMERA_IP);
    ProtocolFactory *camera = nullptr;
    if (createConnect(&camera, &info, 1) != 0 || camera == nullptr) {
        printf("round trip: createConnect failed\n");
        return;
    }
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    param.panSpeed = 10;
    param.tiltSpeed = 10;
    std::vector<double> unit;
    for (int i = 0; i < runs; i++) {
        int cmd = (i & 1) ? CTRL_PTZ_STOP : CTRL_PTZ_UP;
        double t0 = nowMs();
        int rc = camera->ptzCtrl(cmd, &param);
        double t1 = nowMs();
        if (rc != CTRL_RESULT_SUCC) {
            printf("round trip: ptzCtrl answered %d\n", rc);
            break;
        }
        unit.push_back(t1 - t0);
    }
    std::vector<uint8_t> sample = lastReceived(sim.record);
    destroyConnect(&camera);

    // The bare exchange: the same datagram (its sequence number counted up), answered with the
    // acknowledgement and the completion.
    std::vector<double> bare;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(VISCA_IP_PORT);
    struct sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(VISCA_IP_PORT);
    inet_pton(AF_INET, BENCH_CAMERA_IP, &peer.sin_addr);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (sample.size() < 9 || bind(fd, reinterpret_cast<struct sockaddr *>(&local), sizeof(local)) != 0 ||
        connect(fd, reinterpret_cast<struct sockaddr *>(&peer), sizeof(peer)) != 0) {
        printf("round trip: bare UDP set-up failed (sample of %zu bytes)\n", sample.size());
    } else {
        struct timeval tv = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        uint32_t seq = (static_cast<uint32_t>(sample[4]) << 24) | (sample[5] << 16) | (sample[6] << 8) | sample[7];
        for (int i = 0; i < runs; i++) {
            seq++;
            sample[4] = static_cast<uint8_t>(seq >> 24);
            sample[5] = static_cast<uint8_t>(seq >> 16);
            sample[6] = static_cast<uint8_t>(seq >> 8);
            sample[7] = static_cast<uint8_t>(seq);
            double t0 = nowMs();
            send(fd, sample.data(), sample.size(), 0);
            bool done = false;
            uint8_t buf[64];
            while (!done) {
                ssize_t n = recv(fd, buf, sizeof(buf), 0);
                if (n <= 0) {
                    break;
                }
                // Completion: 9z 5y FF after the 8-byte header.
                for (ssize_t k = 8; k + 1 < n; k++) {
                    if ((buf[k] & 0xF0) == 0x50 && buf[k + 1] == 0xFF) {
                        done = true;
                    }
                }
            }
            double t1 = nowMs();
            if (!done) {
                printf("round trip: bare exchange got no completion\n");
                break;
            }
            bare.push_back(t1 - t0);
        }
    }
    close(fd);
    benchPrint("round trip: ptzCtrl, VISCA-over-IP, response on", "ms", unit);
    benchPrint("round trip: bare UDP send and receive", "ms", bare);
    if (!unit.empty() && !bare.empty()) {
        printf("%-44s %.2f\n", "round trip: ratio of medians (ptzCtrl / bare)", benchStats(unit).median / benchStats(bare).median);
    }
    fflush(stdout);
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

// What the polling periods alone cost. The input loop takes an event every 15 ms: half of that on
// average. The keypad link waits for its first byte in select and pauses 20 ms after each frame, so a
// frame that follows another within 20 ms waits up to 20 ms more: 35 ms at worst.
constexpr double FLOOR_MEAN_MS = 15.0 / 2.0;
constexpr double FLOOR_WORST_MS = 20.0 + 15.0;

void printLatency(const char *name, const std::vector<double> &samples)
{
    benchPrint(name, "ms", samples);
    if (!samples.empty()) {
        printf("%-44s floor mean %.1f ms, worst %.1f ms; median / mean floor = %.2f\n", "", FLOOR_MEAN_MS,
               FLOOR_WORST_MS, benchStats(samples).median / FLOOR_MEAN_MS);
    }
}

// Joystick moves alternate between two deflections so that no frame repeats the previous one; each
// move is followed by the centre, whose stop is timed as well.
struct JoystickMove {
    int dir;
    int deflection;
};
const JoystickMove BENCH_MOVES[] = {{3, 0x0A}, {2, 0xA0}, {4, 0x07}, {1, 0x70}};

void benchJoystickPelco(int moves, Unit &unit, KeypadSimClient &keypad, PelcoReceiver &camera)
{
    std::vector<double> move;
    std::vector<double> stop;
    for (int i = 0; i < moves; i++) {
        const JoystickMove &m = BENCH_MOVES[i % 4];
        for (int phase = 0; phase < 2; phase++) {
            camera.settle(1000);
            size_t before = camera.records().size();
            char line[64];
            if (phase == 0) {
                snprintf(line, sizeof(line), "joy %d %d", m.dir, m.deflection);
            } else {
                snprintf(line, sizeof(line), "joy 0 0");
            }
            double t0 = nowMs();
            if (keypad.command(line) != 0 || !camera.waitForRecords(before + 1, 2000)) {
                printf("joystick (Pelco-D): no frame for \"%s\"\n", line);
                if (getenv("PTZ_BENCH_DEBUG") != nullptr) {
                    printf("%s\n", readFile(APP_LOG).c_str());
                }
                return;
            }
            double t1 = static_cast<double>(camera.records()[before].timeUs) / 1000.0;
            (phase == 0 ? move : stop).push_back(t1 - t0);
            // Spaced by 40..55 ms so that the events fall on every phase of the input loop's period.
            sleepMs(40 + rand() % 16);
        }
    }
    printLatency("joystick to wire, Pelco-D on the serial pty", move);
    printLatency("centre to stop, Pelco-D on the serial pty", stop);
}

// The whole road on a Pelco-D camera: keypad simulator in, Pelco receiver out. Also the memory after
// 1000 joystick moves.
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
    benchJoystickPelco(moves, unit, keypad, camera);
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
    std::string label = "memory after " + std::to_string(memoryMoves) + " joystick moves";
    printf("%-44s VmRSS %ld kB  VmHWM %ld kB\n", label.c_str(), statusKb(unit.pid, "VmRSS:"), statusKb(unit.pid, "VmHWM:"));
    unit.stop();
    camera.stop();
}

// The same road on a VISCA-over-IP camera in the camera namespace; the simulator's record has
// millisecond stamps.
void benchMainRoadViscaIp(int moves)
{
    resetLog();
    CamSim sim;
    if (!sim.start({"--transport", "visca-ip", "--bind", BENCH_CAMERA_IP, "--port", std::to_string(VISCA_IP_PORT)})) {
        printf("joystick (VISCA-over-IP): simulator did not start\n");
        return;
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
    std::vector<double> move;
    std::vector<double> stop;
    for (int i = 0; i < moves; i++) {
        const JoystickMove &m = BENCH_MOVES[i % 4];
        for (int phase = 0; phase < 2; phase++) {
            size_t before = countOf(readFile(sim.record), " RX ");
            char line[64];
            if (phase == 0) {
                snprintf(line, sizeof(line), "joy %d %d", m.dir, m.deflection);
            } else {
                snprintf(line, sizeof(line), "joy 0 0");
            }
            double t0 = nowMs();
            if (keypad.command(line) != 0) {
                printf("joystick (VISCA-over-IP): keypad simulator refused \"%s\"\n", line);
                return;
            }
            std::string data;
            double deadline = t0 + 2000;
            while (countOf(data = readFile(sim.record), " RX ") <= before && nowMs() < deadline) {
                struct timespec d = {0, 200000};
                nanosleep(&d, nullptr);
            }
            // The RX line after the ones counted before: its time stamp leads the line.
            size_t at = 0;
            for (size_t n = 0; n <= before; n++) {
                at = data.find(" RX ", at + 1);
                if (at == std::string::npos) {
                    break;
                }
            }
            if (at == std::string::npos) {
                printf("joystick (VISCA-over-IP): no packet for \"%s\"\n", line);
                return;
            }
            size_t lineStart = data.rfind('\n', at);
            lineStart = (lineStart == std::string::npos) ? 0 : lineStart + 1;
            double t1 = atof(data.c_str() + lineStart);
            (phase == 0 ? move : stop).push_back(t1 - t0);
            sleepMs(40 + rand() % 16);
        }
    }
    printLatency("joystick to wire, VISCA-over-IP (1 ms stamps)", move);
    printLatency("centre to stop, VISCA-over-IP (1 ms stamps)", stop);
}
} // namespace

int main(int argc, char **argv)
{
    int idleSeconds = 30;
    int startupRuns = 10;
    int roundTrips = 500;
    int moves = 200;
    int memoryMoves = 1000;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--quick") == 0) {
            idleSeconds = 3;
            startupRuns = 3;
            roundTrips = 50;
            moves = 20;
            memoryMoves = 100;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    printf("ptz_keyboard benchmarks (figures only; nothing here fails)\n");
    benchStartup(startupRuns);
    benchMainRoadPelco(moves, memoryMoves);
    // The flash is shared by the runs: a fresh copy for the next camera.
    system("rm -rf /mnt/mtd/* && cp -a \"$PTZ_BUILD_DIR\"/mtd/. /mnt/mtd/ && rm -f /mnt/mtd/.staged && "
           "find /mnt/mtd -name .keep -delete; mkdir -p /mnt/mtd/oem/bin; "
           "for t in himm lineside_agent export.sh import.sh; do install -m 0755 \"$PTZ_REPO\"/platform/standin/record /mnt/mtd/oem/bin/$t; done");
    benchMainRoadViscaIp(moves);
    benchRoundTrip(roundTrips);
    benchIdle(idleSeconds);
    return 0;
}
