// The cache of verified web logins on a monotonic clock that the test moves forward: an entry is found
// for its life and not after it.
#include "app/LoginCache.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<long long> gAheadMs{0};

} // namespace

// In this program CLOCK_MONOTONIC runs gAheadMs ahead of the kernel's; every other clock is as it is.
extern "C" int clock_gettime(clockid_t id, struct timespec *ts) noexcept
{
    if (syscall(SYS_clock_gettime, id, ts) != 0) {
        return -1;
    }
    if (id == CLOCK_MONOTONIC) {
        long long ahead = gAheadMs.load();
        long long ns = ts->tv_nsec + (ahead % 1000) * 1000000LL;
        ts->tv_sec += static_cast<time_t>(ahead / 1000 + ns / 1000000000LL);
        ts->tv_nsec = static_cast<long>(ns % 1000000000LL);
    }
    return 0;
}

namespace {

class LoginCacheClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        gAheadMs = 0;
        char path[] = "/tmp/login-cache-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "users\n", 6), 6);
        close(fd);
        mPath = path;
    }
    void TearDown() override
    {
        gAheadMs = 0;
        unlink(mPath.c_str());
    }
    bool found(LoginCache &cache, const char *name, const char *password, std::string *permission = nullptr)
    {
        char buf[32] = "unchanged";
        bool hit = cache.find(mPath.c_str(), name, password, buf, static_cast<int>(sizeof(buf)));
        if (permission != nullptr) {
            *permission = buf;
        }
        return hit;
    }

    std::string mPath;
};

} // namespace

TEST_F(LoginCacheClock, AnEntryIsFoundForItsLifeAndNotAfter)
{
    LoginCache cache;
    cache.store(mPath.c_str(), "admin", "admin", "admin");
    std::string permission;
    ASSERT_TRUE(found(cache, "admin", "admin", &permission));
    EXPECT_EQ(permission, "admin");
    EXPECT_FALSE(found(cache, "admin", "admin2")) << "another password is another entry";

    gAheadMs = LOGIN_CACHE_TTL_MS / 2;
    EXPECT_TRUE(found(cache, "admin", "admin")) << "half way through its life";
    gAheadMs = LOGIN_CACHE_TTL_MS + 1;
    EXPECT_FALSE(found(cache, "admin", "admin")) << "past its life";
    gAheadMs = 10LL * LOGIN_CACHE_TTL_MS;
    EXPECT_FALSE(found(cache, "admin", "admin")) << "long past its life";

    // A new verification gives a new life from now.
    cache.store(mPath.c_str(), "admin", "admin", "admin");
    gAheadMs += LOGIN_CACHE_TTL_MS / 2;
    EXPECT_TRUE(found(cache, "admin", "admin"));
    gAheadMs += LOGIN_CACHE_TTL_MS / 2 + 1;
    EXPECT_FALSE(found(cache, "admin", "admin"));
}
