// The unit's own web requests on the running unit in its sandbox, over /tmp/CgiServer.sock: the export
// job with stand-in scripts and with the shipped export.sh and import.sh, the upgrade job, the settings
// save with its backups, the web users, the calibration values against the keypad simulator, the
// switches, MAC and serial number, and the restarts.
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/Paths.h"
#include "common/ShellCommand.h"
#include "sim/keypad/KeypadSimClient.h"
#include "status/CgiPayloads.h"
#include "tests/app/CgiTestClient.h"
#include "tests/store/UpgradePackageBuilder.h"
#include "tests/system/SystemHarness.h"

using namespace harness;

namespace {

// Each settings file exists twice, in use and as factory copy; the tests compare both to see which
// of them a request changed.
const std::string kConfig = PATH_CONFIG_XML;
const std::string kFactoryConfig = PATH_DEFAULT_CONFIG_XML;
const std::string kMac = PATH_MAC_XML;
const std::string kFactoryMac = PATH_DEFAULT_MAC_XML;

// Steady clock for poll deadlines and for measuring how long a request took. The harness keeps its
// own clock function private to its source file.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using cgitest::Answer;

Answer ask(int32_t type, const void *payload = nullptr, size_t len = 0)
{
    return cgitest::ask(type, payload, len);
}

// success and errorCode of an answer as "1/0", "0/-239"; "none" without an answer.
std::string result(const Answer &a)
{
    if (!a.answered) {
        return "none";
    }
    return std::to_string(a.header.success) + "/" + std::to_string(a.header.errorCode);
}

// Copies the payload into a T, which avoids reading a struct from an unaligned buffer. A payload
// shorter than T gives an all-zero record, so check result() or msgLen first where zero is a valid
// value; bytes beyond T are ignored.
template <typename T> T record(const Answer &a)
{
    T out;
    memset(&out, 0, sizeof(out));
    if (a.payload.size() >= sizeof(out)) {
        memcpy(&out, a.payload.data(), sizeof(out));
    }
    return out;
}

// A restart leaves a line in the call log while the sandbox and the unit go on running, so tests
// can count restarts and keep sending requests.
size_t reboots()
{
    return countOf(readFile(STANDIN_LOG), "reboot\n");
}

// Only exit status 0 counts as success. In a chain joined with && the first failing command
// decides, in a list joined with ; the last one does.
bool run(const std::string &script)
{
    return runShellCommandExitCode(script.c_str()) == 0;
}

// Polls the export job until it answers something else than "in progress".
Answer pollExport(int timeoutMs)
{
    // Call this while a job is running: a poll with no job, or after the result was collected,
    // starts a new export. On timeout the last "in progress" answer comes back, so the caller's
    // comparison fails with 0/-239 in its message.
    long long end = nowMs() + timeoutMs;
    Answer a;
    do {
        a = ask(CGI_MSG_GET_EXPORT_STATUS);
        if (a.header.errorCode != CGI_ERR_EXPORT_IN_PROGRESS) {
            return a;
        }
        usleep(50000);
    } while (nowMs() < end);
    return a;
}

// Works like pollExport, but asking for the upgrade status starts nothing: without a job it
// answers 0/-242, the same pair as a failed job.
Answer pollUpgrade(int timeoutMs)
{
    long long end = nowMs() + timeoutMs;
    Answer a;
    do {
        a = ask(CGI_MSG_GET_UPGRADE_STATUS);
        if (a.header.errorCode != CGI_ERR_UPGRADE_IN_PROGRESS) {
            return a;
        }
        usleep(50000);
    } while (nowMs() < end);
    return a;
}

Answer upgrade(const std::string &name)
{
    // The length includes the terminating zero, so even the empty name is sent as one byte.
    return ask(CGI_MSG_UPGRADE, name.c_str(), name.size() + 1);
}

// The record travels as raw bytes, so it is zeroed first. Copying at most size - 1 characters then
// leaves each text terminated, and a longer one is cut.
UserRecord user(int id, const char *name, const char *password, const char *permission)
{
    UserRecord u;
    memset(&u, 0, sizeof(u));
    u.id = id;
    strncpy(u.username, name, sizeof(u.username) - 1);
    strncpy(u.password, password, sizeof(u.password) - 1);
    strncpy(u.permission, permission, sizeof(u.permission) - 1);
    return u;
}

// Sends a login with id 0 and no permission text, so the name and password have to decide. Tests
// use it to check stored passwords, which the user list does not reveal.
bool loginWorks(const char *name, const char *password)
{
    CgiLoginInfo info;
    memset(&info, 0, sizeof(info));
    info.user = user(0, name, password, "");
    return ask(CGI_MSG_LOGIN, &info, sizeof(info)).header.success == 1;
}

std::vector<UserRecord> users()
{
    Answer a = ask(CGI_MSG_GET_USERS);
    // The number of accounts follows from the payload length; an answer without payload gives an
    // empty list.
    std::vector<UserRecord> out(a.payload.size() / sizeof(UserRecord));
    if (!out.empty()) {
        memcpy(out.data(), a.payload.data(), out.size() * sizeof(UserRecord));
    }
    return out;
}

// Joins ids and names as "1:admin 2:viewer", so one comparison checks the accounts, their ids and
// their order.
std::string names(const std::vector<UserRecord> &list)
{
    std::string out;
    for (const UserRecord &u : list) {
        out += (out.empty() ? "" : " ") + std::to_string(u.id) + ":" + u.username;
    }
    return out;
}

// Starts both serial peers before the unit. Every test gets its own fixture object and sandbox, so
// it may break settings files without putting them back, and Unit's destructor stops the processes
// even when SetUp fails halfway.
class CgiSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.startLinks());
        ASSERT_TRUE(unit.start()) << readFile(APP_LOG);
    }
    Unit unit;
};

} // namespace

// Replaces the export script by one with a chosen exit status: 0 must be reported as 1/0 and 1 as
// 0/-240. Each run adds a line to /tmp/export.runs, which shows how many jobs the polls really
// started.
TEST_F(CgiSystem, ExportPollingFollowsTheScriptsExitStatus)
{
    for (int code : {0, 1}) {
        SCOPED_TRACE(code);
        // The 0.3 s sleep keeps the job running while the two polls below are answered.
        ASSERT_TRUE(writeFile(PATH_EXPORT_SH, "#!/bin/sh\nsleep 0.3\necho run >> /tmp/export.runs\nexit " +
                                                  std::to_string(code) + "\n"));
        chmod(PATH_EXPORT_SH, 0755);
        // Clears the runs counted in the previous round.
        unlink("/tmp/export.runs");
        // The first poll starts the job; polls while it runs start nothing more.
        EXPECT_EQ(result(ask(CGI_MSG_GET_EXPORT_STATUS)), "0/-239");
        EXPECT_EQ(result(ask(CGI_MSG_GET_EXPORT_STATUS)), "0/-239");
        Answer end = pollExport(5000);
        EXPECT_EQ(result(end), code == 0 ? "1/0" : "0/-240");
        // A status answer carries no payload, so its length is the bare header.
        EXPECT_EQ(end.header.msgLen, CGI_MSG_HEADER_LEN);
        EXPECT_EQ(readFile("/tmp/export.runs"), "run\n");
        // Collected: the next poll starts a new export.
        EXPECT_EQ(result(ask(CGI_MSG_GET_EXPORT_STATUS)), "0/-239");
        EXPECT_EQ(result(pollExport(5000)), code == 0 ? "1/0" : "0/-240");
        EXPECT_EQ(readFile("/tmp/export.runs"), "run\nrun\n");
    }
}

// The shipped scripts: what export.sh packs, import.sh takes back, then the unit restarts.
TEST_F(CgiSystem, ExportedBackupImportsBackAndRestarts)
{
    // The device on channel 7 is the mark to look for: it is exported, deleted and must come back
    // through the import.
    ASSERT_EQ(runSql(PATH_DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                                      "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) "
                                      "VALUES ('192.168.5.171', 1259, '554', 1, 9600, 'onvif', 'visca', 7, 'ip');"),
              "");
    // Taken before the export, to compare the imported file byte for byte.
    const std::string saved = readFile(kConfig);
    EXPECT_EQ(result(ask(CGI_MSG_GET_EXPORT_STATUS)), "0/-239");
    ASSERT_EQ(result(pollExport(10000)), "1/0") << readFile("/tmp/unit.console");
    ASSERT_TRUE(fileExists("/tmp/export/configBackup"));
    struct stat st;
    ASSERT_EQ(stat("/tmp/export/configBackup", &st), 0);
    // The mask covers all group and other bits: mode 0600 passes, 0644 would leave 0044.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the backup holds the password hashes";

    // Settings and database both change after the export, so the final checks cannot pass unless
    // the import restored them.
    ASSERT_TRUE(replaceInFile(kConfig, "<dns1>8.8.8.8</dns1>", "<dns1>9.9.9.9</dns1>"));
    ASSERT_EQ(runSql(PATH_DEVICES_DB, "DELETE FROM VIDEO_CONFERENCE_DEVICES;"), "");
    ASSERT_TRUE(run("mkdir -p /tmp/upload && cp /tmp/export/configBackup /tmp/upload/configBackup"));
    Answer a = ask(CGI_MSG_IMPORT_CONFIG);
    // Success here means that the request was accepted, not that the import worked; the files can
    // be judged once the restart is logged.
    EXPECT_EQ(result(a), "1/0");
    EXPECT_EQ(a.header.msgLen, CGI_MSG_HEADER_LEN);
    ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 8000));
    EXPECT_EQ(readFile(kConfig), saved) << readFile("/tmp/unit.console");
    EXPECT_EQ(runSql(PATH_DEVICES_DB, "SELECT CHANNEL FROM VIDEO_CONFERENCE_DEVICES;"), "7\n");
    EXPECT_FALSE(fileExists("/tmp/upload/configBackup"));
}

// Crafted backups: traversal, absolute and unknown names are left out; a symbolic link or a corrupt
// database refuses the whole import. Nothing outside the settings changes, ever.
TEST_F(CgiSystem, CraftedBackupsChangeNothingOutsideTheSettings)
{
    // Packs a config.xml with a changed dns2 next to hostile entries. The -P option makes tar keep
    // "../../evil" and the absolute path as they are instead of stripping their leading parts.
    const std::string craft = "/tmp/craft";
    ASSERT_TRUE(run("mkdir -p /tmp/upload /tmp/craft/a/b /tmp/abs && cd /tmp/craft/a/b && "
                    "cp /mnt/mtd/param/config/config.xml . && "
                    "sed -i 's,<dns2>8.8.4.4</dns2>,<dns2>1.0.0.1</dns2>,' config.xml && "
                    "echo evil > ../../evil && echo abs > /tmp/abs/evil && echo x > unknown.xml && "
                    "echo '#!/bin/sh' > run.sh && "
                    "tar -czPf /tmp/good-names.tgz config.xml ../../evil /tmp/abs/evil unknown.xml run.sh"));
    // Removes the packed originals, so one that exists later must have come from unpacking.
    ASSERT_TRUE(run("rm -f /tmp/craft/evil /tmp/abs/evil"));
    const std::string before = readFile(kConfig);

    // All archives carry the crafted config.xml, except the last case, which is no archive. An
    // unchanged config.xml therefore shows that a bad neighbour made the whole import stop.
    struct Case {
        const char *what;
        std::string make; // shell text that leaves /tmp/upload/configBackup
        bool replaced;    // config.xml takes the crafted one
    } cases[] = {
        {"known name among hostile ones", "cp /tmp/good-names.tgz /tmp/upload/configBackup", true},
        {"corrupt database beside it",
         "cd /tmp/craft/a/b && head -c 3000 /mnt/mtd/param/config/devices.db > devices.db && "
         "tar -czf /tmp/upload/configBackup config.xml devices.db",
         false},
        {"database with a trigger",
         "cd /tmp/craft/a/b && cp /mnt/mtd/param/config/devices.db devices.db && "
         "sqlite3 devices.db \"CREATE TRIGGER t AFTER INSERT ON CCTV_DEVICES BEGIN DELETE FROM CCTV_DEVICES; END;\" && "
         "tar -czf /tmp/upload/configBackup config.xml devices.db",
         false},
        {"symbolic link named web.xml",
         "cd /tmp/craft/a/b && ln -sf /etc/passwd web.xml && tar -czf /tmp/upload/configBackup config.xml web.xml",
         false},
        {"malformed mac.xml",
         "cd /tmp/craft/a/b && echo '<content><mac>zz</mac>' > mac.xml && "
         "tar -czf /tmp/upload/configBackup config.xml mac.xml",
         false},
        {"not an archive", "echo hello > /tmp/upload/configBackup", false},
    };
    // One running unit serves all cases, so each round puts the original config.xml back and takes
    // fresh checksums before its import.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(kConfig, before));
        // Checksums of every regular file under /mnt/mtd, sorted by name so that the lists before
        // and after can be compared line by line.
        ASSERT_TRUE(run("cd /mnt/mtd && find . -type f | sort | xargs md5sum > /tmp/mtd.before"));
        ASSERT_TRUE(run(c.make)) << c.make;
        // The log still holds the restarts of earlier cases; searching from its present end waits
        // for the one of this case.
        size_t from = readFile(STANDIN_LOG).size();
        // Accepted and refused backups get the same answer and both end in a restart, so the
        // difference has to be read from the files.
        EXPECT_EQ(result(ask(CGI_MSG_IMPORT_CONFIG)), "1/0");
        ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 8000, from));
        ASSERT_TRUE(run("cd /mnt/mtd && find . -type f | sort | xargs md5sum > /tmp/mtd.after"));
        if (c.replaced) {
            EXPECT_EQ(xmlLeaf(readFile(kConfig), "dns2"), "1.0.0.1");
            // Leaves out config.xml, which was meant to change, and the logs, which the running
            // unit keeps writing. The greps are joined with ; so that cmp alone decides the
            // result.
            ASSERT_TRUE(run("grep -v ' ./param/config/config.xml$' /tmp/mtd.before > /tmp/b; "
                            "grep -v ' ./param/config/config.xml$' /tmp/mtd.after > /tmp/a; "
                            "grep -v ' ./oem/log/' /tmp/b > /tmp/b2; grep -v ' ./oem/log/' /tmp/a > /tmp/a2; cmp /tmp/a2 /tmp/b2"));
        } else {
            EXPECT_EQ(readFile(kConfig), before);
            // Here config.xml stays in the comparison, since a refused import may change nothing
            // but the logs.
            ASSERT_TRUE(run("grep -v ' ./oem/log/' /tmp/mtd.before > /tmp/b2; grep -v ' ./oem/log/' /tmp/mtd.after > "
                            "/tmp/a2; cmp /tmp/a2 /tmp/b2"));
        }
        // "../../evil" lands here when unpacked in a folder two levels below /tmp; the next two
        // checks cover the places the entries were packed from.
        EXPECT_FALSE(fileExists("/tmp/evil"));
        EXPECT_FALSE(fileExists("/tmp/craft/evil"));
        EXPECT_FALSE(fileExists("/tmp/abs/evil"));
        EXPECT_FALSE(fileExists("/mnt/mtd/param/config/unknown.xml"));
        EXPECT_FALSE(fileExists("/mnt/mtd/param/config/run.sh"));
        EXPECT_EQ(readFile("/etc/passwd").find("evil"), std::string::npos);
        ASSERT_TRUE(run("rm -f /tmp/craft/a/b/devices.db /tmp/craft/a/b/web.xml /tmp/craft/a/b/mac.xml"));
    }
}

// Backups whose files are well formed but that the unit's own readers refuse or cannot use. Each comes
// beside a good config.xml: a refused file refuses the whole import, the log names the file and says
// why, and nothing on the flash changes. The accepted ones are what the unit itself writes or repairs at
// start, and the running unit reads the camera list they bring.
TEST_F(CgiSystem, ImportTakesOnlyFilesTheUnitCanReadAndUse)
{
    const std::string vc = "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, BAUDRATE, "
                           "NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) ";
    auto camera = [&](const std::string &ip, const std::string &channel) {
        return vc + "VALUES (" + ip + ", 1259, '554', 1, 9600, 'visca udp', 'visca', " + channel + ", 'ip');";
    };
    auto rows = [&](int n) {
        return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) +
               ") " + vc + "SELECT '192.168.5.171', 1259, '554', 1, 9600, 'visca udp', 'visca', 1 + i % 256, 'ip' FROM n;";
    };
    auto db = [](const std::string &sql) {
        return "cp /mnt/mtd/param/config/devices.db devices.db && sqlite3 devices.db \"" + sql + "\"";
    };
    auto xml = [](const char *name, const std::string &sedScript) {
        return std::string("cp /mnt/mtd/param/config/") + name + " " + name + " && sed -i '" + sedScript + "' " + name;
    };
    const std::string mac = "echo '<?xml version=\"1.0\" encoding=\"UTF-8\"?><content><mac>%s</mac></content>' > mac.xml";
    auto macXml = [&](const char *value) {
        std::string m = mac;
        return m.replace(m.find("%s"), 2, value);
    };
    const std::string cctv = "CREATE TABLE CCTV_DEVICES (ID INTEGER PRIMARY KEY, IP TEXT, CTRL_PORT INTEGER, "
                             "CTRL_USERNAME TEXT, CTRL_PASSWORD TEXT, CHANNEL INTEGER%s, ADDRESS INTEGER, "
                             "BAUDRATE INTEGER, DOMAIN_TYPE TEXT, DEVICE_TYPE TEXT);";
    std::string withCheck = cctv;
    withCheck.replace(withCheck.find("%s"), 2, " CHECK (CHANNEL > 0)");
    // The table of an older firmware: the columns up to DOMAIN_TYPE, which start-up completes.
    const std::string older = "DROP TABLE VIDEO_CONFERENCE_DEVICES; CREATE TABLE VIDEO_CONFERENCE_DEVICES (ID INTEGER "
                              "PRIMARY KEY, IP TEXT, CTRL_PORT INTEGER, RTSP_PORT TEXT, CTRL_USERNAME TEXT, "
                              "CTRL_PASSWORD TEXT, RTSP_USERNAME TEXT, RTSP_PASSWORD TEXT, RTSP_URL TEXT, ADDRESS "
                              "INTEGER, BAUDRATE INTEGER, NETWORK_DEVICE_TYPE TEXT, ANALOG_DEVICE_TYPE TEXT, CHANNEL "
                              "INTEGER, DOMAIN_TYPE TEXT);";

    struct Case {
        const char *what;
        const char *name;  // the file beside config.xml
        std::string make;  // shell text run in the directory of the backup's files
        const char *why;   // in the check's line of the log; null: the import is taken
        int cameras;       // taken: the camera list the running unit reads (-1: read only after a start)
    } cases[] = {
        {"CHECK constraint", "devices.db", db("DROP TABLE CCTV_DEVICES; " + withCheck),
         "CCTV_DEVICES is not declared as the shipped table: 'CHECK'", 0},
        {"camera table of one column", "devices.db",
         db("DROP TABLE VIDEO_CONFERENCE_DEVICES; CREATE TABLE VIDEO_CONFERENCE_DEVICES (ID INTEGER PRIMARY KEY);"),
         "differs from the shipped IP in its name", 0},
        {"an index of its own", "devices.db", db("CREATE INDEX byIp ON CCTV_DEVICES (IP);"),
         "holds the index 'byIp' of table 'CCTV_DEVICES'", 0},
        {"a trigger", "devices.db",
         db("CREATE TRIGGER t AFTER INSERT ON CCTV_DEVICES BEGIN DELETE FROM CCTV_DEVICES; END;"), "holds the trigger 't'", 0},
        {"channel -7", "devices.db", db(camera("'192.168.5.171'", "-7")),
         "row ID 1 of VIDEO_CONFERENCE_DEVICES fails the record check of its store", 0},
        {"channel 2147483647", "devices.db", db(camera("'192.168.5.171'", "2147483647")),
         "row ID 1 of VIDEO_CONFERENCE_DEVICES fails the record check of its store", 0},
        {"IP of 10000 characters", "devices.db", db(camera("printf('%.*c', 10000, '1')", "3")),
         "row ID 1 of VIDEO_CONFERENCE_DEVICES: IP has 10000 bytes, more than the 63 of its field", 0},
        {"IP with a zero byte", "devices.db", db(camera("'192.168.5.1' || char(0) || '7'", "3")),
         "row ID 1 of VIDEO_CONFERENCE_DEVICES: IP holds a zero byte", 0},
        {"ID beyond the record's", "devices.db",
         db("INSERT INTO CCTV_DEVICES (ID, IP, CTRL_PORT, CHANNEL, DEVICE_TYPE, DOMAIN_TYPE) VALUES (4294967301, "
            "'192.168.5.9', 80, 2, 'onvif', 'ip');"),
         "row ID 4294967301 of CCTV_DEVICES: the record cannot hold that ID", 0},
        {"50000 rows", "devices.db", db(rows(50000)), "VIDEO_CONFERENCE_DEVICES holds 50000 rows, more than 512", 0},
        {"513 rows", "devices.db", db(rows(513)), "holds 513 rows, more than 512", 0},
        {"CCTV row of no known type", "devices.db",
         db("INSERT INTO CCTV_DEVICES (IP, CTRL_PORT, CHANNEL, DEVICE_TYPE) VALUES ('192.168.5.9', 80, 2, 'visca');"),
         "row ID 1 of CCTV_DEVICES has a DEVICE_TYPE that no store reads", 0},
        {"ONVIF row on channel 300", "devices.db",
         db("INSERT INTO CCTV_DEVICES (IP, CTRL_PORT, CHANNEL, DEVICE_TYPE) VALUES ('192.168.5.9', 80, 300, 'onvif');"),
         "row ID 1 of CCTV_DEVICES has the channel 300, outside 1..256", 0},
        {"config.xml with a DOCTYPE and an entity", "config.xml",
         "sed -i -e '1a <!DOCTYPE content [<!ENTITY dns \"1.0.0.1\">]>' -e 's,<dns2>1.0.0.1</dns2>,<dns2>\\&dns;</dns2>,' "
         "config.xml",
         "config.xml: it does not load as the unit loads its XML files", 0},
        {"config.xml without a grade", "config.xml", "sed -i '/panSpeedGrade/d' config.xml",
         "config.xml: its keyboard settings (systemInfo) do not read", 0},
        {"only account with the permission root", "web.xml", xml("web.xml", "s,>admin</permission>,>root</permission>,"),
         "web.xml: it holds no valid account", 0},
        {"only account a guest", "web.xml", xml("web.xml", "s,>admin</permission>,>guest</permission>,"),
         "web.xml: no account has the admin permission", 0},
        {"admin behind an account without a name, where the login stops", "web.xml",
         xml("web.xml", "s,<item id=\"1\">,<item id=\"9\"><username></username><password>x</password>"
                        "<permission>guest</permission></item>&,"),
         "web.xml: no web login reaches an account with the admin permission", 0},
        {"admin of a name longer than a login sends", "web.xml",
         xml("web.xml", "s,>admin</username>,>administrator-of-the-keyboard-unit</username>,"),
         "web.xml: no web login reaches an account with the admin permission", 0},
        {"broadcast MAC", "mac.xml", macXml("FF:FF:FF:FF:FF:FF"), "mac.xml: it holds no MAC of one unicast interface", 0},
        {"multicast MAC", "mac.xml", macXml("01:00:5e:00:00:01"), "mac.xml: it holds no MAC of one unicast interface", 0},
        {"zero MAC", "mac.xml", macXml("00:00:00:00:00:00"), "mac.xml: it holds no MAC of one unicast interface", 0},
        {"button 3 of 5 unreadable", "custom_button.xml",
         xml("custom_button.xml", "0,/<button3>/s,<button3>,<buttonX>,;0,/<\\/button3>/s,</button3>,</buttonX>,"),
         "custom_button.xml: button 3 of 5 does not read", 0},

        {"512 rows", "devices.db", db(rows(512)), nullptr, 512},
        {"IP of 63 characters", "devices.db", db(camera("printf('%.*c', 63, '1')", "3")), nullptr, 1},
        {"camera table of an older firmware", "devices.db", db(older + " " + camera("'192.168.5.171'", "3")), nullptr, -1},
        {"config.xml of an older firmware", "config.xml", "sed -i '/invertPan\\|disableFocus\\|joystickbuttom/d' config.xml",
         nullptr, 0},
        {"unicast MAC", "mac.xml", macXml("00:84:12:23:34:5a"), nullptr, 0},
    };
    ASSERT_TRUE(run("mkdir -p /tmp/upload"));
    const std::string before = readFile(kConfig);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(kConfig, before));
        ASSERT_TRUE(run("rm -rf /tmp/hostile && mkdir /tmp/hostile && cd /tmp/hostile && cp " + kConfig +
                        " config.xml && sed -i 's,<dns2>8.8.4.4</dns2>,<dns2>1.0.0.1</dns2>,' config.xml"));
        ASSERT_TRUE(run("cd /tmp/hostile && " + c.make)) << c.make;
        std::string beside = strcmp(c.name, "config.xml") == 0 ? "" : c.name;
        ASSERT_TRUE(run("cd /tmp/hostile && tar -czf /tmp/upload/configBackup config.xml " + beside));
        ASSERT_TRUE(run("cd /mnt/mtd && find . -type f | grep -v '^./oem/log/' | sort | xargs md5sum > /tmp/mtd.before"));
        size_t log = readFile(APP_LOG).size();
        size_t from = readFile(STANDIN_LOG).size();
        EXPECT_EQ(result(ask(CGI_MSG_IMPORT_CONFIG)), "1/0");
        ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 8000, from));
        ASSERT_TRUE(run("cd /mnt/mtd && find . -type f | grep -v '^./oem/log/' | sort | xargs md5sum > /tmp/mtd.after"));
        std::string said = readFile(APP_LOG).substr(log);
        if (c.why != nullptr) {
            EXPECT_TRUE(run("cmp /tmp/mtd.before /tmp/mtd.after")) << "nothing is replaced";
            EXPECT_NE(said.find(std::string("import.sh: ") + c.name + " does not pass its check"), std::string::npos)
                << said;
            EXPECT_NE(said.find(std::string("settings_check: ") + c.name + ": "), std::string::npos) << said;
            EXPECT_NE(said.find(c.why), std::string::npos) << said;
        } else {
            EXPECT_EQ(readFile(std::string(PATH_CONFIG_DIR "/") + c.name), readFile(std::string("/tmp/hostile/") + c.name));
            EXPECT_EQ(xmlLeaf(readFile(kConfig), "dns2"), "1.0.0.1");
            EXPECT_EQ(said.find("import.sh"), std::string::npos) << said;
            if (c.cameras >= 0) {
                Answer list = ask(CGI_MSG_GET_DEVICES);
                EXPECT_EQ(result(list), "1/0");
                EXPECT_EQ(list.payload.size(), c.cameras * sizeof(DeviceInfo));
            }
        }
        ASSERT_TRUE(run("cp /mnt/mtd/param/default/devices.db /mnt/mtd/param/config/devices.db && "
                        "cp /mnt/mtd/param/default/mac.xml /mnt/mtd/param/default/web.xml "
                        "/mnt/mtd/param/default/custom_button.xml /mnt/mtd/param/config/"));
    }
}

// Marker files in the staging folder show whether a request got as far as cleaning it. A refused
// name must leave them, a started job removes them, and a request made during a job must leave
// them again.
TEST_F(CgiSystem, UpgradeNamesAndASecondRequestWhileOneRuns)
{
    ASSERT_TRUE(run("mkdir -p /tmp/upload /mnt/mtd/oem/update && touch /mnt/mtd/oem/update/marker"));
    // A name must be a plain file name: empty, dot names and anything with a slash are refused,
    // even the full path of a file in the upload folder.
    for (const char *name : {"", ".", "..", "a/b", "../etc/passwd", "/tmp/upload/x", "x/"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(result(upgrade(name)), "0/-242");
        EXPECT_TRUE(fileExists("/mnt/mtd/oem/update/marker")) << "a refused name cleans nothing";
    }
    // A package that never ends: the installer waits on the pipe.
    ASSERT_TRUE(run("mkfifo /tmp/upload/slow.bin"));
    // Opening a pipe for reading blocks until someone opens it for writing, which holds the job in
    // progress for as long as the test needs.
    Answer started = upgrade("slow.bin");
    EXPECT_EQ(result(started), "1/0");
    EXPECT_FALSE(fileExists("/mnt/mtd/oem/update/marker")) << "a start cleans the staging tree";
    // The start removed the staging tree, so a new marker is set for the requests that follow.
    ASSERT_TRUE(run("mkdir -p /mnt/mtd/oem/update && touch /mnt/mtd/oem/update/running"));
    EXPECT_EQ(result(ask(CGI_MSG_GET_UPGRADE_STATUS)), "0/-241");
    // While a job runs, a usable and a bad name both get 0/0. Idle, ".." got 0/-242, so the busy
    // check comes before the name check.
    for (const char *name : {"other.bin", ".."}) {
        EXPECT_EQ(result(upgrade(name)), "0/0") << name;
    }
    EXPECT_TRUE(fileExists("/mnt/mtd/oem/update/running")) << "the running installer's files stay";
    EXPECT_EQ(result(ask(CGI_MSG_GET_UPGRADE_STATUS)), "0/-241");
    // End of the pipe: not a package, the job fails once, then reports idle.
    ASSERT_TRUE(run("echo junk > /tmp/upload/slow.bin"));
    // The failed job and the idle state answer with the same pair, so the next poll must repeat
    // it.
    EXPECT_EQ(result(pollUpgrade(5000)), "0/-242");
    EXPECT_EQ(result(ask(CGI_MSG_GET_UPGRADE_STATUS)), "0/-242");
    EXPECT_EQ(reboots(), 0u);
}

// Builds a small valid package with one web page, installs it and expects the restart. The folder
// is packed as "html" with a trailing backslash and must appear as an ordinary html folder in the
// update tree.
TEST_F(CgiSystem, SuccessfulUpgradeEndsInTheRestart)
{
    storetest::UpgradePackageBuilder b;
    int html = b.addDir("html\\");
    b.addFile(html, "index.html", "<html>new</html>\n");
    b.addModel();
    ASSERT_TRUE(run("mkdir -p /tmp/upload"));
    ASSERT_TRUE(writeFile("/tmp/upload/package.bin", b.bytes()));
    EXPECT_EQ(result(upgrade("package.bin")), "1/0");
    Answer end = pollUpgrade(10000);
    EXPECT_EQ(result(end), "1/0");
    // Read right after the success answer: the files must be in place by the time success is
    // reported.
    EXPECT_EQ(readFile(PATH_UPDATE_DIR "/html/index.html"), "<html>new</html>\n");
    ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 5000));
}

// Saves once successfully and twice with a damaged file, first the config.xml in use, then the
// factory copy. The steps build on each other: info keeps its edits, and the second failure needs
// the repaired config.xml.
TEST_F(CgiSystem, SystemSettingsSaveKeepsTheDnsAndRestoresOnFailure)
{
    Answer got = ask(CGI_MSG_GET_SYSTEM_SETTINGS);
    ASSERT_EQ(result(got), "1/0");
    EXPECT_EQ(got.header.msgLen, 536);
    // Editing the unit's own answer leaves the fields the test does not touch at valid values.
    CgiSystemInfo info = record<CgiSystemInfo>(got);
    EXPECT_STREQ(info.networkInfo.dns1, "8.8.8.8");
    // Six pairs of digits and five colons make 17 characters.
    EXPECT_EQ(strlen(info.networkInfo.mac), 17u);

    strcpy(info.networkInfo.ip, "192.168.5.77");
    strcpy(info.networkInfo.dns1, "1.1.1.1");
    strcpy(info.networkInfo.dns2, "1.0.0.1");
    strcpy(info.networkInfo.mac, "00:84:12:23:34:99");
    info.settingInfo.panSpeedGrade = 5;
    info.settingInfo.language = 7; // any non-zero value is English
    EXPECT_EQ(result(ask(CGI_MSG_SET_SYSTEM_SETTINGS, &info, sizeof(info))), "1/0");
    // One save has to reach the file in use and the factory copy alike.
    for (const std::string &path : {kConfig, kFactoryConfig}) {
        std::string xml = readFile(path);
        EXPECT_EQ(xmlLeaf(xml, "ip"), "192.168.5.77") << path;
        EXPECT_EQ(xmlLeaf(xml, "dns1"), "8.8.8.8") << path;
        EXPECT_EQ(xmlLeaf(xml, "dns2"), "8.8.4.4") << path;
        EXPECT_EQ(xmlLeaf(xml, "panSpeedGrade"), "5") << path;
        EXPECT_EQ(xmlLeaf(xml, "language"), "ENGLISH") << path;
    }
    EXPECT_EQ(xmlLeaf(readFile(kMac), "mac"), "00:84:12:23:34:99");
    EXPECT_EQ(xmlLeaf(readFile(kFactoryMac), "mac"), "00:84:12:23:34:99");

    // A failure after the network part was written: the files in use come back as they were.
    const std::string config = readFile(kConfig);
    const std::string mac = readFile(kMac);
    const std::string factoryMac = readFile(kFactoryMac);
    // Renaming both tags keeps the XML well formed; just the zoomSpeedGrade leaf can no longer be
    // found.
    ASSERT_TRUE(replaceInFile(kConfig, "<zoomSpeedGrade>", "<zoomSpeedGradeX>"));
    ASSERT_TRUE(replaceInFile(kConfig, "</zoomSpeedGrade>", "</zoomSpeedGradeX>"));
    // The reference is the damaged text, since the restore must bring back the file as it stood
    // right before the save.
    const std::string broken = readFile(kConfig);
    strcpy(info.networkInfo.ip, "192.168.5.78");
    strcpy(info.networkInfo.mac, "00:84:12:23:34:aa");
    EXPECT_EQ(result(ask(CGI_MSG_SET_SYSTEM_SETTINGS, &info, sizeof(info))), "0/-237");
    EXPECT_EQ(readFile(kConfig), broken) << "never the factory copy";
    EXPECT_EQ(readFile(kMac), mac);
    EXPECT_EQ(readFile(kFactoryMac), factoryMac);
    // Repairs the file in use, so that the next save can fail in the factory copy alone.
    ASSERT_TRUE(writeFile(kConfig, config));

    // A failure in the factory copy: the factory files come back, the settings in use keep the new values.
    ASSERT_TRUE(replaceInFile(kFactoryConfig, "<zoomSpeedGrade>", "<zoomSpeedGradeX>"));
    const std::string brokenFactory = readFile(kFactoryConfig);
    info.oemMac = 1;
    EXPECT_EQ(result(ask(CGI_MSG_SET_SYSTEM_SETTINGS, &info, sizeof(info))), "0/-237");
    // The address from the failed request stays in use: a failure in the factory part does not
    // undo the part already finished.
    EXPECT_EQ(xmlLeaf(readFile(kConfig), "ip"), "192.168.5.78");
    EXPECT_EQ(readFile(kFactoryConfig), brokenFactory);
    EXPECT_EQ(readFile(kFactoryMac), factoryMac);
    EXPECT_EQ(reboots(), 0u) << "the save does not restart";
}

// A config.xml in use that does not load fails the save and is replaced by the factory copy, so that
// the next save succeeds; one that loads but lacks what the save needs stays byte for byte (above).
TEST_F(CgiSystem, SettingsSaveRecoversAConfigThatDoesNotLoad)
{
    CgiSystemInfo info = record<CgiSystemInfo>(ask(CGI_MSG_GET_SYSTEM_SETTINGS));
    ASSERT_EQ(strlen(info.networkInfo.mac), 17u);
    const std::string good = readFile(kConfig);
    ASSERT_TRUE(replaceInFile(kFactoryConfig, "<panSpeedGrade>24</panSpeedGrade>", "<panSpeedGrade>9</panSpeedGrade>"));
    const std::string factory = readFile(kFactoryConfig);
    std::string doctype = good;
    doctype.insert(doctype.find("<content>"), "<!DOCTYPE content [<!ENTITY dns \"8.8.4.4\">]>\n");
    doctype.replace(doctype.find("<dns2>8.8.4.4</dns2>"), 20, "<dns2>&dns;</dns2>");
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"DOCTYPE with an entity", doctype},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a zero byte", good.substr(0, 60) + std::string(1, '\0') + good.substr(60)},
        {"empty", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(kConfig, c.text));
        size_t log = readFile(APP_LOG).size();
        info.settingInfo.zoomSpeedGrade = 3;
        EXPECT_EQ(result(ask(CGI_MSG_SET_SYSTEM_SETTINGS, &info, sizeof(info))), "0/-237");
        EXPECT_EQ(readFile(kConfig), factory);
        EXPECT_NE(readFile(APP_LOG).find("config.xml cannot be loaded: the factory copy replaces it", log),
                  std::string::npos);
        EXPECT_EQ(result(ask(CGI_MSG_SET_SYSTEM_SETTINGS, &info, sizeof(info))), "1/0");
        EXPECT_EQ(xmlLeaf(readFile(kConfig), "zoomSpeedGrade"), "3");
        EXPECT_EQ(xmlLeaf(readFile(kConfig), "panSpeedGrade"), std::to_string(info.settingInfo.panSpeedGrade));
        ASSERT_TRUE(writeFile(kFactoryConfig, factory));
    }
    // The factory copy does not load either: nothing is replaced.
    ASSERT_TRUE(writeFile(kConfig, doctype));
    ASSERT_TRUE(writeFile(kFactoryConfig, "<content>"));
    EXPECT_EQ(result(ask(CGI_MSG_SET_SYSTEM_SETTINGS, &info, sizeof(info))), "0/-237");
    EXPECT_EQ(readFile(kConfig), doctype);
    EXPECT_NE(readFile(APP_LOG).find("config.xml cannot be loaded, nor its factory copy"), std::string::npos);
}

// Goes through the small get and set requests one after another, checking values both in the
// answers and in the files. The fixed lengths pin the message layout that the web side has to
// share.
TEST_F(CgiSystem, NetworkVersionSwitchesMacAndSerialNumber)
{
    Answer net = ask(CGI_MSG_GET_NETWORK);
    ASSERT_EQ(result(net), "1/0");
    EXPECT_EQ(net.header.msgLen, 344);
    CgiNetworkInfo n = record<CgiNetworkInfo>(net);
    EXPECT_STREQ(n.ip, "192.168.5.180");
    // 300 does not fit into one address byte (at most 255), so the request is refused with its own
    // code, -249.
    strcpy(n.ip, "300.1.1.1");
    EXPECT_EQ(result(ask(CGI_MSG_SET_NETWORK, &n, sizeof(n))), "0/-249");

    Answer version = ask(CGI_MSG_GET_VERSION);
    ASSERT_EQ(result(version), "1/0");
    EXPECT_EQ(version.header.msgLen, 308);
    const char serial[] = "SN-0042";
    char serialField[64] = {0};
    // Copies 8 bytes, the 7 characters and the terminating zero, into a zeroed field that is sent
    // at its full 64 bytes.
    memcpy(serialField, serial, sizeof(serial));
    EXPECT_EQ(result(ask(CGI_MSG_SET_SERIALNUMBER, serialField, sizeof(serialField))), "1/0");
    EXPECT_STREQ(record<CgiVersionInfo>(ask(CGI_MSG_GET_VERSION)).serialnumber, "SN-0042");
    EXPECT_EQ(xmlLeaf(readFile(PATH_VERSION_XML), "serialnumber"), "SN-0042");

    Answer fixed = ask(CGI_MSG_GET_FIXED_VALUE);
    // msgLen counts header and payload. One int32_t gives 152, the two invert switches 156 and the
    // five function switches 168, so each value adds 4 bytes to a header of 148.
    EXPECT_EQ(fixed.header.msgLen, 152);
    EXPECT_EQ(record<int32_t>(fixed), 3);

    // The numbers run against the names: 1 is stored as DISABLE and 0 as ENABLE. Two different
    // values also show that tilt and pan are not swapped.
    CgiInvertInfo invert = {1, 0};
    EXPECT_EQ(result(ask(CGI_MSG_SET_INVERT_TILT_PAN, &invert, sizeof(invert))), "1/0");
    EXPECT_EQ(xmlLeaf(readFile(kConfig), "invertTilt"), "DISABLE");
    EXPECT_EQ(xmlLeaf(readFile(kConfig), "invertPan"), "ENABLE");
    Answer inv = ask(CGI_MSG_GET_INVERT_TILT_PAN);
    EXPECT_EQ(inv.header.msgLen, 156);
    EXPECT_EQ(record<CgiInvertInfo>(inv).invertTilt, 1);
    EXPECT_EQ(record<CgiInvertInfo>(inv).invertPan, 0);

    // Alternating values reveal a switch that slipped into its neighbour's place.
    DisableFunc off = {1, 0, 1, 0, 1};
    EXPECT_EQ(result(ask(CGI_MSG_SET_DISABLE_FUNC, &off, sizeof(off))), "1/0");
    Answer sw = ask(CGI_MSG_GET_DISABLE_FUNC);
    EXPECT_EQ(sw.header.msgLen, 168);
    EXPECT_EQ(memcmp(sw.payload.data(), &off, sizeof(off)), 0);

    // SET_MAC: both copies or a failure.
    char mac[32] = "00:84:12:23:34:56";
    EXPECT_EQ(result(ask(CGI_MSG_SET_MAC, mac, sizeof(mac))), "1/0");
    EXPECT_EQ(xmlLeaf(readFile(kMac), "mac"), "00:84:12:23:34:56");
    EXPECT_EQ(xmlLeaf(readFile(kFactoryMac), "mac"), "00:84:12:23:34:56");
    // The factory copy can no longer be updated, so the next request must report a failure
    // although its address is valid.
    ASSERT_TRUE(writeFile(kFactoryMac, "broken"));
    strcpy(mac, "00:84:12:23:34:57");
    EXPECT_EQ(result(ask(CGI_MSG_SET_MAC, mac, sizeof(mac))), "0/0");
    strcpy(mac, "01:00:5e:00:00:01"); // multicast
    EXPECT_EQ(result(ask(CGI_MSG_SET_MAC, mac, sizeof(mac))), "0/0");
    // The file in use took the address ending in 57 although that request failed for the factory
    // copy; the multicast address after it was not written.
    EXPECT_EQ(xmlLeaf(readFile(kMac), "mac"), "00:84:12:23:34:57");
    EXPECT_EQ(reboots(), 0u);
}

// Follows accounts through adding, renaming and deleting. Passwords do not appear in the list, so
// a login proves which one is stored.
TEST_F(CgiSystem, UsersKeepTheirPasswordsAndTheLastAccount)
{
    std::vector<UserRecord> list = users();
    ASSERT_EQ(names(list), "1:admin");
    for (const UserRecord &u : list) {
        // Compares the whole field, not just up to the first zero, so no remains of a password or
        // its hash can follow the terminator.
        EXPECT_EQ(std::string(u.password, sizeof(u.password)), std::string(sizeof(u.password), '\0'));
    }
    // The payload is a plain array of 4-byte ids; 4 bytes ask for one account.
    EXPECT_EQ(result(ask(CGI_MSG_DEL_USERS, &list[0].id, 4)), "0/-233") << "one account left";

    UserRecord guest = user(0, "viewer", "look", "guest");
    // The record is sent with id 0 and the unit gives out the number, here 2. The same name again
    // answers -232, a name with a blank -235.
    EXPECT_EQ(result(ask(CGI_MSG_ADD_USER, &guest, sizeof(guest))), "1/0");
    EXPECT_EQ(result(ask(CGI_MSG_ADD_USER, &guest, sizeof(guest))), "0/-232");
    UserRecord bad = user(0, "with blank", "x", "guest");
    EXPECT_EQ(result(ask(CGI_MSG_ADD_USER, &bad, sizeof(bad))), "0/-235");
    list = users();
    ASSERT_EQ(names(list), "1:admin 2:viewer");
    EXPECT_TRUE(loginWorks("viewer", "look"));

    // A rename without a password keeps the stored one.
    UserRecord renamed = user(2, "watcher", "", "guest");
    EXPECT_EQ(result(ask(CGI_MSG_MODIFY_USERS, &renamed, sizeof(renamed))), "1/0");
    EXPECT_TRUE(loginWorks("watcher", "look"));
    EXPECT_FALSE(loginWorks("viewer", "look"));

    int32_t one = 1;
    // With a second account present, deleting account 1 answers success but leaves it in place.
    // The request for both ids likewise removes just account 2.
    EXPECT_EQ(result(ask(CGI_MSG_DEL_USERS, &one, sizeof(one))), "1/0");
    EXPECT_EQ(names(users()), "1:admin 2:watcher");
    int32_t both[] = {1, 2};
    EXPECT_EQ(result(ask(CGI_MSG_DEL_USERS, both, sizeof(both))), "1/0");
    EXPECT_EQ(names(users()), "1:admin");
    EXPECT_FALSE(loginWorks("watcher", "look"));
}

// The same kind of request gets its value from three situations in turn: a keypad that answers, a
// silent one with a stored value, and a silent one with an unreadable file.
TEST_F(CgiSystem, CalibrationValuesFromTheKeypadOrTheFile)
{
    KeypadSimClient keypad;
    ASSERT_EQ(keypad.attach(KEYPAD_SIM_SOCK), 0);
    ASSERT_EQ(keypad.command("set joyx 1234"), 0);
    // ask() blocks until the answer is there, so the difference is the full time of the request,
    // which must lie between 250 ms and 3 s.
    long long from = nowMs();
    Answer a = ask(CGI_MSG_GET_JOYSTICK_X);
    long long took = nowMs() - from;
    EXPECT_EQ(result(a), "1/0");
    EXPECT_EQ(a.header.msgLen, 154);
    EXPECT_STREQ(record<CgiJoystickValue>(a).value, "1234");
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 3000);
    // The value read from the keypad is stored as well, which is what a later request falls back
    // on.
    EXPECT_EQ(xmlLeaf(readFile(kConfig), "joystickX"), "1234");

    // A silent microcontroller: the value last stored.
    ASSERT_EQ(keypad.command("set answers off"), 0);
    // 321 is written straight into the file and was never set in the simulator, so the answer can
    // have come from the file alone.
    ASSERT_TRUE(replaceInFile(kConfig, "<rockerswitch>0</rockerswitch>", "<rockerswitch>321</rockerswitch>"));
    EXPECT_STREQ(record<CgiJoystickValue>(ask(CGI_MSG_GET_ROCKER_SWITCH)).value, "321");

    // An unreadable file is a failure, not a value.
    ASSERT_TRUE(writeFile(kConfig, "<content>"));
    Answer broken = ask(CGI_MSG_GET_JOYSTICK_Y);
    EXPECT_EQ(result(broken), "0/-237");
    EXPECT_EQ(broken.header.msgLen, CGI_MSG_HEADER_LEN);
}

// The factory reset must answer while no restart is logged yet, and then restart by itself.
TEST_F(CgiSystem, RestartsAnswerFirst)
{
    // Makes the settings differ from the factory copy, so that the equality at the end proves the
    // reset.
    ASSERT_TRUE(replaceInFile(kConfig, "<dns1>8.8.8.8</dns1>", "<dns1>9.9.9.9</dns1>"));
    long long from = nowMs();
    EXPECT_EQ(result(ask(CGI_MSG_FACTORY_RESET)), "1/0");
    EXPECT_EQ(reboots(), 0u) << "answered before the restart";
    ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 5000));
    // Measured from before the request: the restart must come at least 800 ms later, which leaves
    // the answer time to get out.
    EXPECT_GE(nowMs() - from, 800);
    EXPECT_EQ(readFile(kConfig), readFile(kFactoryConfig));
}

// Preparing an upload removes /tmp/cgi-temp but keeps files already uploaded. Clearing empties the
// upload folder and leaves the folder itself for the next upload.
TEST_F(CgiSystem, RebootAndUploadFolder)
{
    ASSERT_TRUE(run("mkdir -p /tmp/upload && touch /tmp/upload/keep /tmp/cgi-temp"));
    EXPECT_EQ(result(ask(CGI_MSG_PREPARE_UPLOAD)), "1/0");
    EXPECT_TRUE(fileExists("/tmp/upload/keep"));
    EXPECT_FALSE(fileExists("/tmp/cgi-temp"));
    EXPECT_EQ(result(ask(CGI_MSG_CLEAR_UPLOAD)), "1/0");
    EXPECT_FALSE(fileExists("/tmp/upload/keep"));
    EXPECT_TRUE(fileExists("/tmp/upload"));
    EXPECT_EQ(result(ask(CGI_MSG_REBOOT)), "1/0");
    ASSERT_TRUE(waitForText(STANDIN_LOG, "reboot\n", 5000));
}
