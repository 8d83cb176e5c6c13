// mac.xml, the MAC check and the network section of config.xml on real files: value tables of
// addresses and MACs, and what each failing save leaves behind.
#include <cstring>
#include <gtest/gtest.h>

#include "store/MacXml.h"
#include "store/NetworkXml.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// Checks MAC validation and the loading and saving of network settings against copies of the
// shipped XML files. Before each fixture test the copies go into a fresh temporary directory, the
// MAC file twice so that the unit's and the factory's copy can be followed apart, and their
// original text stays in memory as the measure of "unchanged". Tests then replace one piece of
// that text or spoil one field of a good record, call the code, and look at the return code and at
// the files on disk.
class NetworkXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        config = readFile(factoryFile("param/config/config.xml"));
        mac = readFile(factoryFile("param/config/mac.xml"));
        configPath = dir.file("config.xml");
        macPath = dir.file("mac.xml");
        factoryMacPath = dir.file("factory-mac.xml");
        ASSERT_TRUE(writeFile(configPath, config));
        ASSERT_TRUE(writeFile(macPath, mac));
        ASSERT_TRUE(writeFile(factoryMacPath, mac));
    }
    static NetworkInfo validInfo()
    {
        // Zeroing the record first matters for the round trip below, which compares whole structs
        // with memcmp, bytes behind the terminators included. The values differ from the shipped
        // ones, so a save that did nothing would show.
        NetworkInfo n = {};
        n.type = NETWORK_TYPE_DHCP;
        strcpy(n.ip, "10.1.2.3");
        strcpy(n.mask, "255.255.0.0");
        strcpy(n.gateway, "10.1.0.1");
        strcpy(n.dns1, "1.1.1.1");
        strcpy(n.dns2, "9.9.9.9");
        strcpy(n.mac, "02:11:22:33:44:55");
        return n;
    }
    bool allUnchanged()
    {
        // Compares byte for byte with the text kept by SetUp, so it has a meaning only while the
        // test itself has not rewritten one of the three files.
        return readFile(configPath) == config && readFile(macPath) == mac && readFile(factoryMacPath) == mac;
    }

    TempDir dir;
    std::string config, mac, configPath, macPath, factoryMacPath;
};
} // namespace

TEST(MacAddress, ValueTable)
{
    // Six colon-separated pairs in either letter case pass. Bit 0 of the first byte marks a group
    // address: 01, 03 and ff have it, 02 does not. The all-zero address has that bit clear, so it
    // needs a rule of its own.
    struct {
        const char *text;
        int expected;
    } const cases[] = {
        {"aa:BB:0c:1D:e2:F3", 0},
        {"00:84:12:23:34:45", 0},
        {"02:00:00:00:00:01", 0},     // locally administered unicast
        {"AA-BB-CC-DD-EE-FF", -1},
        {"AA:BB:CC:DD:EE", -1},
        {"AA:BB:CC:DD:EE:FG", -1},
        {"AA:BB:CC:DD:EE:FF:00", -1},
        {"0A:BB:CC:DD:EE:F", -1},
        {" 0A:BB:CC:DD:EE:FF", -1},
        {"junk\n0a:bb:cc:dd:ee:f0\njunk", -1}, // one line of several is not the whole text
        {"0a:bb:cc:dd:ee:f0\n", -1},
        {"01:00:5e:00:00:01", -1},   // multicast
        {"ff:ff:ff:ff:ff:ff", -1},   // broadcast
        {"03:00:00:00:00:01", -1},   // multicast bit with the local bit
        {"00:00:00:00:00:00", -1},
        {"", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isMacAddrValid(c.text), c.expected) << "'" << c.text << "'";
    }
    EXPECT_EQ(isMacAddrValid(nullptr), -1);
}

TEST_F(NetworkXml, MacFileRoundTripKeepsItsLayout)
{
    // The shipped configuration and the default set must carry the same mac.xml, byte for byte.
    EXPECT_EQ(mac, readFile(factoryFile("param/default/mac.xml")));
    char out[18];
    ASSERT_EQ(xmlGetMac(macPath.c_str(), out), 0);
    EXPECT_STREQ(out, "00:84:12:23:34:45");

    ASSERT_EQ(xmlModifyMac(macPath.c_str(), "aa:BB:0c:1D:e2:F3"), 0);
    // The expected text is the old file with just the 17 address characters exchanged, so
    // indentation, other elements and the letter case of the new MAC must all survive the save.
    EXPECT_EQ(readFile(macPath), replaceOnce(mac, "00:84:12:23:34:45", "aa:BB:0c:1D:e2:F3"));
    ASSERT_EQ(xmlGetMac(macPath.c_str(), out), 0);
    EXPECT_STREQ(out, "aa:BB:0c:1D:e2:F3");
    ASSERT_EQ(xmlModifyMac(macPath.c_str(), "00:84:12:23:34:45"), 0);
    // Writing the first address back must restore the identical file; a save that added so much as
    // a line end would show here.
    EXPECT_EQ(readFile(macPath), mac);
    EXPECT_EQ(dir.listing(), "config.xml factory-mac.xml mac.xml");
}

TEST_F(NetworkXml, MacFailures)
{
    char out[18];
    // This address is well formed but multicast, so the save applies the same check as
    // isMacAddrValid and leaves the file alone.
    EXPECT_EQ(xmlModifyMac(macPath.c_str(), "01:00:5e:00:00:01"), XML_ERR_FAIL);
    EXPECT_EQ(xmlModifyMac(macPath.c_str(), nullptr), -1);
    EXPECT_EQ(xmlModifyMac(nullptr, "02:11:22:33:44:55"), XML_ERR_FAIL);
    EXPECT_EQ(readFile(macPath), mac);
    EXPECT_EQ(xmlGetMac(nullptr, out), XML_ERR_FAIL);
    EXPECT_EQ(xmlGetMac(macPath.c_str(), nullptr), XML_ERR_FAIL);

    // Reading checks the stored address too, not just saving. The row without a mac element
    // renames both tags, which keeps the document well formed, so it fails for the absent element
    // and not in the parser.
    struct {
        const char *label;
        std::string text;
    } const files[] = {
        {"stored MAC invalid", replaceOnce(mac, "00:84:12:23:34:45", "00:84:12:23:34")},
        {"stored MAC multicast", replaceOnce(mac, "00:84:12:23:34:45", "01:84:12:23:34:45")},
        {"no mac element", replaceOnce(replaceOnce(mac, "<mac>", "<addr>"), "</mac>", "</addr>")},
        {"empty mac element", replaceOnce(mac, "00:84:12:23:34:45", "")},
        {"not xml", "<content><mac>"},
    };
    for (const auto &f : files) {
        // Each row starts from the untouched text in memory, so the damage of one row does not
        // carry over to the next.
        ASSERT_TRUE(writeFile(macPath, f.text));
        EXPECT_EQ(xmlGetMac(macPath.c_str(), out), XML_ERR_FAIL) << f.label;
    }
}

TEST_F(NetworkXml, ReadsTheShippedNetwork)
{
    NetworkInfo n;
    ASSERT_EQ(xmlGetSysNetwork(configPath.c_str(), macPath.c_str(), &n), 0);
    EXPECT_EQ(n.type, NETWORK_TYPE_STATIC);
    EXPECT_STREQ(n.ip, "192.168.5.180");
    EXPECT_STREQ(n.mask, "255.255.255.0");
    EXPECT_STREQ(n.gateway, "192.168.5.1");
    EXPECT_STREQ(n.dns1, "8.8.8.8");
    EXPECT_STREQ(n.dns2, "8.8.4.4");
    EXPECT_STREQ(n.mac, "00:84:12:23:34:45");
    EXPECT_EQ(xmlGetSysNetwork(configPath.c_str(), macPath.c_str(), nullptr), XML_ERR_FAIL);
    EXPECT_EQ(xmlGetSysNetwork(nullptr, macPath.c_str(), &n), XML_ERR_FAIL);
    // The record is made of two files, and a good config.xml does not help when the MAC file
    // cannot be read.
    EXPECT_EQ(xmlGetSysNetwork(configPath.c_str(), dir.file("absent.xml").c_str(), &n), XML_ERR_FAIL);
}

TEST_F(NetworkXml, StoredAddressTable)
{
    struct {
        const char *leaf;
        const char *text;
        int expected;
    } const cases[] = {
        {"type", "static", 0},          {"type", "DHCP", 0},
        {"ip", "10.0.0.1", 0},          {"ip", "256.1.1.1", XML_ERR_FAIL},
        {"ip", "10.0.0", XML_ERR_FAIL}, {"ip", "host.local", XML_ERR_FAIL},
        {"ip", "0010.000.000.001", XML_ERR_FAIL}, // longer than a dotted quad
        {"mask", "255.255.255.0x", XML_ERR_FAIL}, {"gateway", "1.2.3.", XML_ERR_FAIL},
        {"dns1", "", XML_ERR_FAIL},     {"dns2", "8.8.8.8.8", XML_ERR_FAIL},
        {"dns2", " 8.8.4.4 ", 0},
    };
    for (const auto &c : cases) {
        // The search text includes the tags, so the replacement hits this element even if the same
        // address also stands in another one.
        std::string old = std::string("<") + c.leaf + ">" + leafText(config, c.leaf) + "</" + c.leaf + ">";
        ASSERT_TRUE(writeFile(configPath, replaceOnce(config, old, std::string("<") + c.leaf + ">" + c.text + "</" +
                                                                       c.leaf + ">")));
        NetworkInfo n;
        EXPECT_EQ(xmlGetSysNetwork(configPath.c_str(), macPath.c_str(), &n), c.expected) << c.leaf << " '" << c.text << "'";
        if (c.expected == 0 && strcmp(c.leaf, "type") == 0) {
            EXPECT_EQ(n.type, NETWORK_TYPE_DHCP) << "only exactly STATIC is static";
        }
    }
    // An absent element is treated like an invalid one: no default is filled in.
    ASSERT_TRUE(writeFile(configPath, withoutLeaf(config, "dns2")));
    NetworkInfo n;
    EXPECT_EQ(xmlGetSysNetwork(configPath.c_str(), macPath.c_str(), &n), XML_ERR_FAIL);
}

TEST_F(NetworkXml, SaveWritesConfigThenBothMacFiles)
{
    NetworkInfo n = validInfo();
    ASSERT_EQ(xmlModifySysNetworkTo(configPath.c_str(), macPath.c_str(), factoryMacPath.c_str(), &n), 0);
    std::string saved = readFile(configPath);
    EXPECT_EQ(leafText(saved, "type"), "DHCP");
    EXPECT_EQ(leafText(saved, "ip"), "10.1.2.3");
    EXPECT_EQ(leafText(saved, "dns2"), "9.9.9.9");
    EXPECT_EQ(leafText(readFile(macPath), "mac"), "02:11:22:33:44:55");
    EXPECT_EQ(leafText(readFile(factoryMacPath), "mac"), "02:11:22:33:44:55");
    NetworkInfo r;
    ASSERT_EQ(xmlGetSysNetwork(configPath.c_str(), macPath.c_str(), &r), 0);
    // This compares every byte, so the read must also leave zeros behind each terminator: n has
    // them from validInfo, while r starts uninitialised.
    EXPECT_EQ(memcmp(&r, &n, sizeof(r)), 0);

    // The unit's own MAC file may be the factory one: written twice with the same MAC.
    n.type = NETWORK_TYPE_STATIC;
    strcpy(n.mac, "02:aa:bb:cc:dd:ee");
    // With one path in both places the second write finds the new MAC already stored and must
    // still succeed.
    ASSERT_EQ(xmlModifySysNetworkTo(configPath.c_str(), factoryMacPath.c_str(), factoryMacPath.c_str(), &n), 0);
    EXPECT_EQ(leafText(readFile(factoryMacPath), "mac"), "02:aa:bb:cc:dd:ee");
    EXPECT_EQ(leafText(readFile(configPath), "type"), "STATIC");
}

TEST_F(NetworkXml, InvalidRecordWritesNothing)
{
    // Each function damages one field of an otherwise valid record, so a row's failure can be put
    // down to that field. The lambdas capture nothing, which is what lets them convert to plain
    // function pointers.
    struct {
        const char *label;
        void (*spoil)(NetworkInfo *);
    } const cases[] = {
        {"ip", [](NetworkInfo *n) { strcpy(n->ip, "10.1.2"); }},
        {"mask", [](NetworkInfo *n) { strcpy(n->mask, "mask"); }},
        {"gateway", [](NetworkInfo *n) { strcpy(n->gateway, "10.1.0.256"); }},
        {"dns1", [](NetworkInfo *n) { strcpy(n->dns1, ""); }},
        {"dns2", [](NetworkInfo *n) { strcpy(n->dns2, "9.9.9.9 "); }},
        // The MAC is checked before config.xml is written, so a bad MAC changes no file either.
        {"mac", [](NetworkInfo *n) { strcpy(n->mac, "02:11:22:33:44"); }},
        {"multicast mac", [](NetworkInfo *n) { strcpy(n->mac, "01:11:22:33:44:55"); }},
        // Fields that fill their width without a terminator are cut, never read past.
        {"unterminated ip", [](NetworkInfo *n) { memset(n->ip, '1', sizeof(n->ip)); }},
        {"unterminated mac", [](NetworkInfo *n) { memset(n->mac, 'a', sizeof(n->mac)); }},
    };
    for (const auto &c : cases) {
        // A fresh record for each row keeps the damage from adding up. The files need no such
        // reset, because each row has to leave them as they were.
        NetworkInfo n = validInfo();
        c.spoil(&n);
        EXPECT_EQ(xmlModifySysNetworkTo(configPath.c_str(), macPath.c_str(), factoryMacPath.c_str(), &n), XML_ERR_FAIL)
            << c.label;
        EXPECT_TRUE(allUnchanged()) << c.label;
    }
    NetworkInfo n = validInfo();
    EXPECT_EQ(xmlModifySysNetworkTo(configPath.c_str(), macPath.c_str(), factoryMacPath.c_str(), nullptr), -1);
    EXPECT_EQ(xmlModifySysNetworkTo(nullptr, macPath.c_str(), factoryMacPath.c_str(), &n), XML_ERR_FAIL);

    // A config.xml without the network section fails before either MAC file is touched.
    ASSERT_TRUE(writeFile(configPath, withoutLeaf(config, "gateway")));
    // The record n is still valid here, so the failure comes from the file. Only the MAC files are
    // compared afterwards, since the test itself has changed config.xml.
    EXPECT_EQ(xmlModifySysNetworkTo(configPath.c_str(), macPath.c_str(), factoryMacPath.c_str(), &n), XML_ERR_FAIL);
    EXPECT_EQ(readFile(macPath), mac);
    EXPECT_EQ(readFile(factoryMacPath), mac);
}
