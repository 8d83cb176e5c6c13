// The start-up migration of the device table on device files of older firmware: the missing columns
// are appended once, and every field of the old rows still reads right.
#include <gtest/gtest.h>

#include "store/DatabaseVideoConf.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// The columns that come first in the shipped table and in both older ones. The speed, custom
// number and edit type columns are left out, because their order depends on which of them a file
// already had; the tests append them.
const char kCurrentColumns[] = "ID,IP,CTRL_PORT,RTSP_PORT,CTRL_USERNAME,CTRL_PASSWORD,RTSP_USERNAME,RTSP_PASSWORD,"
                               "RTSP_URL,ADDRESS,BAUDRATE,NETWORK_DEVICE_TYPE,ANALOG_DEVICE_TYPE,CHANNEL,"
                               "DOMAIN_TYPE";

// The names come in table order, so comparing the text checks the position of each column as well
// as its presence.
std::string columns(const std::string &path)
{
    return querySql(path, "SELECT group_concat(name, ',') FROM pragma_table_info('VIDEO_CONFERENCE_DEVICES')");
}

// What one old row must read as in the columns a migration may add; the other fields are the same
// in both fixtures and are checked directly.
struct Expected {
    int channel;
    int pan, tilt, zoom, custom, editDevType;
};

// Expects a file that fixTable has already run on, as the store is opened here without migrating.
// The parameter is a reference to an array of two, so a list of another length does not compile.
void expectOldRows(const std::string &path, const Expected (&rows)[2])
{
    DatabaseVideoConf db(path.c_str());
    ASSERT_EQ(db.init(), 0);
    DeviceInfo r;
    ASSERT_EQ(db.getDeviceByChannel(&r, 1), 1);
    EXPECT_EQ(r.id, 1);
    EXPECT_STREQ(r.ip, "192.168.5.171");
    EXPECT_EQ(r.ctrlPort, 1259);
    EXPECT_EQ(r.rtspPort, 554);
    EXPECT_STREQ(r.ctrlUsername, "admin");
    EXPECT_STREQ(r.ctrlPassword, "pw1");
    EXPECT_STREQ(r.rtspUsername, "r1");
    EXPECT_STREQ(r.rtspPassword, "rp1");
    EXPECT_STREQ(r.rtspUrl, "rtsp://192.168.5.171/1");
    EXPECT_EQ(r.address, 2);
    EXPECT_EQ(r.baudrate, 9600);
    EXPECT_EQ(r.networkProtocol, PROTOCOL_VISCA_TCP);
    EXPECT_EQ(r.analogProtocol, PROTOCOL_PELCOD);
    EXPECT_EQ(r.domainType, DOMAIN_TYPE_IP);
    for (int i = 0; i < 2; i++) {
        const Expected &e = rows[i];
        ASSERT_EQ(db.getDeviceByChannel(&r, e.channel), 1);
        EXPECT_EQ(r.panSpeed, e.pan) << e.channel;
        EXPECT_EQ(r.tiltSpeed, e.tilt) << e.channel;
        EXPECT_EQ(r.zoomSpeed, e.zoom) << e.channel;
        EXPECT_EQ(r.customNum, e.custom) << e.channel;
        EXPECT_EQ(r.editDevType, e.editDevType) << e.channel;
    }
    ASSERT_EQ(db.getDeviceByChannel(&r, 2), 1);
    EXPECT_STREQ(r.ip, "cam2.local");
    EXPECT_EQ(r.domainType, DOMAIN_TYPE_DOMAIN_NAME);
    EXPECT_EQ(r.networkProtocol, PROTOCOL_SONY_VISCA_UDP);
    EXPECT_EQ(r.analogProtocol, PROTOCOL_VISCA);
    EXPECT_EQ(r.baudrate, 38400);

    // A record stored now keeps every field too.
    DeviceInfo d = makeNewDeviceInfo();
    d.channel = 9;
    d.panSpeed = 11;
    d.tiltSpeed = 12;
    d.zoomSpeed = 4;
    d.customNum = 32;
    d.editDevType = EDIT_DEV_TYPE_ANALOG;
    ASSERT_EQ(db.addDevice(&d, sizeof(d)), 0);
    ASSERT_EQ(db.getDeviceByChannel(&r, 9), 1);
    EXPECT_EQ(r.panSpeed, 11);
    EXPECT_EQ(r.tiltSpeed, 12);
    EXPECT_EQ(r.zoomSpeed, 4);
    EXPECT_EQ(r.customNum, 32);
    EXPECT_EQ(r.editDevType, EDIT_DEV_TYPE_ANALOG);
}
} // namespace

TEST(DeviceTableFix, ShippedTableIsLeftAsItIs)
{
    TempDir dir;
    std::string path = dir.file("devices.db");
    ASSERT_TRUE(makeDatabase(path, readFile(std::string(PTZ_FACTORY_DIR) + "/devices.sql")));
    std::string before = columns(path);
    EXPECT_EQ(before, std::string(kCurrentColumns) + ",PAN_SPEED,TILT_SPEED,ZOOM_SPEED,CUSTOM_NUM,EDIT_DEV_TYPE");
    EXPECT_EQ(fixTable(path.c_str()), 0);
    EXPECT_EQ(columns(path), before);
}

TEST(DeviceTableFix, OlderTablesGetTheirMissingColumnsOnce)
{
    // New columns go to the end of the table, so the expected order shows what the file had
    // before. In the first fixture the edit type is old and keeps its analog value in row 1, while
    // the speeds read 24, 20, 7 and 0. In the second the speeds are old and stay, and the edit
    // type reads as net in both rows.
    struct {
        const char *fixture;
        std::string columns; // after the migration
        Expected rows[2];
    } const cases[] = {
        {"devices-before-speeds.sql",
         std::string(kCurrentColumns) + ",EDIT_DEV_TYPE,PAN_SPEED,TILT_SPEED,ZOOM_SPEED,CUSTOM_NUM",
         {{1, 24, 20, 7, 0, EDIT_DEV_TYPE_ANALOG}, {2, 24, 20, 7, 0, EDIT_DEV_TYPE_NET}}},
        {"devices-before-edit-type.sql",
         std::string(kCurrentColumns) + ",PAN_SPEED,TILT_SPEED,ZOOM_SPEED,CUSTOM_NUM,EDIT_DEV_TYPE",
         {{1, 12, 9, 3, 5, EDIT_DEV_TYPE_NET}, {2, 24, 20, 7, 0, EDIT_DEV_TYPE_NET}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        std::string path = dir.file("devices.db");
        ASSERT_TRUE(makeDatabase(path, readFile(fixtureFile(c.fixture))));
        EXPECT_EQ(fixTable(path.c_str()), 0);
        // The second run must find the columns the first one added, as adding an existing column
        // is an error in SQLite.
        EXPECT_EQ(fixTable(path.c_str()), 0) << "a second run changes nothing";
        EXPECT_EQ(columns(path), c.columns);
        expectOldRows(path, c.rows);
    }
}

TEST(DeviceTableFix, ColumnsAreFoundByNameNotByPattern)
{
    // A LIKE '%PAN_SPEED%' test on the creation text would take PAN_SPEED_OLD (and PANXSPEED) for
    // PAN_SPEED and never add it.
    TempDir dir;
    std::string path = dir.file("devices.db");
    ASSERT_TRUE(makeDatabase(path, "CREATE TABLE VIDEO_CONFERENCE_DEVICES (ID INTEGER PRIMARY KEY, "
                                   "PAN_SPEED_OLD INTEGER, TILTXSPEED INTEGER, zoom_speed INTEGER, CUSTOM_NUM INTEGER);"));
    // zoom_speed and CUSTOM_NUM count as present, so three of the five columns are added.
    // TILTXSPEED does not count as TILT_SPEED, although "_" in a LIKE pattern would match the X.
    EXPECT_EQ(fixTable(path.c_str()), 0);
    EXPECT_EQ(columns(path), "ID,PAN_SPEED_OLD,TILTXSPEED,zoom_speed,CUSTOM_NUM,PAN_SPEED,TILT_SPEED,EDIT_DEV_TYPE")
        << "names are matched ignoring ASCII case, as SQL does";
    // The value is kept as the default of the column, so rows that existed before and inserts that
    // leave the column out both read 24.
    EXPECT_EQ(querySql(path, "SELECT dflt_value FROM pragma_table_info('VIDEO_CONFERENCE_DEVICES') WHERE name = "
                             "'PAN_SPEED'"),
              "24");
}

TEST(DeviceTableFix, MissingFileOrTable)
{
    TempDir dir;
    EXPECT_EQ(fixTable(nullptr), -1);
    std::string absent = dir.file("absent.db");
    EXPECT_EQ(fixTable(absent.c_str()), -1);
    EXPECT_FALSE(fileExists(absent)) << "no empty database is created";
    std::string other = dir.file("other.db");
    ASSERT_TRUE(makeDatabase(other, "CREATE TABLE OTHER (X INTEGER);"));
    // The result is 0 although no column could be added. It says that the file was opened, not
    // that the table now has its columns.
    EXPECT_EQ(fixTable(other.c_str()), 0) << "the fixers' failures are printed and ignored";
    // The one entry is OTHER, so the migration has not created the device table either.
    EXPECT_EQ(querySql(other, "SELECT COUNT(*) FROM sqlite_master"), "1");
}
