// Name resolution inside the sandbox: its own hosts file for the system resolver, and the stand-in
// avahi-resolve (answering from /tmp/avahi-resolve.table) for ".local" names.
#include "camera/HostResolve.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <netdb.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/camera/SandboxOnly.h"
#include "tests/common/ProcessProbe.h"

namespace {

// Runs getIpByDomain and its helper for ".local" names against answers that the tests write
// themselves. Before each test the fixture rewrites the hosts file and the tool's table and
// empties the call log. A test then resolves a name in place and checks the resulting text, and
// where it matters also reads the log to see whether the tool ran and with which arguments. These
// files have fixed paths, so two runs must not share one sandbox.
const char *TABLE = "/tmp/avahi-resolve.table";
const char *CALLS = "/tmp/standin-calls.log";

// A file that cannot be opened reads as the empty text, so a check that something is absent from
// the log also passes when there is no log.
std::string readFile(const char *path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces the old content. The stream closes on return, so the text is on hand for another
// process before the name is resolved.
void writeFile(const char *path, const std::string &text)
{
    std::ofstream f(path, std::ios::trunc);
    f << text;
}

class ResolveSandbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SANDBOX();
        // PTZ_SANDBOX_HOSTS has to be set, as its value is used directly as a path. The last row's
        // name is 63 characters long for the buffer test.
        writeFile(getenv("PTZ_SANDBOX_HOSTS"), "127.0.0.1\tlocalhost\n"
                                               "192.168.5.77\tcam-a\n"
                                               "192.168.5.78\tmulti\n"
                                               "192.168.5.79\tmulti\n"
                                               "fd00::5\tmulti\n"
                                               "fd00::6\tv6only\n" +
                                                   std::string("192.168.5.63\t") + std::string(63, 'n') + "\n");
        // Each row is a name, a tab and the answer; the slow row has a third column, a delay of 5
        // seconds.
        writeFile(TABLE, "cam.local\t192.168.5.80\n"
                         "cam.localdomain\t192.168.5.82\n"
                         "v6.local\tfe80::1\n"
                         "doc.local\t2001:db8::1\n"
                         "junk.local\t1.2.3.4.5\n"
                         "trailing.local\t10.0.0.1%eth0\n"
                         "slow.local\t192.168.5.81\t5\n"
                         "$(touch${IFS}/tmp/pwned).local\t192.168.5.91\n"
                         "a;touch${IFS}/tmp/pwned2;#.local\t192.168.5.92\n"
                         "-n.local\t192.168.5.93\n"
                         "`touch${IFS}/tmp/pwned3`|reboot.local\t192.168.5.94\n");
        // Starts the log empty, so that calls from an earlier test cannot satisfy or spoil a
        // check.
        writeFile(CALLS, "");
    }
    // getIpByDomain overwrites its argument, so the name goes into a writable buffer of the size
    // it expects. Clearing it and copying one byte less keeps it terminated. The result is either
    // an address or the name unchanged.
    std::string resolve(const std::string &name)
    {
        char host[HOST_TEXT_SIZE];
        memset(host, 0, sizeof(host));
        strncpy(host, name.c_str(), sizeof(host) - 1);
        getIpByDomain(host);
        return host;
    }
};

TEST_F(ResolveSandbox, SystemResolverAnswersIpv4Only)
{
    EXPECT_EQ(resolve("cam-a"), "192.168.5.77");
    EXPECT_EQ(resolve("v6only"), "v6only") << "an IPv6-only name stays as it was";
    EXPECT_EQ(resolve("no-such-camera"), "no-such-camera");
    EXPECT_EQ(resolve("192.168.5.170"), "192.168.5.170");
    EXPECT_EQ(readFile(CALLS).find("avahi-resolve"), std::string::npos) << "plain names never reach the tool";
}

// Several addresses: the last IPv4 entry of the resolver's own list stands.
TEST_F(ResolveSandbox, LastIpv4EntryWins)
{
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // One socket type gives one entry per address; without it the resolver may list each address
    // once per type and the count of 2 would fail.
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo *list = nullptr;
    ASSERT_EQ(getaddrinfo("multi", nullptr, &hints, &list), 0);
    char last[INET_ADDRSTRLEN] = "";
    int count = 0;
    for (struct addrinfo *p = list; p != nullptr; p = p->ai_next) {
        // Each pass overwrites the text, so the last entry remains.
        inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in *>(p->ai_addr)->sin_addr, last, sizeof(last));
        count++;
    }
    freeaddrinfo(list);
    ASSERT_EQ(count, 2);
    // Compared with the resolver's own list, not a fixed address, because the order of the two is
    // the resolver's choice.
    EXPECT_EQ(resolve("multi"), last);
}

TEST_F(ResolveSandbox, LongestNameFitsItsBuffer)
{
    // The canary lies directly behind the host text, so a write past the end changes its 'c'
    // bytes.
    struct {
        char host[HOST_TEXT_SIZE];
        char canary[8];
    } buf;
    memset(&buf, 'c', sizeof(buf));
    memset(buf.host, 'n', 63);
    buf.host[63] = '\0';
    getIpByDomain(buf.host);
    EXPECT_STREQ(buf.host, "192.168.5.63");
    EXPECT_EQ(memcmp(buf.canary, "cccccccc", 8), 0);
}

TEST_F(ResolveSandbox, LocalNamesGoToTheTool)
{
    EXPECT_EQ(resolve("cam.local"), "192.168.5.80");
    EXPECT_EQ(resolve("cam.localdomain"), "192.168.5.82") << "'.local' inside a longer label counts too";
    EXPECT_EQ(resolve("trailing.local"), "10.0.0.1") << "the address ends at its first other character";
    std::string calls = readFile(CALLS);
    // The -- ends the options, so whatever follows is taken as a name even if it starts with a
    // dash.
    EXPECT_NE(calls.find("avahi-resolve -n -4 -- cam.local\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("avahi-resolve -n -4 -- cam.localdomain\n"), std::string::npos) << calls;
}

TEST_F(ResolveSandbox, UnusableToolAnswersLeaveTheHost)
{
    for (const char *name : {"v6.local", "doc.local", "junk.local", "unknown.local"}) {
        EXPECT_EQ(resolve(name), name);
    }
}

TEST_F(ResolveSandbox, SlowToolIsStoppedAfterTwoSeconds)
{
    const char *pidFile = "/tmp/avahi-resolve.pid";
    // Set before the call, because the tool inherits the environment when it is started.
    setenv("AVAHI_RESOLVE_PIDFILE", pidFile, 1);
    long long start = monoMs();
    EXPECT_EQ(resolve("slow.local"), "slow.local");
    long long took = monoMs() - start;
    unsetenv("AVAHI_RESOLVE_PIDFILE");
    EXPECT_GE(took, 1500);
    // Below the table's 5 seconds, so waiting for the slow answer would fail here.
    EXPECT_LT(took, 4500);
    pid_t pid = static_cast<pid_t>(atoi(readFile(pidFile).c_str()));
    // An empty pid file gives 0, and kill with pid 0 would address the test's own process group.
    ASSERT_GT(pid, 0);
    // Signal 0 only asks whether the process exists. An ended child that nobody has waited for
    // still exists, so ESRCH also shows that it was reaped.
    EXPECT_EQ(kill(pid, 0), -1) << "the tool was not stopped";
    EXPECT_EQ(errno, ESRCH);
}

// Hostile names are one argument each, passed as they are, and no shell ever sees them: the tool
// finds each in its table only when it got it verbatim. (The tool's answer is "name address", so a
// name is one word; these use ${IFS} where a shell would see a blank.)
TEST_F(ResolveSandbox, HostileNamesAreOneVerbatimArgument)
{
    EXPECT_EQ(resolve("$(touch${IFS}/tmp/pwned).local"), "192.168.5.91");
    EXPECT_EQ(resolve("a;touch${IFS}/tmp/pwned2;#.local"), "192.168.5.92");
    EXPECT_EQ(resolve("-n.local"), "192.168.5.93");
    EXPECT_EQ(resolve("`touch${IFS}/tmp/pwned3`|reboot.local"), "192.168.5.94");
    struct stat st;
    EXPECT_NE(stat("/tmp/pwned", &st), 0);
    EXPECT_NE(stat("/tmp/pwned2", &st), 0);
    EXPECT_NE(stat("/tmp/pwned3", &st), 0);
    std::string calls = readFile(CALLS);
    EXPECT_NE(calls.find("avahi-resolve -n -4 -- $(touch${IFS}/tmp/pwned).local\n"), std::string::npos) << calls;
    // Each call starts a line in the log. As part of the argument, reboot follows a | and not a
    // line break.
    EXPECT_EQ(calls.find("\nreboot"), std::string::npos);
}

// Unlike getIpByDomain, the helper does not keep the old text on failure: it clears the output. A
// caller that still needs the name must hold its own copy.
TEST_F(ResolveSandbox, LocalDomainHelperWritesTheEmptyTextOnFailure)
{
    char out[HOST_TEXT_SIZE] = "stale";
    getIpByLocalDomain("unknown.local", out);
    EXPECT_STREQ(out, "");
    char inPlace[HOST_TEXT_SIZE] = "cam.local";
    // Input and output may be the same buffer.
    getIpByLocalDomain(inPlace, inPlace);
    EXPECT_STREQ(inPlace, "192.168.5.80");
}

} // namespace
