// Private network namespace of a test process; see PrivateNetwork.h.
#include "tests/visca/PrivateNetwork.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Detaches the calling process from the machine's network with unshare, then sets the loopback
// interface up, because a new network namespace starts with it down. The direct attempt comes
// first; when it fails, a user namespace is created together with the network one, and its id maps
// are written through /proc before the interface is touched.
bool writeFile(const char *path, const char *text)
{
    int fd = open(path, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, text, strlen(text)) == static_cast<ssize_t>(strlen(text));
    close(fd);
    return ok;
}

bool loopbackUp()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return false;
    }
    struct ifreq ifr;
    memset(&ifr, 0, sizeof(ifr));
    snprintf(ifr.ifr_name, sizeof(ifr.ifr_name), "lo");
    bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    // The flags were read first, so setting IFF_UP keeps the other bits.
    ifr.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    close(fd);
    return ok;
}

} // namespace

bool enterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0) {
        // Without privileges: a user namespace of our own first, mapping us to its root.
        uid_t uid = getuid();
        // Both ids are taken before unshare: in a user namespace without a map they would read as
        // the overflow id.
        gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            perror("unshare");
            return false;
        }
        char map[64];
        // The kernel refuses an unprivileged gid_map write until setgroups is denied.
        writeFile("/proc/self/setgroups", "deny");
        snprintf(map, sizeof(map), "0 %u 1", static_cast<unsigned>(uid));
        writeFile("/proc/self/uid_map", map);
        snprintf(map, sizeof(map), "0 %u 1", static_cast<unsigned>(gid));
        writeFile("/proc/self/gid_map", map);
    }
    return loopbackUp();
}
