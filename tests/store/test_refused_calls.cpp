// What the store does when the kernel (or the emulator the board build's tests run under) refuses a
// call: this program puts its own ioctl and readdir in front of the C library's, so each refusal is
// made on demand, and runs in the sandbox, where eth0 is its own to take down.
#include <cerrno>
#include <cstdarg>
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "store/AtomicFile.h"
#include "store/NetworkIfc.h"
#include "tests/common/LibcCalls.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
int gEthtoolErrno = 0; // SIOCETHTOOL fails with it when set
int gReaddirErrno = 0; // readdir ends with it when set
} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    if (request == SIOCETHTOOL && gEthtoolErrno != 0) {
        errno = gEthtoolErrno;
        return -1;
    }
    return libcIoctl(fd, request, arg);
}

// With 64-bit file offsets on a 32-bit build this defines readdir64, the one the store calls.
extern "C" struct dirent *readdir(DIR *d)
{
    if (gReaddirErrno != 0) {
        errno = gReaddirErrno;
        return nullptr;
    }
    return libcReaddir(d);
}

namespace {

void setUp(const char *ifname, bool up)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    struct ifreq ifr;
    memset(&ifr, 0, sizeof(ifr));
    snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "%s", ifname);
    ASSERT_EQ(ioctl(fd, SIOCGIFFLAGS, &ifr), 0);
    ifr.ifr_flags = static_cast<short>(up ? (ifr.ifr_flags | IFF_UP) : (ifr.ifr_flags & ~IFF_UP));
    ASSERT_EQ(ioctl(fd, SIOCSIFFLAGS, &ifr), 0);
    close(fd);
}

} // namespace

// A driver without ethtool's link query: the running flag gives the link, and that is logged once.
TEST(LinkQuery, NotSupportedTakesTheRunningFlagAndSaysSoOnce)
{
    testing::internal::CaptureStdout();
    for (int refusal : {EOPNOTSUPP, ENOSYS}) {
        gEthtoolErrno = refusal;
        EXPECT_EQ(getIfrLinkStatus("eth0"), 1) << refusal;
        setUp("eth0", false);
        EXPECT_EQ(getIfrLinkStatus("eth0"), 0) << refusal;
        setUp("eth0", true);
        // The peer's carrier may take a moment to come back.
        int state = 0;
        for (int i = 0; i < 200 && (state = getIfrLinkStatus("eth0")) != 1; i++) {
            usleep(10000);
        }
        EXPECT_EQ(state, 1) << refusal;
    }
    gEthtoolErrno = 0;
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(log, "link query on eth0 not supported"), 1u) << log;
}

// Any other refusal stays a failure, and a missing interface has no flags to fall back on.
TEST(LinkQuery, OtherFailuresStayFailures)
{
    gEthtoolErrno = EPERM;
    EXPECT_EQ(getIfrLinkStatus("eth0"), -1);
    gEthtoolErrno = ENOSYS;
    EXPECT_EQ(getIfrLinkStatus("nosuch0"), -1);
    gEthtoolErrno = 0;
}

// A directory that cannot be read to its end is a failure of the clean-up, not an empty directory.
TEST(InterruptedWrites, AReaddirFailureIsReportedAndRemovesNothing)
{
    TempDir dir;
    std::string path = dir.file("config.xml");
    ASSERT_TRUE(writeFile(path, "<x/>"));
    ASSERT_TRUE(writeFile(dir.file("config.xml.tmp-abc123"), "<x"));
    for (int refusal : {EOVERFLOW, EIO}) {
        gReaddirErrno = refusal;
        EXPECT_EQ(removeInterruptedWrites(path.c_str()), -1) << refusal;
        gReaddirErrno = 0;
        EXPECT_TRUE(fileExists(dir.file("config.xml.tmp-abc123"))) << refusal;
    }
    EXPECT_EQ(removeInterruptedWrites(path.c_str()), 1);
    EXPECT_EQ(dir.listing(), "config.xml");
}
