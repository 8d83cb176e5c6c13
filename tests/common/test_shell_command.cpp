// Fixed shell commands: what the command inherits (mask, ignored signals, descriptors), its status, and
// that the caller's own signal actions stay as they were while it runs.
#include "common/ShellCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
std::string readText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tempPath(const char *name)
{
    return std::string("/tmp/test_shell_command.") + std::to_string(getpid()) + "." + name;
}

// The hexadecimal mask of a /proc status line ("SigBlk:\t..."); all ones when it is missing.
unsigned long long maskOf(const std::string &status, const std::string &name)
{
    size_t at = status.find(name + ":\t");
    if (at == std::string::npos) {
        return ~0ULL;
    }
    return strtoull(status.c_str() + at + name.size() + 2, nullptr, 16);
}

// The program's own set-up: asynchronous signals blocked, SIGPIPE and SIGCHLD ignored.
struct ProgramSignals {
    sigset_t oldMask;
    struct sigaction oldPipe;
    struct sigaction oldChld;
    explicit ProgramSignals(bool ignoreChld)
    {
        sigset_t block;
        sigemptyset(&block);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGQUIT}) {
            sigaddset(&block, sig);
        }
        pthread_sigmask(SIG_BLOCK, &block, &oldMask);
        struct sigaction ign = {};
        ign.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ign, &oldPipe);
        struct sigaction chld = {};
        chld.sa_handler = ignoreChld ? SIG_IGN : SIG_DFL;
        sigaction(SIGCHLD, &chld, &oldChld);
    }
    ~ProgramSignals()
    {
        sigaction(SIGPIPE, &oldPipe, nullptr);
        sigaction(SIGCHLD, &oldChld, nullptr);
        pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    }
};
} // namespace

TEST(ShellCommand, CommandStartsWithCleanSignalsAndNoInheritedDescriptors)
{
    ProgramSignals program(false);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0); // not close-on-exec, as a careless open in the program would be
    std::string out = tempPath("signals");
    // The shell looks at its own descriptors ([ is its built-in), then becomes grep, which reads its own
    // status: a shell read from outside may be caught with its signals blocked around a fork.
    std::string cmd = "if [ -e /proc/$$/fd/" + std::to_string(fds[1]) + " ]; then echo inherited > " + out +
                      "; fi; exec grep -E '^Sig(Blk|Ign)' /proc/self/status >> " + out;
    int status = runShellCommand(cmd.c_str());
    close(fds[0]);
    close(fds[1]);
    ASSERT_TRUE(WIFEXITED(status));
    std::string text = readText(out);
    unlink(out.c_str());
    // Signals 1..31 are the low 31 bits; above them lie the C library's own, which it does not let us set.
    EXPECT_EQ(maskOf(text, "SigBlk") & 0x7fffffffULL, 0u) << text;
    EXPECT_EQ(maskOf(text, "SigIgn") & 0x7fffffffULL, 0u) << text;
    EXPECT_EQ(text.find("inherited"), std::string::npos) << "descriptor beyond 2 passed on";
}

TEST(ShellCommand, StatusOfTheShell)
{
    ProgramSignals program(false);
    const struct {
        const char *command;
        int exitCode;
    } cases[] = {{"true", 0}, {"exit 3", 3}, {"/nonexistent/tool 0x1", 127}};
    for (const auto &c : cases) {
        int status = runShellCommand(c.command);
        ASSERT_TRUE(WIFEXITED(status)) << c.command;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.command;
    }
    EXPECT_EQ(runShellCommand(nullptr), -1);
}

TEST(ShellCommand, WaitsForTheCommandAlsoWithSigchldIgnored)
{
    // The kernel reaps the child itself; the call still returns only after the command ended.
    ProgramSignals program(true);
    std::string out = tempPath("order");
    for (const char *word : {"one", "two", "three"}) {
        std::string cmd = std::string("sleep 0.05; echo ") + word + " >> " + out;
        EXPECT_EQ(runShellCommand(cmd.c_str()), -1);
    }
    EXPECT_EQ(readText(out), "one\ntwo\nthree\n");
    unlink(out.c_str());
}

TEST(ShellCommand, ExitCodeWithSigchldIgnored)
{
    // What the DHCP client's success rests on: the code arrives although no wait status exists, the
    // command's output stays off the pipe, and a daemon it leaves behind does not hold the call up.
    ProgramSignals program(true);
    std::string out = tempPath("exitcode");
    std::string daemon = "echo noise; (sleep 3 >/dev/null 2>&1 &); exit 4";
    const struct {
        std::string command;
        int exitCode;
    } cases[] = {{"true", 0}, {"echo 7; exit 3", 3}, {"/nonexistent/tool", 127}, {daemon, 4},
                 {"kill -9 $$", -1}, {"echo done > " + out, 0}};
    for (const auto &c : cases) {
        auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(runShellCommandExitCode(c.command.c_str()), c.exitCode) << c.command;
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << c.command;
    }
    EXPECT_EQ(readText(out), "done\n");
    unlink(out.c_str());
    EXPECT_EQ(runShellCommandExitCode(nullptr), -1);
}

TEST(ShellCommand, CallerKeepsItsSigintActionWhileTheCommandRuns)
{
    // Setting SIGINT to ignored discards a pending SIGINT: a release request must not depend on whether
    // another thread happens to start a command at that moment.
    ProgramSignals program(false);
    std::string started = tempPath("started");
    std::string go = tempPath("go");
    std::string cmd = "touch " + started + "; i=0; while [ ! -e " + go + " ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done";
    std::thread runner([&] { runShellCommand(cmd.c_str()); });
    bool seen = false;
    for (int i = 0; i < 500 && !seen; i++) {
        seen = access(started.c_str(), F_OK) == 0;
        if (!seen) {
            usleep(10000);
        }
    }
    struct sigaction during = {};
    sigaction(SIGINT, nullptr, &during);
    struct sigaction quit = {};
    sigaction(SIGQUIT, nullptr, &quit);
    FILE *f = fopen(go.c_str(), "w");
    if (f != nullptr) {
        fclose(f);
    }
    runner.join();
    unlink(started.c_str());
    unlink(go.c_str());
    ASSERT_TRUE(seen);
    EXPECT_NE(during.sa_handler, SIG_IGN);
    EXPECT_NE(quit.sa_handler, SIG_IGN);
}
