// One lock per serial port, whichever path names it.
#include "common/SerialPortLock.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Two pseudo-terminals stand for real serial ports, and the test compares the mutex pointers
// returned for their paths, for a symbolic link and for paths that do not exist. Equal pointers
// mean a shared lock. The path stays empty if any set-up step fails, which the test checks first.
struct PtyMaster {
    int fd;
    std::string path;
    PtyMaster() : fd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        char name[128];
        if (fd >= 0 && grantpt(fd) == 0 && unlockpt(fd) == 0 && ptsname_r(fd, name, sizeof(name)) == 0) {
            path = name;
        }
    }
    ~PtyMaster() { close(fd); }
};

TEST(SerialPortLock, OneLockPerPort)
{
    PtyMaster a;
    PtyMaster b;
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    char dir[] = "/tmp/portlockXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string link = std::string(dir) + "/ttyAMA1";
    ASSERT_EQ(symlink(a.path.c_str(), link.c_str()), 0);

    pthread_mutex_t *la = getSerialPortLock(a.path.c_str());
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(getSerialPortLock(a.path.c_str()), la);
    EXPECT_EQ(getSerialPortLock(link.c_str()), la) << "a link to the port shares its lock";
    EXPECT_NE(getSerialPortLock(b.path.c_str()), la);
    EXPECT_EQ(getSerialPortLock(nullptr), nullptr);

    pthread_mutex_t *missing = getSerialPortLock("/nonexistent/ttyX");
    // A path that cannot be resolved still gets a lock, the same one on each request.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(getSerialPortLock("/nonexistent/ttyX"), missing);
    EXPECT_NE(missing, la);

    // Beyond the table every port still gets a lock (a shared one).
    for (int i = 0; i < 20; i++) {
        EXPECT_NE(getSerialPortLock(("/nonexistent/many" + std::to_string(i)).c_str()), nullptr);
    }
    // Succeeds only if the lookups left the mutex unlocked, and shows it still works after the
    // twenty extra paths.
    EXPECT_EQ(pthread_mutex_trylock(la), 0);
    pthread_mutex_unlock(la);
    unlink(link.c_str());
    rmdir(dir);
}

} // namespace
