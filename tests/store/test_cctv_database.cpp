// The two CCTV stores on their shared table: network cameras keyed by IP, serial cameras keyed by
// address, each reading only its own rows.
#include <cstring>
#include <gtest/gtest.h>

#include "store/DatabaseCCTVOnvif.h"
#include "store/DatabaseCCTVPelco.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// Runs the network and the serial camera store side by side on one database file, to show that
// each finds its own rows in the table they share. SetUp builds the file from the factory SQL
// before either store opens it, and the tests then add, look up and delete through the stores.
// rows() counts over a separate connection, so it checks what reached the file and not what a
// store remembers. In the lookups 1 means found, 0 no such row and -1 a refused call or row.
class CctvDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("devices.db");
        ASSERT_TRUE(makeDatabase(path, readFile(std::string(PTZ_FACTORY_DIR) + "/devices.sql")));
        onvif = new DatabaseCCTVOnvif(path.c_str());
        pelco = new DatabaseCCTVPelco(path.c_str());
        ASSERT_EQ(onvif->init(), 0);
        ASSERT_EQ(pelco->init(), 0);
    }
    void TearDown() override
    {
        // Both stores go before the dir member is destroyed, which deletes the directory holding
        // their database.
        delete onvif;
        delete pelco;
    }
    static DeviceInfo network(const char *ip, int channel)
    {
        DeviceInfo d = makeNewDeviceInfo();
        strcpy(d.ip, ip);
        d.channel = channel;
        d.ctrlPort = 8000;
        strcpy(d.ctrlUsername, "op");
        strcpy(d.ctrlPassword, "secret");
        return d;
    }
    static DeviceInfo serial(int address, int protocol)
    {
        DeviceInfo d = makeNewDeviceInfo();
        d.address = address;
        d.analogProtocol = protocol;
        d.baudrate = 2400;
        return d;
    }
    std::string rows() { return querySql(path, "SELECT COUNT(*) FROM CCTV_DEVICES"); }

    TempDir dir;
    std::string path;
    // Null until SetUp gets to them, so TearDown can still delete both when an earlier ASSERT
    // ended SetUp.
    DatabaseCCTVOnvif *onvif = nullptr;
    DatabaseCCTVPelco *pelco = nullptr;
};
} // namespace

TEST_F(CctvDb, NetworkCamerasAreKeyedByIp)
{
    DeviceInfo a = network("10.0.0.5", 3);
    ASSERT_EQ(onvif->addDevice(&a, sizeof(a)), 0);
    DeviceInfo r;
    ASSERT_EQ(onvif->getDeviceByIP(&r, "10.0.0.5"), 1);
    EXPECT_EQ(r.channel, 3);
    EXPECT_EQ(r.ctrlPort, 8000);
    EXPECT_STREQ(r.ctrlUsername, "op");
    EXPECT_STREQ(r.ctrlPassword, "secret");
    EXPECT_EQ(r.networkProtocol, PROTOCOL_ONVIF);
    EXPECT_EQ(r.analogProtocol, 0);
    EXPECT_EQ(r.domainType, DOMAIN_TYPE_IP);
    int id = r.id;

    a.channel = 4; // same IP: replaces the row
    ASSERT_EQ(onvif->addDevice(&a, sizeof(a)), 0);
    ASSERT_EQ(onvif->getDeviceByChannel(&r, 4), 1);
    // The same id shows that the second add kept the row's identity, and the lookup of channel 3
    // below that the old number is gone with it.
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(onvif->getDeviceByChannel(&r, 3), 0);
    EXPECT_EQ(onvif->getDeviceByIPAndPort(&r, "10.0.0.5", 8000), 1);
    EXPECT_EQ(onvif->getDeviceByIPAndPort(&r, "10.0.0.5", 8001), 0);
    EXPECT_EQ(onvif->getDeviceByIP(nullptr, "10.0.0.5"), -1);
    EXPECT_EQ(onvif->getDeviceByIP(&r, nullptr), -1);
    // A network camera has no serial address to search by, so this is -1, a refused call, and not
    // the 0 of a search without a match.
    EXPECT_EQ(onvif->getDeviceByAddress(&r, 1), -1);
    EXPECT_EQ(rows(), "1");
}

TEST_F(CctvDb, NetworkCheckRefusesHostNamesAndBadPorts)
{
    // The port cases sit on both edges of the range: 0 and 65535 pass, -1 and 65536 do not. The
    // address has to be a full dotted IPv4 one, so a host name, three parts and an empty text each
    // fail with a port that is itself valid.
    struct {
        const char *ip;
        int port;
        int expected;
    } const cases[] = {
        {"10.0.0.5", 0, 0},         {"10.0.0.5", 65535, 0},  {"10.0.0.5", 65536, -1}, {"10.0.0.5", -1, -1},
        {"cam.example", 80, -1},    {"10.0.0", 80, -1},      {"", 80, -1},
    };
    for (const auto &c : cases) {
        DeviceInfo d = network(c.ip, 1);
        d.ctrlPort = c.port;
        EXPECT_EQ(DatabaseCCTVOnvif::checkData(&d), c.expected) << c.ip << ":" << c.port;
    }
    EXPECT_EQ(DatabaseCCTVOnvif::checkData(nullptr), -1);
}

TEST_F(CctvDb, SerialCamerasAreKeyedByAddressWhichIsTheirNumber)
{
    DeviceInfo s = serial(12, PROTOCOL_PELCOD);
    // Set to differ from the address, so that reading back 12 and not 4 proves which of the two
    // was stored.
    s.channel = 4;
    ASSERT_EQ(pelco->addDevice(&s, sizeof(s)), 0);
    DeviceInfo r;
    ASSERT_EQ(pelco->getDeviceByAddress(&r, 12), 1);
    EXPECT_EQ(r.channel, 12) << "the stored camera number is the address";
    EXPECT_EQ(r.baudrate, 2400);
    EXPECT_EQ(r.analogProtocol, PROTOCOL_PELCOD);
    EXPECT_STREQ(r.ip, "");
    int id = r.id;

    s.analogProtocol = PROTOCOL_PELCOP;
    s.baudrate = 4800;
    ASSERT_EQ(pelco->addDevice(&s, sizeof(s)), 0);
    ASSERT_EQ(pelco->getDeviceByAddress(&r, 12), 1);
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.analogProtocol, PROTOCOL_PELCOP);
    EXPECT_EQ(r.baudrate, 4800);

    // 256 is one more than a byte can hold.
    DeviceInfo bad = serial(256, PROTOCOL_PELCOD);
    EXPECT_EQ(pelco->addDevice(&bad, sizeof(bad)), -1);
    // A valid address again, so the refusal that follows can come only from the speed.
    bad = serial(1, PROTOCOL_PELCOD);
    bad.baudrate = 600;
    EXPECT_EQ(pelco->addDevice(&bad, sizeof(bad)), -1);
    // Refused although a row with channel 12 exists: this store is searched by address.
    EXPECT_EQ(pelco->getDeviceByChannel(&r, 12), -1);
    EXPECT_EQ(pelco->getDeviceByIP(&r, "10.0.0.1"), -1);
    // Still one row: the second add replaced the first, and the two refused ones left nothing
    // behind.
    EXPECT_EQ(rows(), "1");
}

TEST_F(CctvDb, EachStoreListsOnlyItsOwnRows)
{
    DeviceInfo nets[2] = {network("10.0.0.1", 1), network("10.0.0.2", 2)};
    DeviceInfo sers[3] = {serial(1, PROTOCOL_PELCOD), serial(2, PROTOCOL_PELCOP), serial(3, PROTOCOL_VISCA)};
    // The size is that of the whole array, so a single call stores both cameras; the serial call
    // below does the same with three.
    ASSERT_EQ(onvif->addDevice(nets, sizeof(nets)), 0);
    ASSERT_EQ(pelco->addDevice(sers, sizeof(sers)), 0);
    EXPECT_EQ(rows(), "5");
    EXPECT_EQ(querySql(path, "SELECT DEVICE_TYPE FROM CCTV_DEVICES WHERE ADDRESS = 3"), "pelcop")
        << "every serial protocol but Pelco-D is stored as Pelco-P";

    DeviceInfo *list = nullptr;
    int n = 0;
    ASSERT_EQ(onvif->getDevice(&list, &n), 2);
    // The camera added last comes first in the list, and likewise address 3 in the serial list
    // below.
    EXPECT_STREQ(list[0].ip, "10.0.0.2");
    // The list is allocated by getDevice and released by the caller with free, before the pointer
    // is used again for the other store.
    free(list);
    ASSERT_EQ(pelco->getDevice(&list, &n), 3);
    EXPECT_EQ(list[0].address, 3);
    free(list);

    // By ID each store reads rows of either kind, and a row of the other kind fails the check: a
    // serial row has no IPv4 address, a network row no serial speed.
    DeviceInfo r;
    ASSERT_EQ(pelco->getDeviceByAddress(&r, 2), 1);
    EXPECT_EQ(onvif->getDeviceByID(&r, r.id), -1);
    ASSERT_EQ(onvif->getDeviceByIP(&r, "10.0.0.1"), 1);
    EXPECT_EQ(pelco->getDeviceByID(&r, r.id), -1);

    DeviceInfo del = r;
    ASSERT_EQ(onvif->deleteDevice(&del, sizeof(del)), 0);
    // From five rows to four: the delete took the one network row and left the rest.
    EXPECT_EQ(rows(), "4");
}

TEST_F(CctvDb, HostileIpLookupFindsNothingAndTheTableSurvives)
{
    DeviceInfo a = network("10.0.0.1", 1);
    // Both texts hold quotes that would end an SQL literal if they were pasted into the statement,
    // so the add has to carry them as plain values.
    strcpy(a.ctrlUsername, "x' OR '1'='1");
    strcpy(a.ctrlPassword, "'; DROP TABLE CCTV_DEVICES; --");
    ASSERT_EQ(onvif->addDevice(&a, sizeof(a)), 0);
    DeviceInfo r;
    // Pasted into a query, this condition would be true for every row and find the camera. The
    // result 0 shows that it was compared as an address text.
    EXPECT_EQ(onvif->getDeviceByIP(&r, "' OR '1'='1"), 0);
    EXPECT_EQ(onvif->getDeviceByIP(&r, "10.0.0.1'; DROP TABLE CCTV_DEVICES; --"), 0);
    ASSERT_EQ(onvif->getDeviceByIP(&r, "10.0.0.1"), 1);
    // The quotes come back unchanged, neither doubled nor stripped, and the row count below shows
    // that the table is still there.
    EXPECT_STREQ(r.ctrlUsername, "x' OR '1'='1");
    EXPECT_STREQ(r.ctrlPassword, "'; DROP TABLE CCTV_DEVICES; --");
    EXPECT_EQ(rows(), "1");
}
