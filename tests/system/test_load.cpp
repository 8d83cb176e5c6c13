// The unit under load in its sandbox. The release: SIGINT while web clients, display events and keypad
// input all run, again and again (10 runs; PTZ_LOAD_RUNS=100 for the full count): every run ends with
// status 0 within 10 s, and the serving loops are woken at the release instead of noticing it at their
// next 5 s wait (the releases all take about as long). The stops: joystick moves and centres against a slow VISCA camera (300 sequences;
// PTZ_LOAD_SEQUENCES=10000 for the full count): every move on the wire is followed by its stop.
#include "tests/system/KeysSystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/CtrlParam.h"
#include "common/DispEvMsg.h"

using namespace harness;
using namespace keystest;

namespace {

int envCount(const char *name, int fallback)
{
    const char *text = getenv(name);
    int n = text != nullptr ? atoi(text) : 0;
    return n > 0 ? n : fallback;
}

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One request on a local socket, its answer read when one comes; the connection is closed either way.
void request(const char *path, const void *header, size_t headerLen, const void *payload, size_t len)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path, sizeof(addr.sun_path) - 1);
    struct timeval tv = {2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0) {
        std::vector<unsigned char> message(headerLen + len);
        memcpy(message.data(), header, headerLen);
        int32_t total = static_cast<int32_t>(message.size());
        memcpy(message.data() + 4, &total, sizeof(total));
        if (len > 0) {
            memcpy(message.data() + headerLen, payload, len);
        }
        if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) {
            unsigned char answer[512];
            recv(fd, answer, sizeof(answer), 0);
        }
    }
    close(fd);
}

// How far a load test got, at once: a run that a failure or the time limit cuts short still shows it.
void reached(const char *what, int done, int total)
{
    printf("%d of %d %s\n", done, total, what);
    fflush(stdout);
}

int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status); }

// A Pelco-D camera on the serial line: its commands are written and never waited for, so no camera
// call holds the release.
class LoadRelease : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = startPelcoCamera("/tmp/pelco.rec");
        ASSERT_GT(camera, 0);
    }
    void TearDown() override { stopProcess(camera); }

    pid_t camera = -1;
};

TEST_F(LoadRelease, SigintWhileWebDisplayAndKeypadRunEndsInOrder)
{
    const int runs = envCount("PTZ_LOAD_RUNS", 10);
    std::mt19937 random(29);
    std::vector<long long> releaseMs;
    for (int run = 0; run < runs; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        // A fresh log per run: the unit starts a new file once the old one is long, and a start that
        // fell on that moment would hide its connection lines from the wait below.
        ASSERT_TRUE(!fileExists(APP_LOG) || writeFile(APP_LOG, ""));
        KeysUnit unit;
        if (!unit.start(2)) {
            std::string log = readFile(APP_LOG);
            FAIL() << "the unit did not come up; its log ends:\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> load;
        load.emplace_back([&] {
            unsigned char header[148] = {};
            int32_t type = 0;
            while (!stop) {
                memcpy(header, &type, sizeof(type));
                request("/tmp/CgiServer.sock", header, sizeof(header), nullptr, 0);
                type = (type + 1) % 64;
            }
        });
        load.emplace_back([&] {
            const int32_t types[] = {DISP_EV_INVERT_TILT_ON, DISP_EV_INVERT_TILT_OFF, DISP_EV_GET_DEVICE_BY_CHANNEL,
                                     DISP_EV_CALL_PRESET, DISP_EV_SOUND_ON, DISP_EV_SOUND_OFF};
            CtrlParam param;
            memset(&param, 0, sizeof(param));
            param.preset = 2;
            for (int i = 0; !stop; i++) {
                DispEvMsgHeader header;
                memset(&header, 0, sizeof(header));
                header.evType = types[i % 6];
                header.evRequest = 1;
                bool camera = header.evType == DISP_EV_CALL_PRESET;
                int32_t channel = 1;
                request("/tmp/DispEv.sock", &header, sizeof(header), camera ? static_cast<const void *>(&param) : &channel,
                        camera ? sizeof(param) : sizeof(channel));
            }
        });
        load.emplace_back([&] {
            for (int i = 0; !stop; i++) {
                unit.send(i % 2 == 0 ? joy(JOY_UP_RIGHT, 0x44) : joy(JOY_CENTER, 0));
                unit.send(key(13, i % 2));
                usleep(15 * 1000);
            }
        });
        usleep(std::uniform_int_distribution<int>(200, 1500)(random) * 1000);
        long long sent = nowMs();
        ASSERT_EQ(kill(unit.unit.pid, SIGINT), 0);
        int status = 0;
        bool ended = waitExit(unit.unit.pid, 15000, &status);
        long long took = nowMs() - sent;
        stop = true;
        for (std::thread &t : load) {
            t.join();
        }
        ASSERT_TRUE(ended) << "still running 15 s after SIGINT";
        unit.unit.pid = -1;
        EXPECT_EQ(exitCode(status), 0);
        EXPECT_LE(took, 10000);
        releaseMs.push_back(took);
        reached("releases", run + 1, runs);
    }
    std::sort(releaseMs.begin(), releaseMs.end());
    long long median = releaseMs[releaseMs.size() / 2];
    printf("%d releases under load: min %lld, median %lld, max %lld ms\n", runs, releaseMs.front(), median,
           releaseMs.back());
    // Loops that only noticed the release at their next 5 s wait would scatter the releases over 5 s;
    // woken ones end each release after the same steps.
    EXPECT_LT(releaseMs.back() - releaseMs.front(), 2500) << "the serving loops are not woken at the release";
}

// A VISCA camera on the serial line that completes each command 40 ms late, with the unit waiting for
// completions: while it is busy the joystick's moves are refused, and its stops must still go out.
TEST(LoadStops, EveryMoveIsFollowedByItsStopOnTheWire)
{
    const int sequences = envCount("PTZ_LOAD_SEQUENCES", 300);
    const std::string record = "/tmp/visca.rec";
    pid_t camera = startSlowViscaCamera(record, 40);
    ASSERT_GT(camera, 0);
    KeysUnit unit;
    ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
    size_t from = readFile(record).size();

    const int directions[] = {JOY_LEFT, JOY_RIGHT, JOY_UP, JOY_DOWN, JOY_UP_LEFT, JOY_UP_RIGHT, JOY_DOWN_LEFT,
                              JOY_DOWN_RIGHT};
    std::mt19937 random(10000);
    for (int i = 0; i < sequences; i++) {
        ASSERT_TRUE(unit.send(joy(directions[i % 8], 0x11 * (1 + i % 7))));
        // Held for 0..60 ms: some moves meet an idle camera, some a busy one.
        usleep(std::uniform_int_distribution<int>(0, 60)(random) * 1000);
        ASSERT_TRUE(unit.send(joy(JOY_CENTER, 0)));
        usleep(std::uniform_int_distribution<int>(20, 60)(random) * 1000);
        if ((i + 1) % 100 == 0 || i + 1 == sequences) {
            reached("sequences", i + 1, sequences);
        }
    }

    // Pan-tilt drives on the wire (81 01 06 01 VV WW 0x 0y FF); the stop has 03 03 as direction.
    auto drives = [&] {
        std::vector<std::string> out;
        for (const std::string &line : recordLines(record, from)) {
            if (line.rfind("RX 81 01 06 01 ", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    };
    auto isStop = [](const std::string &line) { return line.size() >= 8 && line.substr(line.size() - 8) == "03 03 FF"; };
    std::vector<std::string> lines;
    for (int waited = 0; waited < 10000; waited += 100) {
        lines = drives();
        if (!lines.empty() && isStop(lines.back())) {
            break;
        }
        usleep(100 * 1000);
    }
    ASSERT_FALSE(lines.empty());
    int moves = 0;
    int stops = 0;
    bool moving = false;
    for (size_t i = 0; i < lines.size(); i++) {
        if (isStop(lines[i])) {
            stops++;
            moving = false;
            continue;
        }
        moves++;
        if (moving) {
            ADD_FAILURE() << "a move without its stop before drive " << i << ": " << lines[i - 1] << " then " << lines[i];
            std::vector<std::string> all = recordLines(record, from);
            for (size_t k = 0; k < all.size(); k++) {
                if (all[k] == lines[i]) {
                    for (size_t j = k > 12 ? k - 12 : 0; j <= k; j++) {
                        printf("  %s\n", all[j].c_str());
                    }
                    break;
                }
            }
        }
        moving = true;
    }
    EXPECT_FALSE(moving) << "the last move was never stopped";
    EXPECT_GT(moves, 0);
    printf("%d sequences: %d moves and %d stops on the wire\n", sequences, moves, stops);
    EXPECT_TRUE(unit.keypadErrors().empty());
    unit.stop();
    stopProcess(camera);
}

} // namespace
