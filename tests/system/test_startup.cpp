// The real ptz_keyboard in its sandbox: log, board set-up commands, signals, orderly release and the
// start-up failures that end the program.
#include "tests/system/SystemHarness.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace harness;

namespace {
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status); }
} // namespace

TEST(Startup, LogBannerBoardCommandsAndOrderlyRelease)
{
    ASSERT_FALSE(fileExists("/mnt/mtd/oem/log")) << "a first start finds no log directory";
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());

    struct stat st;
    ASSERT_EQ(stat("/mnt/mtd/oem/log", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    std::string log = readFile(APP_LOG);
    size_t banner = log.find("********** Application running **********");
    ASSERT_NE(banner, std::string::npos);
    EXPECT_LT(banner, log.find("controller running")) << "banner before the controller's lines";

    const std::string expectedCalls =
        "himm 0x120F0824 0x80\n"
        "himm 0x120F0834 0x80\n"
        "himm 0x120F001C 0x1\n"
        "himm 0x120F0020 0x1\n"
        "himm 0x120F002C 0x1\n"
        "himm 0x120F0030 0x1\n"
        "sysctl -w net.ipv4.tcp_timestamps=0\n";
    EXPECT_EQ(readFile(STANDIN_LOG).substr(0, expectedCalls.size()), expectedCalls);

    kill(unit.pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(waitExit(unit.pid, 10000, &status)) << "SIGINT ends the program within a few seconds";
    EXPECT_EQ(exitCode(status), 0);
    unit.pid = -1;
    EXPECT_NE(readFile(APP_LOG).find("Application capture signal:2,"), std::string::npos);
}

TEST(Startup, LaterStartAppendsToTheLog)
{
    ASSERT_EQ(mkdir("/mnt/mtd/oem/log", 0755), 0);
    ASSERT_TRUE(writeFile(APP_LOG, "line of an earlier run\n"));
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    std::string log = readFile(APP_LOG);
    EXPECT_EQ(log.rfind("line of an earlier run\n", 0), 0u);
}

TEST(Signals, TermAndHupAreLoggedSecondIntOnlyLogged)
{
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    kill(unit.pid, SIGTERM);
    kill(unit.pid, SIGHUP);
    ASSERT_TRUE(waitForText(APP_LOG, "Application capture signal:15,", 3000));
    ASSERT_TRUE(waitForText(APP_LOG, "Application capture signal:1,", 3000));
    EXPECT_TRUE(isRunning(unit.pid));

    // Two releases in a row: the second finds the release already under way and is only logged.
    kill(unit.pid, SIGINT);
    kill(unit.pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(waitExit(unit.pid, 10000, &status));
    EXPECT_EQ(exitCode(status), 0);
    unit.pid = -1;
}

TEST(Signals, Usr1RunsTheRecordedReboot)
{
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    kill(unit.pid, SIGUSR1);
    ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 5000));
    EXPECT_TRUE(waitForText(APP_LOG, "Application capture signal:10,", 1000));
    // The stand-in only records: the unit runs on and still releases in order.
    EXPECT_TRUE(isRunning(unit.pid));
}

TEST(Signals, ReleaseWhileClientsKeepTheServersBusy)
{
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    std::atomic<bool> stop{false};
    std::thread clients([&] {
        while (!stop) {
            for (const char *path : {"/tmp/DispEv.sock", "/tmp/CgiServer.sock"}) {
                int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                struct sockaddr_un addr = {};
                addr.sun_family = AF_UNIX;
                strncpy(addr.sun_path, path, sizeof(addr.sun_path) - 1);
                connect(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr));
                send(fd, "x", 1, MSG_NOSIGNAL);
                close(fd);
            }
        }
    });
    kill(unit.pid, SIGINT);
    int status = 0;
    bool ended = waitExit(unit.pid, 15000, &status);
    stop = true;
    clients.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(exitCode(status), 0);
    unit.pid = -1;
}

// Start-up steps that fail end the program with -1 within a bound, after releasing what was made.
TEST(StartupFailure, Table)
{
    struct Case {
        const char *label;
        bool mcuLink;
        const char *prepare; // what to break before the start
        const char *message;
    };
    const Case cases[] = {
        {"keypad UART missing", false, "", "mInput->init() fail"},
        {"display-event socket path unusable", true, "mkdir /tmp/DispEv.sock", "initAfUnixServer fail"},
        {"web-request socket path unusable", true, "mkdir /tmp/CgiServer.sock", "mCgiServer->init() fail"},
        {"LCD missing", true, "rm /dev/MyLcd", "mDisplay->init() fail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(system("rm -rf /tmp/DispEv.sock /tmp/CgiServer.sock; : > /dev/MyLcd"), 0);
        if (c.prepare[0] != '\0') {
            ASSERT_EQ(system(c.prepare), 0);
        }
        size_t logStart = readFile(APP_LOG).size();
        Unit unit;
        ASSERT_TRUE(unit.startLinks(c.mcuLink, true));
        ASSERT_TRUE(unit.start(false));
        int status = 0;
        ASSERT_TRUE(waitExit(unit.pid, 15000, &status));
        unit.pid = -1;
        EXPECT_EQ(exitCode(status), 255);
        EXPECT_TRUE(waitForText(APP_LOG, c.message, 0, logStart));
        EXPECT_TRUE(waitForText(APP_LOG, "init fail", 0, logStart));
        EXPECT_EQ(readFile(APP_LOG).find("controller running", logStart), std::string::npos);
    }
}

TEST(Log, GrownLogIsRotated)
{
    ASSERT_EQ(mkdir("/mnt/mtd/oem/log", 0755), 0);
    ASSERT_TRUE(writeFile(APP_LOG, std::string(40000, 'x') + "\n"));
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    ASSERT_TRUE(waitForPath(std::string(APP_LOG) + ".1", 5000));
    // The unit keeps logging into a fresh file.
    kill(unit.pid, SIGHUP);
    ASSERT_TRUE(waitForText(APP_LOG, "Application capture signal:1,", 3000));
    EXPECT_LT(readFile(APP_LOG).size(), 32768u);
}

TEST(Signals, ReleaseWorksWhenStartedWithSigintIgnored)
{
    // A shell starts background jobs with SIGINT ignored; the unit must still release on it.
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    signal(SIGINT, SIG_IGN);
    unit.pid = fork();
    if (unit.pid == 0) {
        execl(unitPath().c_str(), unitPath().c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    signal(SIGINT, SIG_DFL);
    ASSERT_TRUE(waitForText(APP_LOG, "controller running", 10000));
    kill(unit.pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(waitExit(unit.pid, 10000, &status));
    EXPECT_EQ(exitCode(status), 0);
    unit.pid = -1;
}
