// Interface steps of the network manager; see NetworkIfc.h.
#include "store/NetworkIfc.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Utils.h"
#include "store/AtomicFile.h"

namespace {

// An IPv4 datagram socket for one ioctl; closed by the caller.
int openIfSocket()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        LOG_ERR("socket error");
    }
    return fd;
}

// The zeroing keeps stack leftovers out of the union that follows the name, since flags, address,
// hardware address and data pointer share that storage. Callers therefore fill their one union
// field after this call, not before.
void prepareIfreq(struct ifreq *ifr, const char *ifname)
{
    memset(ifr, 0, sizeof(*ifr));
    copyString(ifr->ifr_name, ifname, IFNAMSIZ);
}

// One interface request on a socket of its own; logs requestError when the kernel refuses it.
int ifreqIoctl(unsigned long request, void *arg, const char *requestError)
{
    // arg is untyped because setGateway passes a struct rtentry here, while the other callers pass
    // a struct ifreq.
    int fd = openIfSocket();
    if (fd < 0) {
        return -1;
    }
    int rc = ioctl(fd, request, arg);
    // Saved because logging and close may overwrite errno, and setGateway reads it afterwards to
    // tell EEXIST from a real failure.
    int saved = errno;
    if (rc < 0) {
        LOG_ERR("%s", requestError);
    }
    close(fd);
    errno = saved;
    return rc < 0 ? -1 : 0;
}

// Reads the current flags and writes them back with just IFF_UP changed. Writing IFF_UP alone
// would clear the other settable flags, such as multicast.
int setUpFlag(const char *ifname, bool up)
{
    if (ifname == nullptr) {
        return -1;
    }
    struct ifreq ifr;
    prepareIfreq(&ifr, ifname);
    if (ifreqIoctl(SIOCGIFFLAGS, &ifr, "SIOCGIFFLAGS error") != 0) {
        return -1;
    }
    if (up) {
        ifr.ifr_flags |= IFF_UP;
    } else {
        ifr.ifr_flags &= ~IFF_UP;
    }
    return ifreqIoctl(SIOCSIFFLAGS, &ifr, "SIOCSIFFLAGS error");
}

// One address-type ioctl (SIOCSIFADDR, SIOCSIFNETMASK) with an inet_aton-parsed text.
int setIfAddress(const char *ifname, const char *text, unsigned long request, const char *requestError)
{
    if (ifname == nullptr || text == nullptr) {
        return -1;
    }
    struct ifreq ifr;
    prepareIfreq(&ifr, ifname);
    struct sockaddr_in *sin = reinterpret_cast<struct sockaddr_in *>(&ifr.ifr_addr);
    sin->sin_family = AF_INET;
    if (inet_aton(text, &sin->sin_addr) == 0) {
        LOG_ERR("inet_aton error");
        return -1;
    }
    return ifreqIoctl(request, &ifr, requestError);
}

// The reading counterpart of setIfAddress. It fails when the interface has no IPv4 address yet,
// and out is then left as it was. 16 bytes hold the longest dotted quad, 15 characters, and its
// terminator.
int getIfAddress(const char *ifname, char out[16], unsigned long request, const char *requestError)
{
    if (ifname == nullptr || out == nullptr) {
        return -1;
    }
    struct ifreq ifr;
    prepareIfreq(&ifr, ifname);
    if (ifreqIoctl(request, &ifr, requestError) != 0) {
        return -1;
    }
    const struct sockaddr_in *sin = reinterpret_cast<const struct sockaddr_in *>(&ifr.ifr_addr);
    return inet_ntop(AF_INET, &sin->sin_addr, out, 16) != nullptr ? 0 : -1;
}

// Value of one hexadecimal digit in either case, or -1. The terminator and separators also give
// -1, which setMac relies on to notice a text that ends early.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Carries both server texts through the single void pointer of the writer callback. The pointers
// are borrowed, so the texts must outlive the replaceFileAtomically call.
struct DnsLines {
    const char *dns1;
    const char *dns2;
};

int writeDnsLines(FILE *fp, void *arg)
{
    const DnsLines *lines = static_cast<const DnsLines *>(arg);
    return fprintf(fp, "nameserver %s\nnameserver %s\n", lines->dns1, lines->dns2) < 0 ? -1 : 0;
}

} // namespace

int ifconfigDown(const char *ifname)
{
    return setUpFlag(ifname, false);
}

int ifconfigUp(const char *ifname)
{
    return setUpFlag(ifname, true);
}

// Parses all six groups before touching the interface, so a bad text changes nothing. Many
// Ethernet drivers refuse a new address while the interface is up, so this belongs between
// ifconfigDown and ifconfigUp.
int setMac(const char *ifname, const char *mac)
{
    if (ifname == nullptr || mac == nullptr) {
        return -1;
    }
    unsigned char bytes[6];
    for (int i = 0; i < 6; i++) {
        // Bounded by the text: a short text stops at its end rather than reading past it.
        int hi = (strnlen(mac, 17) > static_cast<size_t>(i * 3)) ? hexDigit(mac[i * 3]) : -1;
        // Needs no length check of its own: a valid high digit means the text has not ended, so
        // the next character is at worst the terminator. "02:5A:C" fails here in its third group,
        // where offset 7 is the terminator.
        int lo = (hi >= 0) ? hexDigit(mac[i * 3 + 1]) : -1;
        if (hi < 0 || lo < 0) {
            LOG_ERR("mac %.17s illegal", mac);
            return -1;
        }
        // Example: "5A" gives 5 * 16 + 10 = 90, which is 0x5A.
        bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    struct ifreq ifr;
    prepareIfreq(&ifr, ifname);
    ifr.ifr_hwaddr.sa_family = ARPHRD_ETHER;
    memcpy(ifr.ifr_hwaddr.sa_data, bytes, sizeof(bytes));
    return ifreqIoctl(SIOCSIFHWADDR, &ifr, "ioctl SIOCSIFHWADDR error");
}

int getMac(const char *ifname, char out[18])
{
    if (ifname == nullptr || out == nullptr) {
        return -1;
    }
    struct ifreq ifr;
    prepareIfreq(&ifr, ifname);
    if (ifreqIoctl(SIOCGIFHWADDR, &ifr, "ioctl SIOCGIFHWADDR error") != 0) {
        return -1;
    }
    // Read as unsigned so that bytes from 0x80 up are not sign-extended; a signed 0xB4 would print
    // as FFFFFFB4.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(ifr.ifr_hwaddr.sa_data);
    snprintf(out, 18, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return 0;
}

// Linux resets the netmask to the address class's default when the address is set, so setNetmask
// has to follow this call.
int setIP(const char *ifname, const char *ip)
{
    return setIfAddress(ifname, ip, SIOCSIFADDR, "SIOCSIFADDR errorn");
}

int setNetmask(const char *ifname, const char *mask)
{
    return setIfAddress(ifname, mask, SIOCSIFNETMASK, "SIOCSIFNETMASK error");
}

// The zeroed destination and mask are what make this the default route. The kernel accepts a
// gateway only if it can already reach it, so address and netmask come first and the interface
// must be up. ifname is only checked for null; the request does not name an interface.
int setGateway(const char *ifname, const char *gateway)
{
    if (ifname == nullptr || gateway == nullptr) {
        return -1;
    }
    struct rtentry rt;
    memset(&rt, 0, sizeof(rt));
    struct sockaddr_in *dst = reinterpret_cast<struct sockaddr_in *>(&rt.rt_dst);
    struct sockaddr_in *mask = reinterpret_cast<struct sockaddr_in *>(&rt.rt_genmask);
    struct sockaddr_in *gw = reinterpret_cast<struct sockaddr_in *>(&rt.rt_gateway);
    dst->sin_family = AF_INET;
    mask->sin_family = AF_INET;
    gw->sin_family = AF_INET;
    rt.rt_flags = RTF_GATEWAY;
    if (inet_aton(gateway, &gw->sin_addr) == 0) {
        LOG_ERR("inet_aton error");
        return -1;
    }
    if (ifreqIoctl(SIOCADDRT, &rt, "SIOCADDRT error") != 0) {
        // An existing default route is as good as a new one.
        return errno == EEXIST ? 0 : -1;
    }
    return 0;
}

// Failure is 1 here, not -1, so callers must test for non-zero rather than for a negative result.
int setDnsFile(const char *path, const char *dns1, const char *dns2)
{
    if (path == nullptr || dns1 == nullptr || dns2 == nullptr) {
        return 1;
    }
    // Replaced whole, so a power cut leaves the old servers rather than half a file.
    DnsLines lines = {dns1, dns2};
    if (replaceFileAtomically(path, writeDnsLines, &lines) != 0) {
        LOG_ERR("Error opening file: %s", strerror(errno));
        return 1;
    }
    return 0;
}

int setDns(const char *ifname, const char *dns1, const char *dns2)
{
    (void)ifname;
    return setDnsFile(RESOLV_CONF_PATH, dns1, dns2);
}

int getIP(const char *ifname, char out[16])
{
    return getIfAddress(ifname, out, SIOCGIFADDR, "SIOCGIFADDR error");
}

int getNetmask(const char *ifname, char out[16])
{
    return getIfAddress(ifname, out, SIOCGIFNETMASK, "SIOCGIFNETMASK error");
}

// Takes the table's path as a parameter, so any file in the same layout can be parsed. A table
// without a matching route still returns 0, so callers must look at out to learn whether a gateway
// was found.
int getGatewayFrom(const char *routeFile, const char *ifname, char out[16])
{
    if (routeFile == nullptr || ifname == nullptr || out == nullptr) {
        return -1;
    }
    FILE *fp = fopen(routeFile, "re");
    if (fp == nullptr) {
        return -1;
    }
    // Cleared before the search, so a table without a match leaves "" rather than the caller's old
    // text.
    out[0] = '\0';
    // Lines: Iface Destination Gateway Flags RefCnt Use Metric Mask ..., addresses in hexadecimal in
    // network byte order. The first default route of the interface that goes through a gateway counts.
    char line[256];
    bool header = true;
    while (fgets(line, sizeof(line), fp) != nullptr) {
        if (header) {
            header = false;
            continue;
        }
        char name[IFNAMSIZ + 1];
        unsigned int dest = 0;
        unsigned int gateway = 0;
        unsigned int flags = 0;
        unsigned int mask = 0;
        int metric = 0;
        int refcnt = 0;
        int use = 0;
        // The width 16 plus the terminator exactly fills name. A line that does not yield all
        // eight columns is skipped, not treated as an error.
        if (sscanf(line, "%16s %x %x %x %d %d %d %x", name, &dest, &gateway, &flags, &refcnt, &use, &metric,
                   &mask) != 8) {
            continue;
        }
        if (strcmp(name, ifname) != 0 || dest != 0 || mask != 0 || (flags & RTF_UP) == 0 ||
            (flags & RTF_GATEWAY) == 0) {
            continue;
        }
        struct in_addr addr;
        addr.s_addr = gateway; // the kernel prints the word as it lies in memory
        if (inet_ntop(AF_INET, &addr, out, 16) == nullptr) {
            out[0] = '\0';
        }
        break;
    }
    fclose(fp);
    return 0;
}

int getGateway(const char *ifname, char out[16])
{
    return getGatewayFrom(PROC_NET_ROUTE_PATH, ifname, out);
}

// Leaves out unwritten, so the caller must have put the wanted server there beforehand; getDns2
// works alike.
int getDns1(const char *ifname, char *out)
{
    (void)ifname;
    return out == nullptr ? -1 : 0;
}

int getDns2(const char *ifname, char *out)
{
    (void)ifname;
    return out == nullptr ? -1 : 0;
}

namespace {

std::atomic<bool> gLinkQueryFallbackLogged(false);

// The link state from the interface flags: 1 running, 0 not, -1 when the flags cannot be read.
int runningFlagOf(int skfd, const char *ifname)
{
    int why = errno;
    if (!gLinkQueryFallbackLogged.exchange(true)) {
        LOG_INFO("link query on %s not supported (%s): the running flag is taken as the link state", ifname,
                 strerror(why));
    }
    struct ifreq ifr;
    prepareIfreq(&ifr, ifname);
    if (ioctl(skfd, SIOCGIFFLAGS, &ifr) < 0) {
        LOG_ERR("ioctl err skfd = %d", skfd);
        return -1;
    }
    return (ifr.ifr_flags & IFF_RUNNING) != 0 ? 1 : 0;
}

} // namespace

int getIfrLinkStatus(const char *ifname)
{
    if (ifname == nullptr) {
        return -1;
    }
    int skfd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (skfd < 0) {
        LOG_ERR("socketerr skfd=%d strerror(errno) = %s", skfd, strerror(errno));
        return -1;
    }
    struct ifreq ifr;
    prepareIfreq(&ifr, ifname);
    struct ethtool_value edata;
    memset(&edata, 0, sizeof(edata));
    edata.cmd = ETHTOOL_GLINK;
    ifr.ifr_data = reinterpret_cast<char *>(&edata);
    int rc;
    if (ioctl(skfd, SIOCETHTOOL, &ifr) == 0) {
        rc = edata.data ? 1 : 0;
    } else if (errno == EOPNOTSUPP || errno == ENOSYS) {
        // A driver without ethtool's link query (and qemu's user mode, which has no SIOCETHTOOL): the
        // interface's running flag is its carrier, which is the link state that query would give.
        rc = runningFlagOf(skfd, ifname);
    } else {
        LOG_ERR("ioctl err skfd = %d", skfd);
        rc = -1;
    }
    close(skfd);
    return rc;
}

int makeRandomMac(char out[18])
{
    if (out == nullptr) {
        return -1;
    }
    unsigned char bytes[3];
    ssize_t got;
    // With flags 0 getrandom may block until the kernel's random source is ready, and a signal can
    // interrupt that wait; only that case is retried.
    do {
        got = getrandom(bytes, sizeof(bytes), 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof(bytes))) {
        LOG_ERR("getrandom fail");
        return -1;
    }
    // Keeps the low four random bits and fixes the high four to B: 0x3C becomes 0xBC. That leaves
    // 20 random bits, or 1,048,576 possible addresses.
    bytes[0] = static_cast<unsigned char>(0xB0 | (bytes[0] & 0x0F));
    // The format yields 17 characters plus the terminator. Its random digits are lower case while
    // getMac prints upper case, so comparing the two texts must ignore case.
    snprintf(out, 18, RANDOM_MAC_FORMAT, bytes[0], bytes[1], bytes[2]);
    return 0;
}
