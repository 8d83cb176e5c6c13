// The check of a device database from outside against the shipped schema: what makes a declaration
// differ from the shipped one, whatever its layout, and that the check never changes the file it reads.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "store/SettingsCheck.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
std::string shippedSql()
{
    return readFile(PTZ_FACTORY_DIR "/devices.sql");
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

const char kOlderTable[] =
    "CREATE TABLE VIDEO_CONFERENCE_DEVICES (ID INTEGER PRIMARY KEY, IP TEXT, CTRL_PORT INTEGER, RTSP_PORT TEXT, "
    "CTRL_USERNAME TEXT, CTRL_PASSWORD TEXT, RTSP_USERNAME TEXT, RTSP_PASSWORD TEXT, RTSP_URL TEXT, ADDRESS INTEGER, "
    "BAUDRATE INTEGER, NETWORK_DEVICE_TYPE TEXT, ANALOG_DEVICE_TYPE TEXT, CHANNEL INTEGER, DOMAIN_TYPE TEXT);";
} // namespace

TEST(SettingsCheck, DeviceSchemaMustBeTheShippedOne)
{
    const std::string sql = shippedSql();
    const std::string cctv = sql.substr(sql.find("CREATE TABLE CCTV_DEVICES"));
    struct Case {
        const char *what;
        std::string schema; // SQL that makes the database
        const char *why;    // a part of the refusal; null: taken
    } cases[] = {
        {"the shipped schema", sql, nullptr},
        {"lower case, quoted names, comments, one line",
         replaced(replaced(replaced(sql, "CREATE TABLE CCTV_DEVICES (", "create table \"CCTV_DEVICES\" ( /* ours */"),
                           "    DEVICE_TYPE TEXT\n", "    [device_type] text -- the kind\n"),
                  "ID INTEGER PRIMARY KEY,\n    IP TEXT", "`ID` integer primary key, ip text"),
         nullptr},
        {"older table that start-up completes", kOlderTable + cctv, nullptr},
        {"collation of its own", replaced(sql, "    IP TEXT,\n    CTRL_PORT INTEGER,\n    RTSP_PORT", "    IP TEXT COLLATE NOCASE,\n    CTRL_PORT INTEGER,\n    RTSP_PORT"),
         "VIDEO_CONFERENCE_DEVICES is not declared as the shipped table: 'COLLATE'"},
        {"WITHOUT ROWID", replaced(sql, "    DEVICE_TYPE TEXT\n)", "    DEVICE_TYPE TEXT\n) WITHOUT ROWID"),
         "column 0 of CCTV_DEVICES (ID) differs from the shipped ID in its NOT NULL"},
        {"UNIQUE channel", replaced(sql, "    CHANNEL INTEGER,\n    DOMAIN_TYPE TEXT,\n    PAN", "    CHANNEL INTEGER UNIQUE,\n    DOMAIN_TYPE TEXT,\n    PAN"),
         "holds the index 'sqlite_autoindex_VIDEO_CONFERENCE_DEVICES_1'"},
        {"NOT NULL", replaced(sql, "    DEVICE_TYPE TEXT\n", "    DEVICE_TYPE TEXT NOT NULL\n"), "in its NOT NULL"},
        {"foreign key", replaced(sql, "    DEVICE_TYPE TEXT\n", "    DEVICE_TYPE TEXT REFERENCES VIDEO_CONFERENCE_DEVICES(ID)\n"),
         "'REFERENCES'"},
        {"another default", replaced(sql, "DEFAULT 24", "DEFAULT 25"), "(PAN_SPEED) differs from the shipped PAN_SPEED in its default"},
        {"another type", replaced(sql, "    ADDRESS INTEGER,\n    BAUDRATE INTEGER,\n    DOMAIN", "    ADDRESS TEXT,\n    BAUDRATE INTEGER,\n    DOMAIN"),
         "(ADDRESS) differs from the shipped ADDRESS in its type"},
        {"columns swapped", replaced(sql, "    CTRL_USERNAME TEXT,\n    CTRL_PASSWORD TEXT,\n    CHANNEL", "    CTRL_PASSWORD TEXT,\n    CTRL_USERNAME TEXT,\n    CHANNEL"),
         "column 3 of CCTV_DEVICES (CTRL_PASSWORD) differs from the shipped CTRL_USERNAME in its name"},
        {"a column more", replaced(sql, "    DEVICE_TYPE TEXT\n", "    DEVICE_TYPE TEXT,\n    NOTE TEXT\n"),
         "CCTV_DEVICES has the column NOTE beyond the shipped table's"},
        {"a table more", sql + "CREATE TABLE NOTES (T TEXT);", "holds the table 'NOTES'"},
        {"a view", sql + "CREATE VIEW V AS SELECT * FROM CCTV_DEVICES;", "holds the view 'V'"},
        {"no CCTV table", sql.substr(0, sql.find("CREATE TABLE CCTV_DEVICES")), "it has no table CCTV_DEVICES"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string db = dir.file("devices.db");
        ASSERT_TRUE(makeDatabase(db, c.schema));
        const std::string bytes = readFile(db);
        std::string why;
        EXPECT_EQ(checkDeviceDatabase(db.c_str(), sql.c_str(), &why), c.why == nullptr) << why;
        if (c.why != nullptr) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
        EXPECT_EQ(readFile(db), bytes) << "the check repairs a copy, never the file";
        EXPECT_EQ(dir.listing(), "devices.db");
    }
}

TEST(SettingsCheck, DeviceDatabaseThatIsNoneOrDamaged)
{
    const std::string sql = shippedSql();
    TempDir dir;
    const std::string db = dir.file("devices.db");
    std::string why;
    ASSERT_TRUE(writeFile(db, "<?xml version=\"1.0\"?><content/>\n"));
    EXPECT_FALSE(checkDeviceDatabase(db.c_str(), sql.c_str(), &why));
    EXPECT_NE(why.find("it is no intact SQLite database: file is not a database"), std::string::npos) << why;

    ASSERT_TRUE(makeDatabase(db + ".full", sql + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                                                 "i < 300) INSERT INTO CCTV_DEVICES (IP, CHANNEL, DEVICE_TYPE) SELECT "
                                                 "printf('%.60c', 'x'), 1, 'onvif' FROM n;"));
    std::string whole = readFile(db + ".full");
    ASSERT_GT(whole.size(), 8192u);
    ASSERT_TRUE(writeFile(db, whole.substr(0, whole.size() - 4096)));
    EXPECT_FALSE(checkDeviceDatabase(db.c_str(), sql.c_str(), &why));
    EXPECT_NE(why.find("it is no intact SQLite database"), std::string::npos) << why;
}

// A database may keep its texts in UTF-16; the readers get them as UTF-8, and that is what must fit the
// record's fields.
TEST(SettingsCheck, TextsAreMeasuredAsTheReadersGetThem)
{
    const std::string sql = shippedSql();
    auto camera = [](const std::string &ip) {
        return "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, BAUDRATE, NETWORK_DEVICE_TYPE, "
               "ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) VALUES (" +
               ip + ", 1259, '554', 1, 9600, 'visca udp', 'visca', 3, 'domain name');";
    };
    // n characters of three UTF-8 bytes each, two in UTF-16 and none of them a zero byte.
    auto wide = [](int n) { return "replace(hex(zeroblob(" + std::to_string(n) + ")), '00', char(16705))"; };
    struct Case {
        const char *what;
        std::string ip;
        const char *why; // a part of the refusal; null: taken
    } cases[] = {
        {"a dotted address", "'192.168.5.171'", nullptr},
        {"21 wide characters: 63 bytes", wide(21), nullptr},
        {"31 wide characters: 62 bytes of UTF-16, 93 of UTF-8", wide(31), "IP has 93 bytes, more than the 63 of its field"},
        {"a zero character", "'192.168.5.1' || char(0) || '7'", "IP holds a zero byte"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string db = dir.file("devices.db");
        ASSERT_TRUE(makeDatabase(db, "PRAGMA encoding = 'UTF-16le'; " + sql + camera(c.ip)));
        std::string why;
        EXPECT_EQ(checkDeviceDatabase(db.c_str(), sql.c_str(), &why), c.why == nullptr) << why;
        if (c.why != nullptr) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}
