// Host part of URLs, numeric hosts, and running a tool with a bounded output and run time. Name
// lookups themselves are tested inside the sandbox (test_resolve_sandbox.cpp).
#include "camera/HostResolve.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

#include "tests/common/ProcessProbe.h"
#include "tests/common/UnderEmulator.h"

namespace {

TEST(GetHostFromUrl, Table)
{
    const struct {
        const char *url;
        const char *host;
    } cases[] = {
        {"http://192.168.5.163:8080/cgi-bin/ptzctrl.cgi?ptzcmd&poscall&1", "192.168.5.163:8080"},
        {"http://cam1.local/x", "cam1.local"},
        {"https://camera-host", "camera-host"},
        {"192.168.5.163/cgi-bin", ""},
        {"", ""},
        {"http://", ""},
        {"rtsp://a/b://c/d", "a"},
        {"x http://inner/p", "inner"},
    };
    for (const auto &c : cases) {
        char out[HOST_TEXT_SIZE];
        memset(out, 'z', sizeof(out));
        getHostFromUrl(c.url, out);
        EXPECT_STREQ(out, c.host) << c.url;
    }
    char out[HOST_TEXT_SIZE] = "unchanged";
    getHostFromUrl(nullptr, out);
    EXPECT_STREQ(out, "");
}

TEST(GetHostFromUrl, LongHostIsCutAt63)
{
    std::string url = "http://" + std::string(100, 'h') + "/p";
    struct {
        char out[HOST_TEXT_SIZE];
        char canary[8];
    } buf;
    memset(&buf, 'c', sizeof(buf));
    getHostFromUrl(url.c_str(), buf.out);
    EXPECT_EQ(strlen(buf.out), 63u);
    EXPECT_EQ(memcmp(buf.canary, "cccccccc", 8), 0);
}

TEST(GetIpByDomain, NumericAddressStays)
{
    char host[HOST_TEXT_SIZE] = "192.168.5.170";
    getIpByDomain(host);
    EXPECT_STREQ(host, "192.168.5.170");
    getIpByDomain(nullptr);
}

TEST(RunningCommand, CapturesOutput)
{
    const char *argv[] = {"/bin/echo", "-n", "cam.local", "192.168.5.9", nullptr};
    char out[RUNNING_COMMAND_OUTPUT_SIZE];
    EXPECT_EQ(running_command(argv, out), 0);
    EXPECT_STREQ(out, "cam.local 192.168.5.9");
}

TEST(RunningCommand, ArgumentsReachTheProgramVerbatim)
{
    const char *argv[] = {"/usr/bin/printf", "%s|", "$(id)", "a;b", "`x`", "-n", " spaced ", nullptr};
    char out[RUNNING_COMMAND_OUTPUT_SIZE];
    EXPECT_EQ(running_command(argv, out), 0);
    EXPECT_STREQ(out, "$(id)|a;b|`x`|-n| spaced |");
}

TEST(RunningCommand, ProgramThatCannotStart)
{
    SKIP_UNDER_EMULATOR("its vfork is a fork, so posix_spawn cannot learn that the exec failed");
    const char *argv[] = {"/nonexistent/avahi-resolve", "-n", "x.local", nullptr};
    char out[RUNNING_COMMAND_OUTPUT_SIZE] = "stale";
    testing::internal::CaptureStderr();
    EXPECT_EQ(running_command(argv, out), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("running_command"), std::string::npos);
    EXPECT_STREQ(out, "");
    const char *noProgram[] = {nullptr};
    EXPECT_EQ(running_command(noProgram, out), -1);
}

// A tool that never stops talking: at most 1023 bytes are kept, and it is stopped at the limit.
TEST(RunningCommand, OutputAndRunTimeAreBounded)
{
    const char *argv[] = {"/usr/bin/yes", nullptr};
    char out[RUNNING_COMMAND_OUTPUT_SIZE];
    long long start = monoMs();
    EXPECT_EQ(running_command(argv, out, sizeof(out), 500), 0);
    long long took = monoMs() - start;
    EXPECT_EQ(strlen(out), 1023u);
    EXPECT_EQ(strncmp(out, "y\ny\n", 4), 0);
    EXPECT_GE(took, 400);
    EXPECT_LT(took, 3000);
}

// A tool that closes its output and keeps running is stopped at the limit too.
TEST(RunningCommand, SilentToolIsStoppedAtTheLimit)
{
    const char *argv[] = {"/bin/sleep", "30", nullptr};
    char out[RUNNING_COMMAND_OUTPUT_SIZE];
    long long start = monoMs();
    EXPECT_EQ(running_command(argv, out, sizeof(out), 300), 0);
    EXPECT_LT(monoMs() - start, 3000);
    EXPECT_STREQ(out, "");
}

// The unit ignores SIGCHLD, so the kernel reaps the tool itself and waitpid answers ECHILD: that is
// a normal end, not a reason to wait for the limit.
TEST(RunningCommand, IgnoredSigchldIsANormalEnd)
{
    struct sigaction ignore;
    struct sigaction old;
    memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &old);
    const char *argv[] = {"/bin/echo", "done", nullptr};
    char out[RUNNING_COMMAND_OUTPUT_SIZE];
    long long start = monoMs();
    EXPECT_EQ(running_command(argv, out, sizeof(out), 5000), 0);
    EXPECT_LT(monoMs() - start, 2500);
    EXPECT_STREQ(out, "done\n");
    sigaction(SIGCHLD, &old, nullptr);
}

} // namespace
