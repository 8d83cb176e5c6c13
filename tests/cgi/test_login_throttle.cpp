// The throttle of failed web logins on a real table file, with the clock given by the test: the delay
// schedule, what resets it, who it never touches, and a table that cannot hold every guesser.
#include "cgi/LoginThrottle.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Throttle : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/login_throttle_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        path = folder + "/table";
    }
    void TearDown() override
    {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    // 0 when admitted (then reported as given), else the seconds to wait.
    int attempt(const char *address, const char *name, bool success, int64_t now)
    {
        LoginTicket ticket;
        int wait = loginThrottleAdmit(path.c_str(), address, name, now, &ticket);
        if (wait == 0) {
            loginThrottleReport(path.c_str(), &ticket, success, now);
        }
        return wait;
    }
    int fail(const char *address, const char *name, int64_t now) { return attempt(address, name, false, now); }

    std::string folder;
    std::string path;
    const int64_t t0 = 5000000;
};

} // namespace

TEST_F(Throttle, FailuresGrowTheDelayUpToItsLimit)
{
    // Three failures are free; then each waits twice the last, from the failure on, up to 30 s.
    for (int i = 0; i < LOGIN_FREE_FAILURES; i++) {
        EXPECT_EQ(fail("10.0.0.9", "admin", t0), 0) << i;
    }
    int64_t now = t0;
    const int64_t delays[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int64_t delay : delays) {
        EXPECT_EQ(fail("10.0.0.9", "admin", now + 1), static_cast<int>((delay + 998) / 1000)) << delay;
        EXPECT_GT(fail("10.0.0.9", "admin", now + delay - 1), 0) << delay << ": not before";
        now += delay;
        EXPECT_EQ(fail("10.0.0.9", "admin", now), 0) << delay << ": at the end of the delay";
    }
    // The right password in the delay is turned away like any other; after it, it clears the count.
    EXPECT_GT(attempt("10.0.0.9", "admin", true, now + 29000), 0);
    now += 30000;
    EXPECT_EQ(attempt("10.0.0.9", "admin", true, now), 0);
    for (int i = 0; i < LOGIN_FREE_FAILURES; i++) {
        EXPECT_EQ(fail("10.0.0.9", "admin", now), 0) << "free again " << i;
    }
    EXPECT_EQ(fail("10.0.0.9", "admin", now), 1);
}

TEST_F(Throttle, AGuesserNeverDelaysTheOwnerElsewhere)
{
    int64_t now = t0;
    for (int i = 0; i < 200; i++, now += 50) {
        fail("10.0.0.9", "admin", now);
    }
    EXPECT_GT(fail("10.0.0.9", "admin", now), 0);
    EXPECT_EQ(attempt("10.0.0.20", "admin", true, now), 0) << "another address";
    EXPECT_EQ(attempt("", "admin", true, now), 0) << "no address";
    // Other names from the guesser's address pass until that address has used its allowance.
    int admittedOthers = 0;
    for (int i = 0; i < 100; i++) {
        admittedOthers += fail("10.0.0.9", ("user" + std::to_string(i)).c_str(), now) == 0 ? 1 : 0;
    }
    EXPECT_LT(admittedOthers, LOGIN_ADDRESS_FREE_FAILURES);
    EXPECT_EQ(attempt("10.0.0.20", "viewer", true, now), 0);
}

TEST_F(Throttle, ChecksAtOnceAreBoundedAndUnreportedOnesExpire)
{
    // The requests behind one page run together; a delayed login gets one check at a time.
    LoginTicket tickets[LOGIN_BURST + 1];
    for (int i = 0; i < LOGIN_BURST; i++) {
        EXPECT_EQ(loginThrottleAdmit(path.c_str(), "10.0.0.9", "admin", t0, &tickets[i]), 0) << i;
    }
    EXPECT_EQ(loginThrottleAdmit(path.c_str(), "10.0.0.9", "admin", t0, &tickets[LOGIN_BURST]), 1);
    for (int i = 0; i < LOGIN_BURST; i++) {
        loginThrottleReport(path.c_str(), &tickets[i], false, t0);
    }
    int64_t now = t0 + 60000;
    LoginTicket one;
    LoginTicket two;
    EXPECT_EQ(loginThrottleAdmit(path.c_str(), "10.0.0.9", "admin", now, &one), 0);
    EXPECT_EQ(loginThrottleAdmit(path.c_str(), "10.0.0.9", "admin", now, &two), 1) << "one check at a time";
    // A check that could not be made counts as nothing; one never reported stops counting.
    loginThrottleAbandon(path.c_str(), &one, now);
    EXPECT_EQ(loginThrottleAdmit(path.c_str(), "10.0.0.9", "admin", now, &two), 0);
    EXPECT_EQ(loginThrottleAdmit(path.c_str(), "10.0.0.9", "admin", now + LOGIN_PENDING_MS - 1, &one), 1);
    EXPECT_EQ(loginThrottleAdmit(path.c_str(), "10.0.0.9", "admin", now + LOGIN_PENDING_MS, &one), 0);
    loginThrottleReport(path.c_str(), &one, true, now + LOGIN_PENDING_MS);
    EXPECT_EQ(fail("10.0.0.9", "admin", now + LOGIN_PENDING_MS), 0) << "the success cleared the count";
}

TEST_F(Throttle, AFullTableKeepsTheDelayedGuesserAndForgetsIdleOnes)
{
    int64_t now = t0;
    for (int i = 0; i < 10; i++, now += LOGIN_DELAY_MAX_MS) {
        ASSERT_EQ(fail("10.0.0.9", "admin", now), 0);
    }
    now -= LOGIN_DELAY_MAX_MS;
    // More addresses than the table holds, each with fewer failures than the guesser.
    for (int i = 0; i < LOGIN_THROTTLE_ENTRIES * 2; i++) {
        char address[32];
        snprintf(address, sizeof(address), "10.1.%d.%d", i / 250, i % 250);
        fail(address, "admin", now + 1);
    }
    EXPECT_EQ(fail("10.0.0.9", "admin", now + 2), 30);
    // Unused for a quarter of an hour, an entry is forgotten.
    EXPECT_EQ(fail("10.0.0.9", "admin", now + LOGIN_FORGET_MS + 1), 0);
}

TEST_F(Throttle, WithoutATableEveryLoginIsChecked)
{
    const std::string missing = folder + "/no/such/folder/table";
    for (int i = 0; i < 20; i++) {
        LoginTicket ticket;
        ASSERT_EQ(loginThrottleAdmit(missing.c_str(), "10.0.0.9", "admin", t0, &ticket), 0);
        loginThrottleReport(missing.c_str(), &ticket, false, t0);
    }
    // Nor a file that another user or a link put there.
    ASSERT_EQ(symlink("/etc/hostname", path.c_str()), 0);
    LoginTicket ticket;
    EXPECT_EQ(loginThrottleAdmit(path.c_str(), "10.0.0.9", "admin", t0, &ticket), 0);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
