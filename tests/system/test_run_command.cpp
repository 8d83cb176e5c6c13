// The run command as a user meets it: platform/sandbox with a kept flash and platform/run-unit,
// started from outside any sandbox like ./dev.sh run, ended by SIGINT to its process group like
// Ctrl-C. The test reaches in through /proc/<sandbox>/root (the keypad simulator's control socket, the
// LCD panel) and through nsenter (curl to the web server, as the README says); the kept flash and
// the simulators' records are plain files on this side.
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/lcd/LcdPanelFile.h"
#include "sim/keypad/KeypadSimClient.h"
#include "tests/system/FieldTyping.h"
#include "tests/system/SystemHarness.h"

using namespace harness;

namespace {

const std::string kBuild = PTZ_TEST_BUILD_DIR;
const std::string kRepo = PTZ_TEST_REPO;

constexpr int KEY_SETUP = 11;
constexpr int KEY_ENTER = 30;
constexpr int KEY_DIGITS[10] = {29, 13, 14, 15, 18, 19, 20, 23, 24, 25};
constexpr int JOY_CENTER = 0, JOY_LEFT = 1, JOY_RIGHT = 2, JOY_DOWN = 4;

// The demonstration list as the run command stores it: channel, address, port, network type.
const std::string kDemoList = "1|192.168.5.170|1259|visca udp|visca\n"
                              "2|192.168.5.171|80|onvif|pelcod\n"
                              "3|192.168.5.172|52381|sony visca udp|pelcop\n";
const std::string kSaved = "{\"result\":\"0\"}\r\n";
const std::string kListSql =
    "SELECT CHANNEL, IP, CTRL_PORT, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE FROM VIDEO_CONFERENCE_DEVICES ORDER BY ID;";

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done()) {
            return true;
        }
        usleep(20 * 1000);
    }
    return done();
}

// The environment of a process as its lines.
std::string environOf(const std::string &pid)
{
    std::string env = readFile("/proc/" + pid + "/environ");
    for (char &c : env) {
        if (c == '\0') {
            c = '\n';
        }
    }
    return env;
}

std::string linkOf(const std::string &path)
{
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof(buf));
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The processes of the PID namespace of process `of` whose environment holds the line.
int processesWith(const std::string &of, const std::string &line)
{
    int n = 0;
    const std::string ns = linkOf("/proc/" + of + "/ns/pid");
    DIR *dir = opendir("/proc");
    while (dirent *e = dir != nullptr ? readdir(dir) : nullptr) {
        std::string pid = e->d_name;
        if (pid[0] >= '1' && pid[0] <= '9' && linkOf("/proc/" + pid + "/ns/pid") == ns &&
            ("\n" + environOf(pid)).find("\n" + line + "\n") != std::string::npos) {
            n++;
        }
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return n;
}

// One run of the run command, with its output folder (unit.log, records/, console.txt).
class RunCommand {
public:
    explicit RunCommand(const std::string &out) : mOut(out) {}
    ~RunCommand() { stop(); }

    bool start(const std::string &flash, bool factory, const std::string &webPort = "")
    {
        mkdir(mOut.c_str(), 0755);
        mPid = fork();
        if (mPid == 0) {
            setpgid(0, 0);
            int fd = open((mOut + "/console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int none = open("/dev/null", O_RDONLY);
            dup2(none, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            sigset_t all;
            sigemptyset(&all);
            sigprocmask(SIG_SETMASK, &all, nullptr);
            setenv("PTZ_RUN_OUT", mOut.c_str(), 1);
            if (!webPort.empty()) {
                setenv("PTZ_WEB_PORT", webPort.c_str(), 1);
            }
            std::string sandbox = kRepo + "/platform/sandbox";
            std::vector<const char *> argv = {sandbox.c_str(), "--build", kBuild.c_str(), "--flash", flash.c_str()};
            if (factory) {
                argv.push_back("--factory");
            }
            std::string runUnit = kRepo + "/platform/run-unit";
            argv.insert(argv.end(), {"--", runUnit.c_str(), nullptr});
            execv(argv[0], const_cast<char *const *>(argv.data()));
            _exit(127);
        }
        if (mPid < 0) {
            return false;
        }
        setpgid(mPid, mPid);
        // The sandbox's first process is the child of the one that made the namespaces.
        bool found = waitUntil([&] {
            std::string children = readFile("/proc/" + std::to_string(mPid) + "/task/" + std::to_string(mPid) + "/children");
            mSandbox = children.substr(0, children.find(' '));
            return !mSandbox.empty() && environOf(mSandbox).find("PTZ_SANDBOX_STAGE=inner\n") != std::string::npos;
        }, 10000);
        return found && mKeypad.attach(root() + "/tmp/keypad-sim.sock", 20000) == 0;
    }

    // Ctrl-C: SIGINT to the whole group; true when the run command ended by itself with status 0.
    bool stop()
    {
        if (mPid <= 0) {
            return true;
        }
        kill(-mPid, SIGINT);
        int status = -1;
        bool ended = waitExit(mPid, 20000, &status);
        if (!ended) {
            kill(-mPid, SIGKILL);
            waitExit(mPid, 5000, &status);
        }
        mPid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string proc() const { return "/proc/" + mSandbox; }
    int processesWith(const std::string &line) const { return ::processesWith(mSandbox, line); }
    std::string root() const { return proc() + "/root"; }
    std::string record(const std::string &name) const { return mOut + "/records/" + name; }
    std::string log() const { return readFile(mOut + "/unit.log"); }
    std::string console() const { return readFile(mOut + "/console.txt"); }

    // The README's curl, run inside the sandbox.
    std::string curl(const std::string &program, const std::string &query, const std::string &json = "")
    {
        std::string answer = mOut + "/curl.out";
        unlink(answer.c_str());
        std::vector<std::string> argv = {"/usr/bin/nsenter", "-t", mSandbox, "-U", "-m", "-n", "--preserve-credentials",
                                         "--", "/usr/bin/curl", "-s", "-m", "20", "-u", "admin:admin"};
        if (!json.empty()) {
            argv.insert(argv.end(), {"-H", "Content-Type: application/json", "--data-binary", json});
        }
        argv.push_back("http://127.0.0.1/cgi-bin/" + program + (query.empty() ? "" : "?" + query));
        pid_t pid = startProcess(argv, answer);
        int status = 0;
        waitExit(pid, 30000, &status);
        return readFile(answer);
    }

    std::string row(int r) const
    {
        std::unique_ptr<LcdPanelFile> panel(new LcdPanelFile());
        if (readLcdPanelFile((root() + "/dev/MyLcd").c_str(), panel.get()) != 0) {
            return std::string();
        }
        return std::string(panel->grid[r - 1], LCD_PANEL_COLUMNS);
    }
    std::string grid() const
    {
        std::string all;
        for (int r = 1; r <= 15; r++) {
            all += "|" + row(r) + "|\n";
        }
        return all;
    }
    bool waitRow(int r, const std::string &text, int timeoutMs = 5000) const
    {
        return waitUntil([&] { return row(r).find(text) != std::string::npos; }, timeoutMs);
    }
    int cursorRow() const
    {
        for (int r = 3; r <= 14; r++) {
            if (row(r)[6] == '>') {
                return r;
            }
        }
        return 0;
    }
    bool send(const std::string &line) { return mKeypad.command(line) == 0; }
    bool press(int key) { return send("key " + std::to_string(key) + " 1") && send("key " + std::to_string(key) + " 0"); }
    bool deflect(int direction, int deflection = 0x08)
    {
        return send("joy " + std::to_string(direction) + " " + std::to_string(deflection)) && send("joy 0 0");
    }
    void type(const char *keys)
    {
        keystest::typeIntoField(
            keys, [&] { return grid(); }, [&](int digit) { press(KEY_DIGITS[digit]); }, [&] { deflect(JOY_RIGHT); });
    }

private:
    std::string mOut;
    pid_t mPid = -1;
    std::string mSandbox;
    KeypadSimClient mKeypad;
};

class RunCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = kBuild + "/test-run-command/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string clean = "rm -rf '" + mDir + "' && mkdir -p '" + mDir + "'";
        ASSERT_EQ(system(clean.c_str()), 0);
        flash = mDir + "/flash";
    }
    std::string out(int run) const { return mDir + "/run" + std::to_string(run); }
    // The kept flash's camera list (harness::runSql works in a sandbox's /tmp; this runs outside).
    std::string devices() const
    {
        std::string answer = mDir + "/sqlite.out";
        unlink(answer.c_str());
        pid_t pid = startProcess({"/usr/bin/sqlite3", flash + "/param/config/devices.db", kListSql}, answer);
        int status = 0;
        return waitExit(pid, 10000, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? readFile(answer)
                                                                                              : "!" + readFile(answer);
    }

    std::string mDir;
    std::string flash;
};

// The control page of camera 1 once a start of the unit (its log from byte `from` on) has connected it
// twice, at start-up and again once the network is set up: keys sent meanwhile are dropped.
void awaitControlPage(RunCommand &run, size_t from = 0)
{
    ASSERT_TRUE(waitUntil([&] { return countOf(run.log().substr(std::min(from, run.log().size())), "camera 1 connected (") >= 2; },
                          30000))
        << run.log();
    ASSERT_TRUE(run.waitRow(4, "Camera      : 1", 10000)) << run.grid() << run.log();
    ASSERT_TRUE(waitForText(run.record("camera-192.168.5.170-1259.rec"), "RX ", 10000)) << run.log();
}

TEST_F(RunCommandTest, AStaticAddressFromTheMenuIsInEffectAfterTheRestart)
{
    RunCommand run(out(1));
    ASSERT_TRUE(run.start(flash, false)) << run.console();
    awaitControlPage(run);
    ASSERT_TRUE(waitUntil([&] { return run.processesWith("PTZ_UNIT_START=1") > 0; }, 5000));

    run.press(KEY_SETUP);
    ASSERT_TRUE(run.waitRow(2, "Keyboard Settings")) << run.grid();
    ASSERT_TRUE(waitUntil([&] { return run.cursorRow() == 3; }, 5000)) << run.grid();
    // The input thread rests a second after it opened the menu; keys sent meanwhile are dropped.
    usleep(1300 * 1000);
    while (run.cursorRow() != 6) {
        int next = run.cursorRow() + 1;
        run.deflect(JOY_DOWN);
        ASSERT_TRUE(waitUntil([&] { return run.cursorRow() == next; }, 5000)) << run.grid();
    }
    run.deflect(JOY_LEFT);
    ASSERT_TRUE(waitUntil([&] { return run.row(6).compare(30, 6, "DHCP  ") == 0; }, 5000)) << run.grid();
    run.deflect(JOY_RIGHT);
    ASSERT_TRUE(waitUntil([&] { return run.row(6).compare(30, 6, "Static") == 0; }, 5000)) << run.grid();
    run.press(KEY_ENTER);
    ASSERT_TRUE(run.waitRow(7, "IP       :   -.   .   .")) << run.grid();
    run.type("192168005R20");
    run.press(KEY_ENTER);
    ASSERT_TRUE(run.waitRow(9, "Mask     :   -.")) << run.grid();
    run.type("255255255000");
    run.press(KEY_ENTER);
    ASSERT_TRUE(run.waitRow(11, "Gateway  :   -.")) << run.grid();
    run.type("192168005R1");
    run.press(KEY_ENTER);
    ASSERT_TRUE(run.waitRow(15, "Restarting")) << run.grid();

    // The reboot ends every process of the first start and starts the program again, in the same run.
    ASSERT_TRUE(waitForText(out(1) + "/unit.log", "restart 1: ptz_keyboard starts again", 20000)) << run.log();
    size_t restarted = run.log().find("restart 1: ptz_keyboard starts again");
    EXPECT_EQ(countOf(readFile(run.root() + "/tmp/standin-calls.log"), "reboot\n"), 1u);
    EXPECT_EQ(run.processesWith("PTZ_UNIT_START=1"), 0);
    awaitControlPage(run, restarted);
    EXPECT_GT(run.processesWith("PTZ_UNIT_START=2"), 0);
    ASSERT_TRUE(run.waitRow(3, "Native IP   : 192.168.5.20 ", 10000)) << run.grid() << run.log();
    // The interface has the new address, the old one is gone (the sandbox's network namespace).
    std::string trie = readFile(run.proc() + "/net/fib_trie");
    EXPECT_NE(trie.find("|-- 192.168.5.20\n"), std::string::npos) << trie;
    EXPECT_EQ(trie.find("|-- 192.168.5.180\n"), std::string::npos) << trie;

    // And the restarted unit drives camera 1 with its stored speeds.
    size_t from = readFile(run.record("camera-192.168.5.170-1259.rec")).size();
    ASSERT_TRUE(run.send("joy 2 136"));
    usleep(300 * 1000);
    ASSERT_TRUE(run.send("joy 0 0"));
    ASSERT_TRUE(waitForText(run.record("camera-192.168.5.170-1259.rec"), "RX 81 01 06 01 ", 5000, from))
        << readFile(run.record("camera-192.168.5.170-1259.rec")).substr(from);
    EXPECT_EQ(readFile(run.record("camera-192.168.5.170-1259.rec")).find("RX 81 01 06 01 00 00 02", from), std::string::npos);
    EXPECT_TRUE(run.stop()) << run.console();
}

TEST_F(RunCommandTest, CamerasAndSettingsOutliveTheRunAndFactoryStartsAgain)
{
    {
        // A first run: the factory settings and the demonstration list, a simulator for each camera.
        RunCommand run(out(1));
        ASSERT_TRUE(run.start(flash, false)) << run.console();
        awaitControlPage(run);
        EXPECT_EQ(devices(), kDemoList);
        EXPECT_TRUE(waitForText(run.record("camera-192.168.5.171-80.rec"), "READY", 5000));
        EXPECT_TRUE(waitForText(run.record("camera-192.168.5.172-52381.rec"), "READY", 5000));
        EXPECT_TRUE(waitForText(run.record("serial-visca.rec"), "READY", 5000));

        // A camera stored from the web gets its simulator while the unit runs; a setting is saved (the web
        // sends 0 for on).
        EXPECT_EQ(run.curl("cgi_set_devices", "",
                           "{\"count\":1,\"data\":[{\"editDevType\":\"netType\",\"channel\":4,\"protocol\":\"VISCA(UDP)\","
                           "\"ip\":\"192.168.5.173\",\"ctrlPort\":1259,\"rtspPort\":554,\"analogProtocol\":\"PELCO D\","
                           "\"analogBaudrate\":2400,\"analogAddress\":4,\"domaintype\":\"ip\"}]}"),
                  kSaved);
        EXPECT_EQ(run.curl("cgi_set_invert_tilt_pan", "", "{\"invertTilt\":0,\"invertPan\":1}"), kSaved);
        EXPECT_TRUE(waitForText(run.record("camera-192.168.5.173-1259.rec"), "READY", 10000)) << run.log();
        EXPECT_TRUE(run.stop()) << run.console();
    }
    EXPECT_EQ(devices(), kDemoList + "4|192.168.5.173|1259|visca udp|pelcod\n");
    EXPECT_EQ(xmlLeaf(readFile(flash + "/param/config/config.xml"), "invertTilt"), "ENABLE");
    {
        // The next run starts with them: camera 4 has its simulator and answers a preset call.
        RunCommand run(out(2));
        ASSERT_TRUE(run.start(flash, false)) << run.console();
        awaitControlPage(run);
        ASSERT_TRUE(waitForText(run.record("camera-192.168.5.173-1259.rec"), "READY", 5000)) << run.log();
        EXPECT_EQ(run.curl("cgi_joy_ctrl_presets", "f=directpresets&action=recall&group=1&camid=4&preset=3&presetspeed=4"),
                  "OK");
        EXPECT_TRUE(waitForText(run.record("camera-192.168.5.173-1259.rec"), "RX 81 01 04 3F 02 03 FF", 10000))
            << readFile(run.record("camera-192.168.5.173-1259.rec"));
        EXPECT_EQ(xmlLeaf(readFile(flash + "/param/config/config.xml"), "invertTilt"), "ENABLE");
        EXPECT_TRUE(run.stop()) << run.console();
    }
    {
        // --factory: the factory settings and the demonstration list again.
        RunCommand run(out(3));
        ASSERT_TRUE(run.start(flash, true)) << run.console();
        awaitControlPage(run);
        EXPECT_EQ(devices(), kDemoList);
        EXPECT_EQ(xmlLeaf(readFile(flash + "/param/config/config.xml"), "invertTilt"), "DISABLE");
        EXPECT_EQ(readFile(flash + "/param/default/devices.db"), readFile(kBuild + "/mtd/param/default/devices.db"));
        EXPECT_FALSE(fileExists(run.record("camera-192.168.5.173-1259.rec")));
        EXPECT_TRUE(run.stop()) << run.console();
    }
}

TEST_F(RunCommandTest, TheSerialCameraFollowsTheCameraInUse)
{
    {
        RunCommand run(out(1));
        ASSERT_TRUE(run.start(flash, false)) << run.console();
        awaitControlPage(run);
        EXPECT_TRUE(run.stop()) << run.console();
    }
    // The serial line in use from the next start on, as a user would set it.
    ASSERT_TRUE(replaceInFile(flash + "/param/config/config.xml", "<activeInterface>NETWORK</activeInterface>",
                              "<activeInterface>ANALOG</activeInterface>"));
    RunCommand run(out(2));
    ASSERT_TRUE(run.start(flash, false)) << run.console();
    ASSERT_TRUE(waitUntil([&] { return countOf(run.log(), "camera 1 connected (protocol 5)") >= 2; }, 30000)) << run.log();
    ASSERT_TRUE(waitForText(run.record("serial-visca.rec"), "READY", 5000));

    // Each preset call selects its camera first; the line's simulator follows it there and back. (The
    // Pelco cameras refuse the preset speed, so only the VISCA one answers the call as done.)
    struct Case {
        int camera;
        std::string record, sent;
    } cases[] = {
        {2, "serial-pelcod.rec", "FRAME 2400 ff 02 00 07 00 03 0c"},
        {3, "serial-pelcop.rec", "FRAME 4800 a0 03 00 07 00 03 af"},
        {1, "serial-visca.rec", "RX 81 01 04 3F 02 03 FF"},
    };
    for (const Case &c : cases) {
        size_t from = readFile(run.record(c.record)).size();
        run.curl("cgi_joy_ctrl_presets",
                 "f=directpresets&action=recall&group=1&camid=" + std::to_string(c.camera) + "&preset=3&presetspeed=4");
        EXPECT_TRUE(waitForText(run.record(c.record), c.sent, 10000, from))
            << c.camera << "\n" << readFile(run.record(c.record)) << run.log();
    }
    EXPECT_TRUE(run.stop()) << run.console();
}

TEST_F(RunCommandTest, APartThatCannotStartIsNamedOnTheConsole)
{
    RunCommand run(out(1));
    ASSERT_TRUE(run.start(flash, false, "70000")) << run.console();
    awaitControlPage(run);
    EXPECT_TRUE(waitForText(out(1) + "/console.txt", "the web server (lighttpd) did not start", 5000)) << run.console();
    EXPECT_TRUE(run.stop()) << run.console();
    EXPECT_NE(run.console().find("run-unit: the web server (lighttpd) did not start"), std::string::npos) << run.console();
}

} // namespace
