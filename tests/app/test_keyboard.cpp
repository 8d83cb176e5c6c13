// Controller steps that need no device: the built-in settings, the channel test, the network events
// and the camera list loaded from a real device database.
#include "app/KeyboardVideoConf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

#include "status/SysStatus.h"
#include "store/DatabaseVideoConf.h"
#include "store/Network.h"
#include "tests/store/StoreTestUtil.h"

namespace {
// The edition with the status (and, where a test needs it, the database) made by the test instead of
// the start-up, and the reconnection counted instead of reaching a camera.
class TestKeyboard : public KeyboardVideoConf {
public:
    TestKeyboard()
    {
        mStatus = new SysStatus();
        // Set as after the first set-up: no production service is started from a test.
        mServicesStarted = 1;
    }
    // Gives the tests the record that the controller under test reads and writes, so they can
    // prepare a state before a call and look at it afterwards.
    SysStatus *status() { return mStatus; }
    void setDatabase(Database *db) { mDatabase = db; }
    // The controller's own calls land here through the virtual method, so a test reads the number
    // of reconnections instead of watching a camera.
    int reconnectCurrentDevice() override
    {
        reconnects++;
        return 0;
    }
    int reconnects = 0;
};

// Every field except the channel keeps its constructor default, so two records made here differ in
// nothing but the channel.
DeviceInfo camera(int channel)
{
    DeviceInfo d;
    d.channel = channel;
    return d;
}
} // namespace

// Fills the status with values that are not the defaults and then asks for the defaults. What
// setDefaultStatus must replace (the settings) and what it must leave alone (the version record)
// can then both be seen.
TEST(Keyboard, DefaultStatusIsTheBuiltInSettings)
{
    TestKeyboard kb;
    SysVersion version;
    memset(&version, 0, sizeof(version));
    strcpy(version.version, "kept");
    kb.status()->setSysVersion(&version);
    SysSetting before;
    // With every byte at 0xff, a field that setDefaultStatus skipped would keep its old bytes and
    // fail the whole-record comparison below.
    memset(&before, 0xff, sizeof(before));
    kb.status()->setSysSetting(&before);

    EXPECT_EQ(kb.setDefaultStatus(), 0);
    NetworkInfo net;
    kb.status()->getNetInfo(&net);
    EXPECT_EQ(net.type, NETWORK_TYPE_STATIC);
    EXPECT_STREQ(net.ip, "192.168.5.180");
    EXPECT_STREQ(net.mask, "255.255.255.0");
    EXPECT_STREQ(net.gateway, "192.168.5.1");
    EXPECT_STREQ(net.dns1, "8.8.8.8");
    EXPECT_STREQ(net.dns2, "8.8.4.4");
    EXPECT_STREQ(net.mac, "00:84:12:23:34:45");

    // This record is not initialised here, so the getter has to copy all of its bytes for the
    // memcmp to hold.
    SysSetting s;
    kb.status()->getSysSetting(&s);
    SysSetting expected;
    memset(&expected, 0, sizeof(expected)); // the four switches and the five disable switches are 0
    expected.panSpeedGrade = 24;
    expected.tiltSpeedGrade = 20;
    expected.zoomSpeedGrade = 7;
    expected.focusSpeedGrade = 7;
    expected.presetSpeedGrade = 24;
    expected.sound = SOUND_OFF;
    expected.language = LANGUAGE_ENGLISH;
    expected.activeInterface = ACTIVE_INTERFACE_ANALOG;
    EXPECT_EQ(memcmp(&s, &expected, sizeof(s)), 0) << "every field, padding included, set from a zeroed record";
    EXPECT_EQ(kb.status()->isSoundOn(), 0);

    char text[32];
    kb.status()->getSoftwareVersion(text, sizeof(text));
    EXPECT_STREQ(text, "kept") << "the version record is not touched";
}

// The current camera is channel 5. The rows vary the pointer and the count: list with count 1 sees
// only channel 1, and list + 2 with count 1 sees only channel 9, so neither finds it. A null list
// with count 3 must give 0 without being read.
TEST(Keyboard, ContainsCurrentDeviceTable)
{
    TestKeyboard kb;
    DeviceInfo current = camera(5);
    kb.status()->setCurrentDevice(&current);
    const DeviceInfo list[] = {camera(1), camera(5), camera(9)};
    const struct {
        const char *label;
        const DeviceInfo *list;
        int count;
        int expected;
    } cases[] = {
        {"null list", nullptr, 3, 0},
        {"count 0", list, 0, 0},
        {"negative count", list, -1, 0},
        {"current camera in the list", list, 3, 1},
        {"count stops before the current camera", list, 1, 0},
        {"only other cameras", list + 2, 1, 0},
    };
    for (const auto &c : cases) {
        // The label in the message names the failing row, since all rows share this one line.
        EXPECT_EQ(kb.containsCurrentDevice(c.list, c.count), c.expected) << c.label;
    }
}

// Runs one event per row through onNetworkEvent, with the controller handed over as its user
// argument. Each of the four known events stores its own status, while an event number outside the
// range, or a null controller, leaves the status as it was. The successful set-up does more than
// store a status and has its own test below.
TEST(Keyboard, NetworkEventsSetTheNetworkStatus)
{
    // Written into the status before each event, so that an ignored event can be told from one
    // that stored something.
    const int unchanged = 99;
    const struct {
        const char *label;
        int event;
        bool withUser;
        int expected;
    } cases[] = {
        {"set-up start", NETWORK_EVENT_SETUP_START, true, NETWORK_STATUS_SETUP_START},
        {"set-up fail", NETWORK_EVENT_SETUP_FAIL, true, NETWORK_STATUS_SETUP_FAIL},
        {"link up", NETWORK_EVENT_LINK_UP, true, NETWORK_STATUS_LINK_UP},
        {"link down", NETWORK_EVENT_LINK_DOWN, true, NETWORK_STATUS_LINK_DOWN},
        {"below the range", NETWORK_EVENT_SETUP_START - 1, true, unchanged},
        {"above the range", NETWORK_EVENT_LINK_DOWN + 1, true, unchanged},
        {"no controller", NETWORK_EVENT_LINK_UP, false, unchanged},
    };
    for (const auto &c : cases) {
        // A fresh controller for each row keeps the status and the reconnection count of one event
        // out of the next.
        TestKeyboard kb;
        kb.status()->setNetworkStatus(unchanged);
        onNetworkEvent(c.event, c.withUser ? &kb : nullptr);
        EXPECT_EQ(kb.status()->getNetworkStatus(), c.expected) << c.label;
        // None of the events in this table may reconnect the camera, the link coming up included.
        EXPECT_EQ(kb.reconnects, 0) << c.label;
    }
}

TEST(Keyboard, SetUpWhoseAddressesCannotBeReadFailsAndStillReconnects)
{
    // No network manager to read the live addresses from: the status says the set-up failed, the
    // stored settings stay, and the camera is reconnected all the same.
    TestKeyboard kb;
    NetworkInfo stored;
    memset(&stored, 0, sizeof(stored));
    strcpy(stored.ip, "10.1.2.3");
    kb.status()->setNetInfo(&stored);
    // The status is put back to link up before each event, so the second round proves that the
    // failure is written again and is not left over from the first. The reconnection count has to
    // be 1 and then 2.
    for (int i = 1; i <= 2; i++) {
        kb.status()->setNetworkStatus(NETWORK_STATUS_LINK_UP);
        onNetworkEvent(NETWORK_EVENT_SETUP_SUCC, &kb);
        EXPECT_EQ(kb.status()->getNetworkStatus(), NETWORK_STATUS_SETUP_FAIL);
        EXPECT_EQ(kb.reconnects, i) << "every set-up reconnects";
    }
    // Sixteen bytes hold the longest dotted IPv4 text, 15 characters, and its terminator.
    char ip[16];
    kb.status()->getNetIp(ip, sizeof(ip));
    EXPECT_STREQ(ip, "10.1.2.3");
}

// Each row builds a database file from the factory script plus its own cameras, loads it through
// the controller and compares the channels that arrive in the status. An empty table and a missing
// file must both end as a successful load of an empty list.
TEST(Keyboard, LoadDeviceListFromTheDatabase)
{
    using namespace storetest;
    // A printf format whose only placeholder is the channel, so a stored camera can be recognised
    // by that number alone.
    const std::string row = "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, BAUDRATE, "
                            "NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) VALUES "
                            "('192.168.5.171', 1259, '554', 1, 9600, 'visca udp', 'visca', %d, 'ip');";
    auto rowFor = [&](int channel) {
        char sql[512];
        snprintf(sql, sizeof(sql), row.c_str(), channel);
        return std::string(sql);
    };
    const struct {
        const char *label;
        bool makeFile;
        // Listed in ascending order, because the loaded channels are sorted before they are
        // compared with this list.
        std::vector<int> channels; // rows stored
    } cases[] = {
        {"two cameras", true, {3, 7}},
        {"empty table", true, {}},
        {"database file missing", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::string path = dir.file("devices.db");
        if (c.makeFile) {
            std::string sql = readFile(std::string(PTZ_FACTORY_DIR) + "/devices.sql");
            for (int ch : c.channels) {
                // The inserts follow the factory script in one text, so the table exists by the
                // time they run.
                sql += rowFor(ch);
            }
            ASSERT_TRUE(makeDatabase(path, sql));
        }
        TestKeyboard kb;
        DatabaseVideoConf *db = new DatabaseVideoConf(path.c_str());
        // Must also succeed in the row where no file was made at the path.
        ASSERT_EQ(db->init(), 0);
        kb.setDatabase(db);
        // An older list of the pages is replaced whole.
        DeviceInfo *old = static_cast<DeviceInfo *>(malloc(4 * sizeof(DeviceInfo)));
        // The block from malloc is raw memory, so placement new has to build each record before
        // the status is given the list.
        for (int i = 0; i < 4; i++) {
            new (&old[i]) DeviceInfo();
        }
        kb.status()->setDeviceList(old, 4);
        // A position from the older list. The load has to bring it back to 1, even when no camera
        // was found.
        kb.status()->setDeviceIndex(3);

        EXPECT_EQ(kb.loadDeviceList(), 0);
        EXPECT_EQ(kb.status()->getDeviceIndex(), 1);
        // An assertion that ends the test, because the loop below reads exactly this many records
        // from the copy.
        ASSERT_EQ(kb.status()->getDeviceCount(), static_cast<int>(c.channels.size()));
        DeviceInfo *list = nullptr;
        ASSERT_EQ(kb.status()->copyDeviceList(&list), static_cast<int>(c.channels.size()));
        std::vector<int> got;
        for (size_t i = 0; i < c.channels.size(); i++) {
            got.push_back(list[i].channel);
        }
        // The copy belongs to the caller and is released with free, separately from the list
        // inside the status.
        free(list);
        // The order in which the database returns its rows is not part of this check: 7, 3 passes
        // as well as 3, 7.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.channels);
    }
}
