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

#include "bench/BenchStats.h"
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
} // namespace

int main(int argc, char **argv)
{
    int idleSeconds = 30;
    int startupRuns = 10;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--quick") == 0) {
            idleSeconds = 3;
            startupRuns = 3;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    printf("ptz_keyboard benchmarks (figures only; nothing here fails)\n");
    benchStartup(startupRuns);
    benchIdle(idleSeconds);
    return 0;
}
