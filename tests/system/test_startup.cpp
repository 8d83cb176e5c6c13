// The real ptz_keyboard in its sandbox: log, board set-up commands, signals, orderly release and the
// start-up failures that end the program.
#include "tests/system/SystemHarness.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <string>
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
        std::string run = readFile(APP_LOG).substr(logStart);
        EXPECT_LT(run.find("********** Application running **********"), run.find(c.message))
            << "the banner comes before any message of the start";
        EXPECT_TRUE(waitForText(APP_LOG, "init fail", 0, logStart));
        std::string log = readFile(APP_LOG).substr(logStart);
        EXPECT_EQ(log.find("controller running"), std::string::npos);
        EXPECT_EQ(countOf(log, "********** Application running **********"), 1u) << "no banner repeated";
    }
}

TEST(Log, GrownLogIsRotated)
{
    ASSERT_EQ(mkdir("/mnt/mtd/oem/log", 0755), 0);
    ASSERT_TRUE(writeFile(APP_LOG, std::string(40000, 'x') + "\n"));
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    // The first check, a second after the start, rotates the file; on a slow start the controller's
    // line may already be in the old one.
    ASSERT_TRUE(unit.start(false));
    const std::string old = std::string(APP_LOG) + ".1";
    ASSERT_TRUE(waitForPath(old, 10000));
    bool running = false;
    for (int i = 0; i < 100 && !running; i++) {
        running = waitForText(APP_LOG, "controller running", 50) || waitForText(old, "controller running", 50);
    }
    ASSERT_TRUE(running);
    // The unit keeps logging into a fresh file. The old name appears a moment before the new file is
    // put onto the output, and a line written in between still lands in app.log.1: ask again until one
    // reaches the new file.
    bool logged = false;
    for (int i = 0; i < 20 && !logged; i++) {
        kill(unit.pid, SIGHUP);
        logged = waitForText(APP_LOG, "Application capture signal:1,", 500);
    }
    ASSERT_TRUE(logged);
    EXPECT_LT(readFile(APP_LOG).size(), 32768u);
}

TEST(Log, AFloodOfJunkDatagramsStaysWithinTheBoundAndKeepsTheLinesBefore)
{
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    const std::string old = std::string(APP_LOG) + ".1";
    // The responder has joined its group once its socket answers a request.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    struct sockaddr_in to;
    memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_port = htons(23702);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct timeval wait = {0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    bool answered = false;
    for (int i = 0; i < 50 && !answered; i++) {
        const char request[] = "SEARCH * CONTROLLER";
        sendto(fd, request, sizeof(request) - 1, 0, reinterpret_cast<struct sockaddr *>(&to), sizeof(to));
        char reply[512];
        answered = recv(fd, reply, sizeof(reply), 0) > 0;
    }
    ASSERT_TRUE(answered);
    ASSERT_NE(readFile(APP_LOG).find("controller running"), std::string::npos);
    // 100,000 junk datagrams as fast as the socket takes them (no login needed), in bursts the
    // responder's buffer can hold, so that most of them are read and logged.
    for (int burst = 0; burst < 1000; burst++) {
        for (int i = 0; i < 100; i++) {
            sendto(fd, "junk", 4, 0, reinterpret_cast<struct sockaddr *>(&to), sizeof(to));
        }
        usleep(200);
    }
    close(fd);
    ASSERT_TRUE(waitForText(APP_LOG, "last line repeated", 5000)) << readFile(APP_LOG).size();
    std::string log = readFile(APP_LOG);
    std::string older = fileExists(old) ? readFile(old) : "";
    EXPECT_LT(log.size() + older.size(), 4u * 32768u);
    EXPECT_NE((older + log).find("controller running"), std::string::npos) << "the lines before the flood stay";
    EXPECT_EQ(countOf(older + log, "Unknow command"), 1u) << "the first junk line word for word, then its count";
    unsigned long repeats = strtoul(log.c_str() + log.find("last line repeated ") + 19, nullptr, 10);
    EXPECT_GT(repeats, 1000u);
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

namespace {
// Replaces a board tool of the sandbox by a script of the test.
bool replaceTool(const std::string &name, const std::string &script)
{
    std::string path = "/mnt/mtd/oem/bin/" + name;
    unlink(path.c_str());
    return writeFile(path, "#!/bin/sh\n" + script) && chmod(path.c_str(), 0755) == 0;
}

// The hexadecimal mask of a /proc status line ("SigBlk:\t..."); all ones when it is missing.
unsigned long long maskOf(const std::string &status, const std::string &name)
{
    size_t at = status.find(name + ":\t");
    return at == std::string::npos ? ~0ULL : strtoull(status.c_str() + at + name.size() + 2, nullptr, 16);
}

unsigned long long bit(int sig) { return 1ULL << (sig - 1); }
} // namespace

TEST(Signals, SignalsBeforeTheControllerExists)
{
    // The first register write blocks until the test lets it go (bounded at 10 s by the script), so the
    // signals arrive before the controller is made.
    ASSERT_TRUE(replaceTool("himm", "echo \"himm $*\" >> /tmp/standin-calls.log\n"
                                    "if [ ! -e /tmp/himm-started ]; then\n"
                                    "  : > /tmp/himm-started; i=0\n"
                                    "  while [ ! -e /tmp/himm-go ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                                    "fi\n"));
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start(false));
    ASSERT_TRUE(waitForPath("/tmp/himm-started", 5000));
    // Before the controller exists: SIGINT is only logged, SIGUSR1 still reboots.
    kill(unit.pid, SIGINT);
    kill(unit.pid, SIGUSR1);
    EXPECT_TRUE(waitForText(APP_LOG, "Application capture signal:2,", 3000));
    EXPECT_TRUE(waitForText(APP_LOG, "Application capture signal:10,", 3000));
    EXPECT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 3000));
    EXPECT_FALSE(fileExists("/tmp/himm-go")) << "all of it while the command was still running";
    ASSERT_TRUE(writeFile("/tmp/himm-go", ""));
    ASSERT_TRUE(waitForText(APP_LOG, "controller running", 10000));
    EXPECT_TRUE(isRunning(unit.pid));
    kill(unit.pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(waitExit(unit.pid, 10000, &status));
    EXPECT_EQ(exitCode(status), 0);
    unit.pid = -1;
}

TEST(Signals, BoardCommandsStartWithACleanSignalMask)
{
    // The production service is started in the background after the network set-up; it must be
    // stoppable like any process, not inherit the unit's blocked signals.
    // The script becomes grep, which reads its own status (the mask it was started with).
    ASSERT_TRUE(replaceTool("lineside_agent", "exec grep -E '^Sig(Blk|Ign)' /proc/self/status > /tmp/agent-signals\n"));
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    ASSERT_TRUE(waitForText("/tmp/agent-signals", "SigIgn:", 5000));
    std::string status = readFile("/tmp/agent-signals");
    EXPECT_EQ(maskOf(status, "SigBlk") & 0x7fffffffULL, 0u) << status;
    // A shell ignores SIGINT and SIGQUIT in its background jobs; nothing else may be ignored.
    EXPECT_EQ(maskOf(status, "SigIgn") & 0x7fffffffULL & ~(bit(SIGINT) | bit(SIGQUIT)), 0u) << status;
}

TEST(Signals, SegvIsLoggedThenEndsTheProcess)
{
    struct rlimit noCore = {0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    size_t logStart = readFile(APP_LOG).size();
    kill(unit.pid, SIGSEGV);
    // Sent with kill: si_code is SI_USER (0), which names nothing; the address field then holds the
    // sender's ids, so only the line's form is checked.
    EXPECT_TRUE(waitForText(APP_LOG, "Application capture signal:11,", 3000, logStart));
    std::string log = readFile(APP_LOG).substr(logStart);
    EXPECT_NE(log.find("info.si_code,0 ()"), std::string::npos) << log;
    size_t addr = log.find("info.si_addr,0x");
    ASSERT_NE(addr, std::string::npos) << log;
    EXPECT_LT(log.find(" signum = 11", addr), log.find('\n', addr)) << log;
    EXPECT_TRUE(isRunning(unit.pid)) << "the handler waits before the process ends";
    // After the wait the default action ends the process instead of returning to the fault.
    int status = 0;
    ASSERT_TRUE(waitExit(unit.pid, 45000, &status));
    unit.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

TEST(Startup, KeyToneFollowsTheSettings)
{
    // Frame of the key tone command: head, 0x84, on (0) or off (1), two zero bytes, sum.
    const std::string toneOn("\xff\x84\x00\x00\x00\x84", 6);
    const std::string toneOff("\xff\x84\x01\x00\x00\x85", 6);
    const struct {
        const char *label;
        const char *config; // written over config.xml, or null for the shipped file
        const std::string &tone;
    } cases[] = {
        {"shipped settings, sound on", nullptr, toneOn},
        {"unreadable config.xml: built-in settings, tone off", "<content><systemConfig>\n", toneOff},
    };
    const std::string shipped = readFile("/mnt/mtd/param/config/config.xml");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(writeFile("/mnt/mtd/param/config/config.xml", c.config != nullptr ? c.config : shipped));
        unlink("/tmp/ttyAMA2.out");
        Unit unit;
        ASSERT_TRUE(unit.startLinks());
        ASSERT_TRUE(unit.start());
        EXPECT_TRUE(waitForText("/tmp/ttyAMA2.out", c.tone, 3000));
        EXPECT_EQ(readFile("/tmp/ttyAMA2.out").find(&c.tone == &toneOn ? toneOff : toneOn), std::string::npos);
        unit.stop();
    }
}

TEST(Signals, EveryOtherCatchableSignalIsOnlyLogged)
{
    // Everything but SIGINT, SIGUSR1, the faults, the two ignored ones and the two that cannot be caught.
    const int only[] = {SIGHUP,  SIGQUIT, SIGTRAP, SIGABRT, SIGUSR2,   SIGALRM, SIGTERM, SIGSTKFLT,
                        SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG,    SIGXCPU, SIGXFSZ, SIGVTALRM,
                        SIGPROF, SIGWINCH, SIGIO,  SIGPWR,  SIGSYS};
    Unit unit;
    ASSERT_TRUE(unit.startLinks());
    ASSERT_TRUE(unit.start());
    for (int sig : only) {
        size_t logStart = readFile(APP_LOG).size();
        kill(unit.pid, sig);
        std::string line = "Application capture signal:" + std::to_string(sig) + ",";
        EXPECT_TRUE(waitForText(APP_LOG, line, 3000, logStart)) << strsignal(sig);
        EXPECT_TRUE(isRunning(unit.pid)) << strsignal(sig);
    }
    kill(unit.pid, SIGINT);
    int status = 0;
    ASSERT_TRUE(waitExit(unit.pid, 10000, &status));
    EXPECT_EQ(exitCode(status), 0);
    unit.pid = -1;
}
