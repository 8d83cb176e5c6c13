// Power cuts during saves: a writer program saves the settings, a web user, a custom button and the
// camera list in turn, through the unit's own writers, and is killed with SIGKILL at random moments
// (1000 times by default, 300 in the sanitizer build and under qemu-arm; PTZ_POWER_CUT_KILLS sets another count). After each kill the files are
// opened as the unit's start-up opens them: every one loads, the value being changed is either the old
// or the new one, and nothing else in any of them changed.
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/AtomicFile.h"
#include "store/ConfigXml.h"
#include "store/CustomButtonXml.h"
#include "store/DatabaseVideoConf.h"
#include "store/WebUserXml.h"
#include "tests/store/PowerCut.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;
using namespace powercut;

namespace {

#ifndef PTZ_POWER_CUT_DEFAULT_KILLS
#define PTZ_POWER_CUT_DEFAULT_KILLS 1000
#endif

int killCount()
{
    const char *text = getenv("PTZ_POWER_CUT_KILLS");
    int n = text != nullptr ? atoi(text) : 0;
    return n > 0 ? n : PTZ_POWER_CUT_DEFAULT_KILLS;
}

// The text of the admin's item in web.xml, which no round may touch.
std::string adminItem(const std::string &xml)
{
    size_t from = xml.find("<item id=\"1\">");
    size_t to = xml.find("</item>", from);
    return from == std::string::npos || to == std::string::npos ? std::string() : xml.substr(from, to - from);
}

std::vector<DeviceInfo> allCameras(const std::string &path)
{
    DatabaseVideoConf db(path.c_str());
    std::vector<DeviceInfo> out;
    DeviceInfo *rows = nullptr;
    int count = 0;
    if (db.init() == 0 && db.getDevice(&rows, &count) >= 0) {
        out.assign(rows, rows + count);
    }
    free(rows);
    db.deinit();
    return out;
}

bool sameBytes(const void *a, const void *b, size_t n) { return memcmp(a, b, n) == 0; }

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override
    {
        d = dir.path();
        ASSERT_TRUE(writeFile(configPath(d), readFile(factoryFile("param/config/config.xml"))));
        ASSERT_TRUE(writeFile(webPath(d), readFile(factoryFile("param/config/web.xml"))));
        ASSERT_TRUE(writeFile(buttonPath(d), readFile(factoryFile("param/config/custom_button.xml"))));
        ASSERT_TRUE(makeDatabase(devicesPath(d), readFile(std::string(PTZ_FACTORY_DIR) + "/devices.sql")));
        UserRecord user = {};
        strcpy(user.username, kUser);
        strcpy(user.password, password(-1).c_str());
        strcpy(user.permission, "guest");
        ASSERT_EQ(xmlAddUser(webPath(d).c_str(), 1, &user), 0);
        DatabaseVideoConf db(devicesPath(d).c_str());
        ASSERT_EQ(db.init(), 0);
        for (int channel : {kCamera, 2, 3}) {
            DeviceInfo camera = makeNewDeviceInfo();
            camera.channel = channel;
            snprintf(camera.ip, sizeof(camera.ip), "192.168.7.%d", channel);
            ASSERT_EQ(db.addDevice(&camera, sizeof(camera)), 0);
        }
        db.deinit();

        ASSERT_EQ(xmlGetSysSetting(configPath(d).c_str(), &baseSetting), 0);
        ASSERT_EQ(getDisableFunc(configPath(d).c_str(), &baseDisable), 0);
        baseAdmin = adminItem(readFile(webPath(d)));
        ASSERT_FALSE(baseAdmin.empty());
        ASSERT_EQ(getCustomButtonAt(buttonPath(d).c_str(), &baseButton1, 1), 0);
        ASSERT_EQ(getCustomButtonAt(buttonPath(d).c_str(), &baseButton2, 2), 0);
        baseCameras = allCameras(devicesPath(d));
        ASSERT_EQ(baseCameras.size(), 3u);
        baseListing = dir.listing();
    }

    // The values the store of kind may hold after a kill: the last finished save's, and the one of the
    // save in flight when it is of this kind.
    std::vector<int> allowedRounds(int kind, int inFlight) const
    {
        std::vector<int> rounds = {lastDone[kind]};
        if (inFlight >= 0 && inFlight % STORE_COUNT == kind) {
            rounds.push_back(inFlight);
        }
        return rounds;
    }

    // Opens everything as the unit's start-up does and checks it; the round in flight, when its value
    // is found, counts as done from now on. False after the first failure.
    bool checkAfterKill(int inFlight)
    {
        for (const std::string &path : {configPath(d), webPath(d), buttonPath(d)}) {
            removeInterruptedWrites(path.c_str());
        }
        int landed = -1;

        SysSetting setting;
        EXPECT_EQ(xmlGetSysSetting(configPath(d).c_str(), &setting), 0) << "config.xml does not load";
        int pan = -2;
        for (int r : allowedRounds(SETTINGS, inFlight)) {
            int grade = r < 0 ? baseSetting.panSpeedGrade : panGrade(r);
            if (setting.panSpeedGrade == grade) {
                pan = r;
            }
        }
        EXPECT_NE(pan, -2) << "pan grade " << setting.panSpeedGrade;
        landed = pan == inFlight ? inFlight : landed;
        setting.panSpeedGrade = baseSetting.panSpeedGrade;
        EXPECT_TRUE(sameBytes(&setting, &baseSetting, sizeof(setting))) << "another setting changed";
        DisableFunc disable;
        EXPECT_EQ(getDisableFunc(configPath(d).c_str(), &disable), 0);
        EXPECT_TRUE(sameBytes(&disable, &baseDisable, sizeof(disable)));

        int total = 0;
        EXPECT_EQ(xmlGetTotalUser(webPath(d).c_str(), &total), 0) << "web.xml does not load";
        EXPECT_EQ(total, 2);
        EXPECT_EQ(adminItem(readFile(webPath(d))), baseAdmin);
        int login = -2;
        for (int r : allowedRounds(WEB_USER, inFlight)) {
            UserRecord user = {};
            strcpy(user.username, kUser);
            strcpy(user.password, password(r).c_str());
            if (xmlVerifyUser(webPath(d).c_str(), &user, true) == 0 && strcmp(user.permission, "guest") == 0) {
                login = r;
            }
        }
        EXPECT_NE(login, -2) << "neither the old nor the new password logs in";
        landed = login == inFlight ? inFlight : landed;

        CustomButton button;
        EXPECT_EQ(getCustomButtonAt(buttonPath(d).c_str(), &button, 1), 0) << "custom_button.xml does not load";
        int ip = -2;
        for (int r : allowedRounds(CUSTOM_BUTTON, inFlight)) {
            std::string want = r < 0 ? std::string(baseButton1.ip) : address(r);
            if (want == button.ip) {
                ip = r;
            }
        }
        EXPECT_NE(ip, -2) << "button address " << button.ip;
        landed = ip == inFlight ? inFlight : landed;
        memcpy(button.ip, baseButton1.ip, sizeof(button.ip));
        EXPECT_TRUE(sameBytes(&button, &baseButton1, sizeof(button))) << "another value of button 1 changed";
        EXPECT_EQ(getCustomButtonAt(buttonPath(d).c_str(), &button, 2), 0);
        EXPECT_TRUE(sameBytes(&button, &baseButton2, sizeof(button))) << "button 2 changed";

        std::vector<DeviceInfo> cameras = allCameras(devicesPath(d));
        EXPECT_EQ(cameras.size(), baseCameras.size()) << "devices.db does not load whole";
        int camera = -2;
        for (size_t i = 0; i < cameras.size() && i < baseCameras.size(); i++) {
            DeviceInfo row = cameras[i];
            if (row.channel == kCamera) {
                for (int r : allowedRounds(CAMERA_LIST, inFlight)) {
                    std::string want = r < 0 ? std::string(baseCameras[i].ip) : address(r);
                    if (want == row.ip) {
                        camera = r;
                    }
                }
                memcpy(row.ip, baseCameras[i].ip, sizeof(row.ip));
            }
            EXPECT_TRUE(sameBytes(&row, &baseCameras[i], sizeof(row))) << "camera " << row.channel << " changed";
        }
        EXPECT_NE(camera, -2) << "camera address";
        landed = camera == inFlight ? inFlight : landed;

        // SQLite's own rollback journal may stay behind a cut (emptied, or waiting for the next writer);
        // SQLite rolls it back or ignores it. Every other name must be as before.
        std::string listing = dir.listing();
        size_t journal = listing.find(" devices.db-journal");
        if (journal != std::string::npos) {
            listing.erase(journal, strlen(" devices.db-journal"));
        }
        EXPECT_EQ(listing, baseListing) << "a file came or went";
        if (landed >= 0) {
            lastDone[landed % STORE_COUNT] = landed;
        }
        return !::testing::Test::HasFailure();
    }

    TempDir dir;
    std::string d;
    SysSetting baseSetting;
    DisableFunc baseDisable;
    std::string baseAdmin;
    CustomButton baseButton1;
    CustomButton baseButton2;
    std::vector<DeviceInfo> baseCameras;
    std::string baseListing;
    int lastDone[STORE_COUNT] = {-1, -1, -1, -1};
};

// The writer's report: "R", then "B r" and "E r" per save.
struct Report {
    bool ready = false;
    int begun = -1;
    int ended = -1;
    std::string partial;

    void feed(const char *bytes, ssize_t n, int lastDone[STORE_COUNT])
    {
        partial.append(bytes, n);
        size_t at;
        while ((at = partial.find('\n')) != std::string::npos) {
            std::string line = partial.substr(0, at);
            partial.erase(0, at + 1);
            if (line == "R") {
                ready = true;
            } else if (line.size() > 2 && line[0] == 'B') {
                begun = atoi(line.c_str() + 2);
            } else if (line.size() > 2 && line[0] == 'E') {
                ended = atoi(line.c_str() + 2);
                lastDone[ended % STORE_COUNT] = ended;
            }
        }
    }
};

TEST_F(PowerCut, KilledSavesLeaveOldOrNewValuesAndNothingElse)
{
    const int kills = killCount();
    std::mt19937 random(20261226);
    int next = 0;
    int insideSave = 0;
    long long roundUs = 2000; // running mean of one save, for the spread of the kill moments
    for (int cut = 0; cut < kills; cut++) {
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(report[1], 3);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            std::string first = std::to_string(next);
            execl(PTZ_POWER_CUT_WRITER, PTZ_POWER_CUT_WRITER, d.c_str(), first.c_str(), (char *)nullptr);
            _exit(127);
        }
        close(report[1]);
        Report r;
        char buf[256];
        while (!r.ready) {
            ssize_t n = read(report[0], buf, sizeof(buf));
            ASSERT_GT(n, 0) << "the writer ended before it was ready";
            r.feed(buf, n, lastDone);
        }
        // Anywhere in the next few saves: the moments fall all over the write path.
        auto start = std::chrono::steady_clock::now();
        std::uniform_int_distribution<long long> delay(0, 4 * roundUs);
        usleep(static_cast<useconds_t>(delay(random)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        ssize_t n;
        while ((n = read(report[0], buf, sizeof(buf))) > 0) {
            r.feed(buf, n, lastDone);
        }
        close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer failed a save";
        int saves = r.ended - next + 1;
        if (saves > 0) {
            roundUs = (roundUs * 7 + spent.count() / saves) / 8;
        }
        int inFlight = r.begun > r.ended ? r.begun : -1;
        insideSave += inFlight >= 0 ? 1 : 0;
        ASSERT_TRUE(checkAfterKill(inFlight)) << "after kill " << cut << ", round in flight " << inFlight;
        next = (r.begun >= 0 ? r.begun : next - 1) + 1;
    }
    printf("%d kills, %d inside a save, %d saves in all\n", kills, insideSave, next);
    EXPECT_GT(insideSave, kills / 2);
}

} // namespace
