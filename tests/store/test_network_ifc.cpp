// The network manager's file steps on real files: the default gateway out of a routing table in the
// kernel's /proc/net/route form, the DNS file, and the random MAC address text.
#include "store/NetworkIfc.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/stat.h>

#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// Feeds hand-written files to the gateway reader, the DNS writer and the MAC generator, and
// compares return codes, output text and what is left on disk. A routing table is this header line
// plus tab-separated rows, put into a temporary directory of the test's own. Output buffers are
// filled beforehand with a marker word, so a call that clears the buffer can be told from one that
// leaves it alone.
const char *kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
} // namespace

TEST(NetworkGateway, DefaultRouteOfTheInterfaceFromTheRoutingTable)
{
    const struct {
        const char *label;
        std::string table;
        int rc;
        const char *gateway;
    } cases[] = {
        {"default route", std::string(kHeader) + "eth0\t00000000\t0105A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                                   "eth0\t0005A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         0, "192.168.5.1"},
        {"a gateway route to a network comes first",
         std::string(kHeader) + "eth0\t000A000A\tFE05A8C0\t0003\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                "eth0\t00000000\tAA05A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         0, "192.168.5.170"},
        {"the default route of another interface", std::string(kHeader) +
                                                       "eth1\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                                       "eth0\t0005A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         0, ""},
        {"an interface whose name starts alike", std::string(kHeader) +
                                                     "eth00\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
         0, ""},
        {"a default route without a gateway", std::string(kHeader) +
                                                  "eth0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
         0, ""},
        {"no routes", kHeader, 0, ""},
        {"empty file", "", 0, ""},
        {"junk lines", std::string(kHeader) + "garbage\n\n" + std::string(300, 'x') + "\n" +
                           "eth0\t00000000\t0105A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
         0, "192.168.5.1"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        std::string path = dir.file("route");
        ASSERT_TRUE(writeFile(path, c.table));
        // Sixteen bytes hold the longest dotted quad, 15 characters, and its terminator.
        char out[16] = "stale";
        EXPECT_EQ(getGatewayFrom(path.c_str(), "eth0", out), c.rc) << c.label;
        EXPECT_STREQ(out, c.gateway) << c.label << ": an absent gateway is reported as absent";
    }
    char out[16] = "kept";
    EXPECT_EQ(getGatewayFrom(dir.file("missing").c_str(), "eth0", out), -1);
    // The route file still holds the last row's table with a usable default route, so the null
    // buffer alone causes this failure.
    EXPECT_EQ(getGatewayFrom(dir.file("route").c_str(), "eth0", nullptr), -1);
    EXPECT_EQ(getGateway(nullptr, out), -1);
}

TEST(NetworkDns, FileHasBothLinesAlsoWithAnEmptySecondServer)
{
    TempDir dir;
    std::string path = dir.file("resolv.conf");
    ASSERT_TRUE(writeFile(path, "nameserver 1.1.1.1\nnameserver 1.0.0.1\nsearch old\n"));
    EXPECT_EQ(setDnsFile(path.c_str(), "8.8.8.8", "8.8.4.4"), 0);
    // The new text replaces the whole file: the old search line is gone as well.
    EXPECT_EQ(readFile(path), "nameserver 8.8.8.8\nnameserver 8.8.4.4\n");
    EXPECT_EQ(setDnsFile(path.c_str(), "192.168.5.1", ""), 0);
    EXPECT_EQ(readFile(path), "nameserver 192.168.5.1\nnameserver \n");
    EXPECT_EQ(listDirectory(dir.path()), "resolv.conf") << "no temporary file left";

    // A directory that is not there: 1, and nothing is made.
    EXPECT_EQ(setDnsFile(dir.file("none/resolv.conf").c_str(), "8.8.8.8", "8.8.4.4"), 1);
    EXPECT_EQ(listDirectory(dir.path()), "resolv.conf");
    EXPECT_EQ(getDns1("eth0", nullptr), -1);
    char dns[16] = "kept";
    EXPECT_EQ(getDns2("eth0", dns), 0);
    // The second getter reports success yet leaves the buffer as it was, so a caller must fill it
    // before the call.
    EXPECT_STREQ(dns, "kept");
}

TEST(NetworkMac, RandomAddressFormat)
{
    // Three bytes and the digit b are fixed in lower case; the five free hex digits give 16^5 =
    // 1048576 addresses.
    const std::regex form("02:5A:C3:b[0-9a-f]:[0-9a-f]{2}:[0-9a-f]{2}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; i++) {
        char mac[18];
        ASSERT_EQ(makeRandomMac(mac), 0);
        ASSERT_TRUE(std::regex_match(mac, form)) << mac;
        seen.insert(mac);
    }
    // 20 bits of chance: 200 draws all but never repeat.
    EXPECT_GT(seen.size(), 190u);
    EXPECT_EQ(makeRandomMac(nullptr), -1);
}
