// Start-up with the settings files and the device database as they may lie on the flash: shipped,
// unparsable, invalid, missing, or written by an older firmware.
#include "tests/system/SystemHarness.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "store/VersionXml.h"

using namespace harness;

namespace {
// Puts settings files, databases or version files in a chosen state, starts the real unit on them,
// and judges the start by what it logs and what it leaves on the flash. A test prepares files with
// writeFile, replaceInFile, unlink or the sqlite helper, then calls runOnce, which brings the unit
// up, ends it and returns that run's part of the log. The files are compared after runOnce has
// returned, when the process has ended. They stay in place between two runOnce calls of one test,
// which is how a second start is checked for changing nothing. Inodes show whether a file was
// rewritten, contents show with what.
const std::string kConfig = "/mnt/mtd/param/config/config.xml";
const std::string kDefaultConfig = "/mnt/mtd/param/default/config.xml";
const std::string kMac = "/mnt/mtd/param/config/mac.xml";
const std::string kDefaultMac = "/mnt/mtd/param/default/mac.xml";
const std::string kDevices = "/mnt/mtd/param/config/devices.db";
const std::string kDefaultDevices = "/mnt/mtd/param/default/devices.db";
const std::string kVersion = "/mnt/mtd/oem/version/version.xml";
const std::string kWebVersion = "/mnt/mtd/oem/web/html/version.xml";

// Runs the sqlite3 shell on a database file with SQL text (fixed texts of this test only).
std::string sqlite(const std::string &db, const std::string &sql)
{
    // The SQL goes through a file because it holds quotes, brackets and semicolons that the shell
    // would interpret on a command line. Both names in /tmp are fixed, so two calls must not
    // overlap.
    std::string sqlFile = "/tmp/test.sql";
    if (!writeFile(sqlFile, sql)) {
        return "write failed";
    }
    std::string cmd = "sqlite3 " + db + " < " + sqlFile + " > /tmp/test.out 2>&1";
    int rc = system(cmd.c_str());
    // A successful statement that prints nothing gives an empty string, so comparing with ""
    // checks success and silence together. On an error the sqlite3 message follows "failed: ",
    // since stderr goes to the same output file.
    return (rc == 0 ? "" : "failed: ") + readFile("/tmp/test.out");
}

std::string fixture(const std::string &name)
{
    return readFile(std::string(PTZ_SYSTEM_FIXTURES) + "/" + name);
}

// The monotonic clock does not jump when the system time is set, so deadlines built on it hold.
// 1000LL makes the product 64 bits wide even where time_t has 32. Example: 12 s and 345678901 ns
// give 12345.
long long monotonicMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// A save replaces the file by a new one: polls until path is another inode than before.
bool waitReplaced(const std::string &path, ino_t before, int timeoutMs)
{
    long long deadline = monotonicMs() + timeoutMs;
    while (monotonicMs() < deadline) {
        ino_t now = inodeOf(path);
        // The inode reveals a save even when the new file has the same bytes as the old one, which
        // a comparison of contents would miss. Inode 0 is not accepted as a new file, so polling
        // goes on.
        if (now != 0 && now != before) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// One run of the unit: up, its first network save done (when expectSave), released by SIGINT.
// Returns the log of this run.
std::string runOnce(bool expectSave)
{
    // Both marks must be taken before the start. The log keeps the lines of earlier runs, so
    // without logStart a second run would at once find the "controller running" of the first; and
    // a save done before macBefore was read would never be noticed.
    size_t logStart = readFile(APP_LOG).size();
    ino_t macBefore = inodeOf(kMac);
    Unit unit;
    // EXPECT is used throughout because the ASSERT macros return without a value and do not
    // compile in a function that returns a string. A failed step is therefore reported and the run
    // goes on to its end.
    EXPECT_TRUE(unit.startLinks());
    EXPECT_TRUE(unit.start(false));
    EXPECT_TRUE(waitForText(APP_LOG, "controller running", 10000, logStart));
    if (expectSave) {
        // The last file the network save writes is the unit's mac.xml.
        EXPECT_TRUE(waitReplaced(kMac, macBefore, 10000)) << "network settings saved after the set-up";
    }
    // The process must be gone before the caller reads the files, otherwise a save still under way
    // could change them between two comparisons.
    kill(unit.pid, SIGINT);
    int status = 0;
    EXPECT_TRUE(waitExit(unit.pid, 10000, &status));
    // The process has been waited for, so its number may be given to another one; unit must not
    // keep it.
    unit.pid = -1;
    return readFile(APP_LOG).substr(logStart);
}

// The interface's upper-case form of a random address.
bool isRandomMac(const std::string &mac)
{
    // regex_match demands that the whole text fits, so an empty or longer string fails, and so do
    // lower-case digits. The first byte 02 marks a locally administered unicast address. Example:
    // 02:5A:C3:B7:0E:91 passes, 02:5A:C3:C7:0E:91 does not.
    return std::regex_match(mac, std::regex("02:5A:C3:B[0-9A-F]:[0-9A-F]{2}:[0-9A-F]{2}"));
}

void expectNoTemporaryFiles()
{
    for (const char *dir : {"/mnt/mtd/param/config", "/mnt/mtd/param/default"}) {
        std::string cmd = std::string("ls -A ") + dir + " > /tmp/listing";
        ASSERT_EQ(system(cmd.c_str()), 0);
        std::string names = readFile("/tmp/listing");
        // A leftover such as config.xml.tmp-a1B2c3 contains ".xml." with the second dot, while in
        // the listing a finished config.xml is followed by a line end. ls -A also shows names that
        // begin with a dot.
        EXPECT_EQ(names.find(".xml."), std::string::npos) << dir << ": " << names;
    }
}
} // namespace

TEST(SettingsStartup, ShippedFilesAreLoadedAndSavedBackUnchanged)
{
    const std::string config = readFile(kConfig);
    const std::string mac = readFile(kMac);
    // Were the file empty or unreadable here, the later comparison could hold between two empty
    // strings and prove nothing.
    ASSERT_FALSE(config.empty());
    std::string log = runOnce(true);
    EXPECT_EQ(log.find("updateSysStatus fail"), std::string::npos);
    // The save after the network set-up wrote the values that were loaded: not one byte differs, but
    // for the factory placeholder MAC, which the set-up replaced by a random address.
    EXPECT_EQ(readFile(kConfig), config);
    const std::string randomMac = xmlLeaf(readFile(kMac), "mac");
    EXPECT_TRUE(isRandomMac(randomMac)) << randomMac;
    std::string expectedMac = mac;
    // The 17 characters are six pairs of digits and five colons. The placeholder has to be in the
    // shipped mac.xml: if find returned npos, replace would throw. Both copies of mac.xml are then
    // expected to hold the same random address.
    expectedMac.replace(expectedMac.find("00:84:12:23:34:45"), 17, randomMac);
    EXPECT_EQ(readFile(kMac), expectedMac);
    EXPECT_EQ(readFile(kDefaultMac), expectedMac);
    EXPECT_EQ(readFile(kDefaultConfig), config);
    expectNoTemporaryFiles();
}

TEST(SettingsStartup, UnparsableConfigRunsWithTheBuiltInSettings)
{
    ASSERT_TRUE(writeFile(kConfig, "<content><systemConfig>\n"));
    // No save may be waited for: mac.xml is not expected to be replaced in this run, and
    // runOnce(true) would fail after 10 s. The two log texts together show that loading failed and
    // the start still completed.
    std::string log = runOnce(false);
    EXPECT_NE(log.find("updateSysStatus fail"), std::string::npos);
    EXPECT_NE(log.find("controller running"), std::string::npos);
    EXPECT_EQ(readFile(kConfig), "<content><systemConfig>\n") << "a file that cannot be parsed is never rewritten";
    expectNoTemporaryFiles();
}

TEST(SettingsStartup, InvalidAddressGivesTheBuiltInNetworkWhichIsSaved)
{
    std::string config = readFile(kConfig);
    for (const auto &change : {std::make_pair("<ip>192.168.5.180</ip>", "<ip>999.1.1.1</ip>"),
                               std::make_pair("<mask>255.255.255.0</mask>", "<mask>255.255.0.0</mask>"),
                               std::make_pair("<gateway>192.168.5.1</gateway>", "<gateway>192.168.5.254</gateway>"),
                               std::make_pair("<type>STATIC</type>", "<type>DHCP</type>")}) {
        size_t at = config.find(change.first);
        ASSERT_NE(at, std::string::npos) << change.first;
        config.replace(at, strlen(change.first), change.second);
    }
    ASSERT_TRUE(writeFile(kConfig, config));
    std::string log = runOnce(true);
    EXPECT_NE(log.find("ip illegal"), std::string::npos);
    EXPECT_NE(log.find("updateSysStatus fail"), std::string::npos);
    std::string saved = readFile(kConfig);
    EXPECT_EQ(xmlLeaf(saved, "type"), "STATIC");
    EXPECT_EQ(xmlLeaf(saved, "ip"), "192.168.5.180");
    EXPECT_EQ(xmlLeaf(saved, "mask"), "255.255.255.0");
    EXPECT_EQ(xmlLeaf(saved, "gateway"), "192.168.5.1");
    EXPECT_EQ(xmlLeaf(saved, "dns1"), "8.8.8.8");
    EXPECT_EQ(xmlLeaf(saved, "dns2"), "8.8.4.4");
    // The built-in MAC is the factory placeholder: a random address is drawn and saved.
    EXPECT_TRUE(isRandomMac(xmlLeaf(readFile(kMac), "mac"))) << readFile(kMac);
}

// Both copies start from the same old text and must end as the same migrated text. The second run
// then starts from files that are already complete.
TEST(SettingsStartup, OlderFactoryFileGetsItsSwitchesOnce)
{
    const std::string old = fixture("config-before-switches.xml");
    const std::string migrated = fixture("config-before-switches-migrated.xml");
    ASSERT_TRUE(writeFile(kConfig, old));
    ASSERT_TRUE(writeFile(kDefaultConfig, old));

    std::string log = runOnce(true);
    EXPECT_EQ(log.find("updateSysStatus fail"), std::string::npos);
    EXPECT_EQ(readFile(kDefaultConfig), migrated);
    EXPECT_EQ(readFile(kConfig), migrated);

    const std::string config = readFile(kConfig);
    const std::string factory = readFile(kDefaultConfig);
    const std::string mac = readFile(kMac);
    // This start saves too, since runOnce waits for a new mac.xml, so the check is on contents and
    // not on inodes. An unchanged mac.xml also shows that the random address is drawn once and
    // then kept.
    runOnce(true);
    EXPECT_EQ(readFile(kConfig), config) << "the second start changes nothing";
    EXPECT_EQ(readFile(kDefaultConfig), factory);
    EXPECT_EQ(readFile(kMac), mac);
    expectNoTemporaryFiles();
}

TEST(SettingsStartup, OlderConfigBesideANewerFactoryCopyGetsItsSwitches)
{
    // After an upgrade the factory copy has every element while the user's config.xml does not: the
    // missing elements are added to config.xml alone, and the user's values (network included) stay.
    const std::string factory = readFile(kDefaultConfig);
    std::string old = fixture("config-before-switches.xml");
    std::string migrated = fixture("config-before-switches-migrated.xml");
    for (std::string *text : {&old, &migrated}) {
        size_t at = text->find("<ip>192.168.5.180</ip>");
        ASSERT_NE(at, std::string::npos);
        text->replace(at, strlen("<ip>192.168.5.180</ip>"), "<ip>192.168.5.99</ip>");
    }
    ASSERT_TRUE(writeFile(kConfig, old));

    std::string log = runOnce(true);
    EXPECT_EQ(log.find("updateSysStatus fail"), std::string::npos);
    EXPECT_EQ(readFile(kConfig), migrated);
    EXPECT_EQ(readFile(kDefaultConfig), factory) << "the factory copy had everything and is left alone";
    expectNoTemporaryFiles();
}

TEST(DeviceStoreStartup, ShippedEmptyDatabaseGivesCameraOneWithDefaults)
{
    // The shell ends its output with a line end, hence "0\n". The check confirms that the table
    // exists and is empty, so the failed lookup expected below comes from a missing row and not
    // from a missing table.
    EXPECT_EQ(sqlite(kDevices, "SELECT COUNT(*) FROM VIDEO_CONFERENCE_DEVICES;"), "0\n");
    std::string log = runOnce(true);
    EXPECT_NE(log.find("getDeviceByChannel fail"), std::string::npos);
    EXPECT_NE(log.find("controller running"), std::string::npos);
}

TEST(DeviceStoreStartup, StoredCameraOneIsFound)
{
    // Channel 1 is what makes this row camera 1. An INSERT prints nothing, so any output is an
    // error and stops the test before the start.
    ASSERT_EQ(sqlite(kDevices, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, BAUDRATE, "
                               "NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) VALUES "
                               "('192.168.5.171', 1259, '554', 1, 9600, 'visca udp', 'visca', 1, 'ip');"),
              "");
    std::string log = runOnce(true);
    EXPECT_EQ(log.find("getDeviceByChannel fail"), std::string::npos);
    // Messages about database errors carry the word sqlite3, as "sqlite3 open error" does, so its
    // absence shows that the lookup ran without one.
    EXPECT_EQ(log.find("sqlite3"), std::string::npos) << log;
}

TEST(DeviceStoreStartup, OlderDatabaseIsMigratedInBothCopiesOnce)
{
    const std::string old = readFile(std::string(PTZ_STORE_FIXTURES) + "/devices-before-speeds.sql");
    for (const std::string &db : {kDevices, kDefaultDevices}) {
        // The old file has to go first: sqlite3 opens an existing database as it is, and the
        // script would then run against the shipped tables. With the file gone, the shell creates
        // a new one from the script.
        ASSERT_EQ(unlink(db.c_str()), 0);
        ASSERT_EQ(sqlite(db, old), "");
    }
    std::string log = runOnce(true);
    EXPECT_EQ(log.find("getDeviceByChannel fail"), std::string::npos) << "camera 1 of the old file is read";
    // group_concat joins the column names into one line in table order, so a single comparison
    // finds a missing column, one added twice and one in another position.
    const std::string columns =
        "SELECT group_concat(name, ',') FROM pragma_table_info('VIDEO_CONFERENCE_DEVICES');";
    const std::string expected = "ID,IP,CTRL_PORT,RTSP_PORT,CTRL_USERNAME,CTRL_PASSWORD,RTSP_USERNAME,RTSP_PASSWORD,"
                                 "RTSP_URL,ADDRESS,BAUDRATE,NETWORK_DEVICE_TYPE,ANALOG_DEVICE_TYPE,CHANNEL,"
                                 "DOMAIN_TYPE,EDIT_DEV_TYPE,PAN_SPEED,TILT_SPEED,ZOOM_SPEED,CUSTOM_NUM\n";
    EXPECT_EQ(sqlite(kDevices, columns), expected);
    EXPECT_EQ(sqlite(kDefaultDevices, columns), expected);
    runOnce(true);
    EXPECT_EQ(sqlite(kDevices, columns), expected) << "the second start adds nothing";
}

TEST(DeviceStoreStartup, MissingDatabaseIsNotCreated)
{
    // SQLite creates a missing file when it is opened with the default flags, so the check after
    // the run is a real one. The start must still reach "controller running", which runOnce
    // expects.
    ASSERT_EQ(unlink(kDevices.c_str()), 0);
    std::string log = runOnce(true);
    EXPECT_NE(log.find("getDeviceByChannel fail"), std::string::npos);
    EXPECT_NE(log.find("sqlite3 open error"), std::string::npos);
    EXPECT_FALSE(fileExists(kDevices)) << "an empty database would hide the missing tables";
}

TEST(VersionStartup, VersionFileIsWrittenOnlyWhenAVersionChanged)
{
    const std::string shipped = readFile(kVersion);
    // The rest of the test relies on the shipped file naming the version of the build under test.
    // When that version is raised, this text and the ones below have to follow.
    ASSERT_NE(shipped.find("<version>V4.1.8_231102</version>"), std::string::npos);
    ino_t before = inodeOf(kVersion);
    runOnce(true);
    EXPECT_EQ(inodeOf(kVersion), before) << "the versions of this build are there already";
    EXPECT_EQ(readFile(kVersion), shipped);

    // A file of an older build with its serial number set: the versions change, the serial number stays.
    ASSERT_TRUE(replaceInFile(kVersion, "<version>V4.1.8_231102</version>", "<version>V4.1.7_230601</version>"));
    // The serial number is put in just before the closing root tag. It is no version of the build,
    // so a rewrite must carry it over from the old file.
    ASSERT_TRUE(replaceInFile(kVersion, "</content>", "\t<serialnumber>SN-7</serialnumber>\n</content>"));
    runOnce(true);
    // The file is read back with the product's own reader, which also proves that the rewritten
    // file can be parsed. The fields of v count only after a return of 0, hence the ASSERT.
    SysVersion v;
    ASSERT_EQ(xmlGetSysVersion(kVersion.c_str(), &v), 0);
    EXPECT_STREQ(v.version, "V4.1.8_231102");
    EXPECT_STREQ(v.hardwareVersion, "V0.0.1_190823");
    EXPECT_STREQ(v.webVersion, "V1.0.0_231102");
    EXPECT_STREQ(v.serialnumber, "SN-7");
}

// Three starts in a row: without the web pages' version file, again without it, and with it
// restored. The version file must change in the first and third and stay untouched in the second.
TEST(VersionStartup, MissingWebPagesVersionStillLeavesTheVersionsReadable)
{
    const std::string shipped = readFile(kVersion);
    const std::string webVersion = readFile(kWebVersion);
    ASSERT_EQ(unlink(kWebVersion.c_str()), 0);
    runOnce(true);
    SysVersion v;
    ASSERT_EQ(xmlGetSysVersion(kVersion.c_str(), &v), 0);
    EXPECT_STREQ(v.version, "V4.1.8_231102");
    EXPECT_STREQ(v.webVersion, "");
    EXPECT_STREQ(v.serialnumber, "none");

    // The inode is taken after the first run has written the empty web version. If an empty
    // element were read as an error or as a difference, the file would be written anew at every
    // start, and the inode would change.
    ino_t before = inodeOf(kVersion);
    std::string log = runOnce(true);
    EXPECT_EQ(inodeOf(kVersion), before) << "the next start reads the empty web version and changes nothing";
    EXPECT_EQ(log.find("mxmlFindElement fail"), std::string::npos);

    ASSERT_TRUE(writeFile(kWebVersion, webVersion));
    runOnce(true);
    EXPECT_EQ(readFile(kVersion), shipped) << "the web pages are back, and so is their version";
}

TEST(SettingsStartup, InterruptedWritesAreRemovedAndTheFilesKept)
{
    // These are the files whose leftovers are expected to go. The contents are noted before the
    // run, and each leftover holds just an opening tag, so one renamed over its file would show in
    // the comparison.
    const std::vector<std::string> files = {
        kConfig, kDefaultConfig, kMac, kDefaultMac, kVersion, "/mnt/mtd/param/config/web.xml",
        "/mnt/mtd/param/default/web.xml", "/mnt/mtd/param/config/custom_button.xml",
        "/mnt/mtd/param/default/custom_button.xml"};
    std::vector<std::string> contents;
    for (const std::string &f : files) {
        contents.push_back(readFile(f));
        ASSERT_TRUE(writeFile(f + ".tmp-a1B2c3", "<content>"));
    }
    // Each name misses the pattern in one way: .backup has no .tmp- part, a1B2c has five
    // characters where the removed names have six, and devices.db is not one of the XML files. A
    // looser match would delete one of them.
    const std::vector<std::string> kept = {kConfig + ".backup", kConfig + ".tmp-a1B2c", kDevices + ".tmp-a1B2c3"};
    for (const std::string &f : kept) {
        ASSERT_TRUE(writeFile(f, "keep"));
    }
    std::string log = runOnce(true);
    for (size_t i = 0; i < files.size(); i++) {
        EXPECT_FALSE(fileExists(files[i] + ".tmp-a1B2c3")) << files[i];
        EXPECT_NE(log.find(files[i] + ".tmp-a1B2c3 of an interrupted write"), std::string::npos) << files[i];
        if (files[i] == kMac || files[i] == kDefaultMac) {
            // The network set-up replaces the factory placeholder address with a random one.
            EXPECT_TRUE(isRandomMac(harness::xmlLeaf(readFile(files[i]), "mac"))) << files[i];
        } else {
            EXPECT_EQ(readFile(files[i]), contents[i]) << files[i];
        }
    }
    for (const std::string &f : kept) {
        EXPECT_EQ(readFile(f), "keep") << f;
    }
    EXPECT_EQ(log.find("updateSysStatus fail"), std::string::npos);
}
