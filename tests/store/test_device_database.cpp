// The video-conference device store on real SQLite files: the operation frame (mutex, open,
// transaction), the row mapping both ways, the record check and hostile texts.
#include <cstring>
#include <gtest/gtest.h>

#include "store/DatabaseVideoConf.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// Each test gets a fresh database file built from the factory SQL and a store that is already
// initialised. The tests drive the store through db and look at the same file through path with
// plain SQL, so a result is also checked without the store's own reading code.
class VideoConfDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("devices.db");
        // A failed assertion in SetUp skips the test body, but TearDown still runs. db is then
        // still null, and deleting a null pointer does nothing.
        ASSERT_TRUE(makeDatabase(path, readFile(std::string(PTZ_FACTORY_DIR) + "/devices.sql")));
        // path is not changed after this and outlives db, which TearDown deletes first, so the
        // pointer handed over stays valid for the life of the store.
        db = new DatabaseVideoConf(path.c_str());
        ASSERT_EQ(db->init(), 0);
    }
    void TearDown() override { delete db; }

    // A record every check accepts, for a camera number.
    static DeviceInfo camera(int channel)
    {
        DeviceInfo d = makeNewDeviceInfo();
        d.channel = channel;
        // The speed follows the channel (channel 1 gives 11, channel 3 gives 13), so records of
        // different cameras differ in more than their number.
        d.panSpeed = 10 + channel;
        d.tiltSpeed = 5;
        d.zoomSpeed = 3;
        d.customNum = 2;
        return d;
    }
    // addDevice takes its size in bytes, so passing sizeof of the copy makes this a list of
    // exactly one record. The result is handed on: 0 when stored, -1 when refused.
    int add(DeviceInfo d) { return db->addDevice(&d, sizeof(d)); }
    // querySql gives text, which is why the tests compare the count with "1" and not with 1.
    std::string count() { return querySql(path, "SELECT COUNT(*) FROM VIDEO_CONFERENCE_DEVICES"); }

    TempDir dir;
    std::string path;
    DatabaseVideoConf *db = nullptr;
};

// Compares field by field, because bytes behind a text's terminator may differ between equal
// records. The id is left out: the table decides it, so the stored record need not carry the id of
// the one passed in. EXPECT is used throughout, so one run lists each field that differs, with the
// label in front.
void expectSameRecord(const DeviceInfo &a, const DeviceInfo &b, const char *label)
{
    SCOPED_TRACE(label);
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.domainType, b.domainType);
    EXPECT_EQ(a.ctrlPort, b.ctrlPort);
    EXPECT_EQ(a.rtspPort, b.rtspPort);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.baudrate, b.baudrate);
    EXPECT_EQ(a.networkProtocol, b.networkProtocol);
    EXPECT_EQ(a.analogProtocol, b.analogProtocol);
    EXPECT_STREQ(a.ip, b.ip);
    EXPECT_STREQ(a.ctrlUsername, b.ctrlUsername);
    EXPECT_STREQ(a.ctrlPassword, b.ctrlPassword);
    EXPECT_STREQ(a.rtspUsername, b.rtspUsername);
    EXPECT_STREQ(a.rtspPassword, b.rtspPassword);
    EXPECT_STREQ(a.rtspUrl, b.rtspUrl);
    EXPECT_EQ(a.panSpeed, b.panSpeed);
    EXPECT_EQ(a.tiltSpeed, b.tiltSpeed);
    EXPECT_EQ(a.zoomSpeed, b.zoomSpeed);
    EXPECT_EQ(a.customNum, b.customNum);
    EXPECT_EQ(a.editDevType, b.editDevType);
}
} // namespace

TEST_F(VideoConfDb, RecordsRoundTripEveryField)
{
    // Each shape changes a fresh record from camera(), so a case names just the fields it is
    // about. The lambdas capture nothing, which is what lets them convert to plain function
    // pointers.
    struct {
        const char *label;
        void (*shape)(DeviceInfo *);
    } const cases[] = {
        {"defaults", [](DeviceInfo *) {}},
        {"every network protocol text",
         [](DeviceInfo *d) {
             d->networkProtocol = PROTOCOL_VISCA_WEBSOCKET;
             d->analogProtocol = PROTOCOL_PELCOD;
             // Address 0 is accepted here because the serial protocol is Pelco-D. With serial
             // VISCA the same address is refused, as CheckDataTable shows, so the two lines belong
             // together.
             d->address = 0;
         }},
        {"sony over udp, pelco-p",
         [](DeviceInfo *d) {
             d->networkProtocol = PROTOCOL_SONY_VISCA_UDP;
             d->analogProtocol = PROTOCOL_PELCOP;
             // The highest address Pelco-P accepts; 256 is refused.
             d->address = 255;
             d->baudrate = 115200;
         }},
        {"onvif with rtsp",
         [](DeviceInfo *d) {
             d->networkProtocol = PROTOCOL_ONVIF;
             // The two ports take the two ends of the accepted range, 0 and 65535. The values one
             // step outside, -1 and 65536, are refused in CheckDataTable.
             d->ctrlPort = 65535;
             d->rtspPort = 0;
             strcpy(d->rtspUsername, "viewer");
             strcpy(d->rtspPassword, "pw");
             strcpy(d->rtspUrl, "rtsp://10.0.0.9:554/stream1?x=1&y=2");
             d->editDevType = EDIT_DEV_TYPE_ANALOG;
         }},
        // A host name is kept in IP, so the camera can be resolved and edited again.
        {"host name",
         [](DeviceInfo *d) {
             d->domainType = DOMAIN_TYPE_DOMAIN_NAME;
             strcpy(d->ip, "cam-7.studio.example");
             d->networkProtocol = PROTOCOL_VISCA_TCP;
         }},
        {"63-character ip", [](DeviceInfo *d) { memset(d->ip, 'h', 63); d->ip[63] = '\0'; d->domainType = 1; }},
    };
    // The channel goes up with each case because it is the key: a repeated number would overwrite
    // the previous case's row. The six cases use channels 1 to 6, and the list read afterwards
    // must hold six rows.
    int channel = 1;
    for (const auto &c : cases) {
        DeviceInfo d = camera(channel);
        c.shape(&d);
        ASSERT_EQ(add(d), 0) << c.label;
        DeviceInfo r = makeNewDeviceInfo();
        // The result of a lookup is the number of rows found, so 1 means exactly one row and not a
        // general success code.
        ASSERT_EQ(db->getDeviceByChannel(&r, channel), 1) << c.label;
        expectSameRecord(r, d, c.label);
        EXPECT_GT(r.id, 0);
        // The second lookup uses the id the first one returned, which ties both ways of finding a
        // row to the same record.
        DeviceInfo byId;
        ASSERT_EQ(db->getDeviceByID(&byId, r.id), 1);
        EXPECT_EQ(byId.channel, channel);
        channel++;
    }
    DeviceInfo *all = nullptr;
    // Starts at -1 so that the check below fails if getDevice returns the number but does not
    // write it to n.
    int n = -1;
    ASSERT_EQ(db->getDevice(&all, &n), channel - 1);
    EXPECT_EQ(n, channel - 1);
    // The list holds the rows in the reverse of the query's order (by ID).
    EXPECT_EQ(all[0].channel, channel - 1);
    EXPECT_EQ(all[n - 1].channel, 1);
    // The list is allocated by getDevice and belongs to the caller, who releases it with free and
    // not with delete.
    free(all);
}

TEST_F(VideoConfDb, TheCameraNumberIsTheKey)
{
    DeviceInfo d = camera(3);
    d.id = 40;
    ASSERT_EQ(add(d), 0);
    DeviceInfo first;
    ASSERT_EQ(db->getDeviceByChannel(&first, 3), 1);
    // The second record has the same channel but another id. An insert would raise the count to 2,
    // and an update by id 99 would miss the existing row, so the new IP with a count of 1 shows
    // that the row was found by its channel.
    d.id = 99;
    strcpy(d.ip, "10.0.0.3");
    ASSERT_EQ(add(d), 0);
    DeviceInfo second;
    ASSERT_EQ(db->getDeviceByChannel(&second, 3), 1);
    EXPECT_EQ(second.id, first.id) << "the row of channel 3 keeps its ID, whatever id the record carries";
    EXPECT_STREQ(second.ip, "10.0.0.3");
    EXPECT_EQ(count(), "1");
}

TEST_F(VideoConfDb, ListSizeAndCheckRulesOfAdd)
{
    DeviceInfo two[2] = {camera(1), camera(2)};
    // One byte less than a record holds no whole record, and that is an error, not an empty list
    // that succeeds.
    EXPECT_EQ(db->addDevice(two, sizeof(DeviceInfo) - 1), -1);
    EXPECT_EQ(db->addDevice(nullptr, sizeof(DeviceInfo)), -1);
    EXPECT_EQ(count(), "0");
    // The number of records is the size divided by the record size, rounded down. Here that is 1,
    // so camera 2 is not stored although it is in the array.
    EXPECT_EQ(db->addDevice(two, sizeof(DeviceInfo) + 24), 0) << "bytes beyond the last whole record are ignored";
    EXPECT_EQ(count(), "1");

    DeviceInfo bad = camera(5);
    bad.channel = 257;
    EXPECT_EQ(add(bad), -1) << "one record that fails its check fails the call";
    EXPECT_EQ(count(), "1");

    // The bad record comes first, to show that the loop goes on after it. The result is 0 although
    // one of the two was not stored, so 0 does not tell a caller that the whole list was taken.
    // The table then holds channels 1 and 6.
    DeviceInfo mixed[2] = {bad, camera(6)};
    EXPECT_EQ(db->addDevice(mixed, sizeof(mixed)), 0) << "a bad record among several is skipped";
    DeviceInfo r;
    EXPECT_EQ(db->getDeviceByChannel(&r, 6), 1);
    EXPECT_EQ(count(), "2");
}

TEST_F(VideoConfDb, CheckDataTable)
{
    // Each case starts from a valid record, so the result belongs to the field it changes. The
    // address range depends on the serial protocol: 1 to 7 for VISCA (0 and 8 are refused), 0 to
    // 255 for Pelco.
    struct {
        const char *label;
        void (*spoil)(DeviceInfo *);
        // The baud rate is matched against a set of values and not a range: 57600 is refused,
        // although it lies between 1200, accepted here, and 115200, accepted in the round trip
        // test.
        int expected;
    } const cases[] = {
        {"defaults", [](DeviceInfo *) {}, 0},
        {"channel 0", [](DeviceInfo *d) { d->channel = 0; }, -1},
        {"channel 256", [](DeviceInfo *d) { d->channel = 256; }, 0},
        {"channel 257 before a bad port", [](DeviceInfo *d) { d->channel = 257; d->ctrlPort = -1; }, -1},
        {"ctrlPort 65536", [](DeviceInfo *d) { d->ctrlPort = 65536; }, -1},
        {"rtspPort -1", [](DeviceInfo *d) { d->rtspPort = -1; }, -1},
        {"baudrate 57600", [](DeviceInfo *d) { d->baudrate = 57600; }, -1},
        {"baudrate 1200", [](DeviceInfo *d) { d->baudrate = 1200; }, 0},
        {"networkProtocol 5", [](DeviceInfo *d) { d->networkProtocol = PROTOCOL_VISCA; }, -1},
        {"networkProtocol 0", [](DeviceInfo *d) { d->networkProtocol = 0; }, -1},
        {"analogProtocol 2", [](DeviceInfo *d) { d->analogProtocol = PROTOCOL_VISCA_UDP; }, -1},
        {"serial visca address 0", [](DeviceInfo *d) { d->analogProtocol = PROTOCOL_VISCA; d->address = 0; }, -1},
        {"serial visca address 8", [](DeviceInfo *d) { d->analogProtocol = PROTOCOL_VISCA; d->address = 8; }, -1},
        {"serial visca address 7", [](DeviceInfo *d) { d->analogProtocol = PROTOCOL_VISCA; d->address = 7; }, 0},
        {"pelco-d address 0", [](DeviceInfo *d) { d->analogProtocol = PROTOCOL_PELCOD; d->address = 0; }, 0},
        {"pelco-p address 256", [](DeviceInfo *d) { d->analogProtocol = PROTOCOL_PELCOP; d->address = 256; }, -1},
    };
    for (const auto &c : cases) {
        DeviceInfo d = camera(1);
        c.spoil(&d);
        EXPECT_EQ(DatabaseVideoConf::checkData(&d), c.expected) << c.label;
    }
    EXPECT_EQ(DatabaseVideoConf::checkData(nullptr), -1);
}

TEST_F(VideoConfDb, LookupsThatFindNothingOrSeveral)
{
    DeviceInfo untouched = camera(9);
    // A copy made before the lookup, so the comparison shows that a lookup without a hit leaves
    // the caller's record as it was.
    DeviceInfo out = untouched;
    // Nothing found is 0 and a failure is -1. A caller has to keep the two apart, since only 0
    // says that the camera does not exist.
    EXPECT_EQ(db->getDeviceByChannel(&out, 4), 0);
    EXPECT_EQ(memcmp(&out, &untouched, sizeof(out)), 0);
    EXPECT_EQ(db->getDeviceByChannel(nullptr, 4), -1);

    DeviceInfo *all = nullptr;
    // Starts at 5 so that an empty table has to write the 0.
    int n = 5;
    EXPECT_EQ(db->getDevice(&all, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(all, nullptr) << "nothing is allocated for an empty table";

    // Two rows of one camera number (an older file may hold them): the one read last comes back.
    ASSERT_EQ(add(camera(4)), 0);
    // The second row has to go in by SQL, because addDevice would update the existing row of
    // channel 4 instead of adding one.
    ASSERT_TRUE(execSql(path, "INSERT INTO VIDEO_CONFERENCE_DEVICES (ID, IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                              "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) VALUES "
                              "(50, '10.4.4.4', 80, '554', 1, 9600, 'visca tcp', 'visca', 4, 'ip')"));
    // The result counts both rows while the record has room for one, so the later row overwrites
    // the earlier. Code that accepts only 1 as found would miss this camera.
    EXPECT_EQ(db->getDeviceByChannel(&out, 4), 2);
    EXPECT_EQ(out.id, 50);
    EXPECT_STREQ(out.ip, "10.4.4.4");

    // The row just read has this very IP and port, so the -1 comes from the lookup itself and not
    // from missing data.
    EXPECT_EQ(db->getDeviceByIP(&out, "10.4.4.4"), -1) << "not a lookup of this table";
    EXPECT_EQ(db->getDeviceByIPAndPort(&out, "10.4.4.4", 80), -1);
    EXPECT_EQ(db->getDeviceByAddress(&out, 1), -1);
}

TEST_F(VideoConfDb, StoredTextsThatNameNoProtocolFailTheQuery)
{
    ASSERT_EQ(add(camera(1)), 0);
    ASSERT_EQ(add(camera(2)), 0);
    struct {
        const char *label;
        const char *sql;
    } const cases[] = {
        {"network text 'visca'", "UPDATE VIDEO_CONFERENCE_DEVICES SET NETWORK_DEVICE_TYPE = 'visca' WHERE CHANNEL = 2"},
        {"analog text 'VISCA'", "UPDATE VIDEO_CONFERENCE_DEVICES SET ANALOG_DEVICE_TYPE = 'VISCA' WHERE CHANNEL = 2"},
    };
    // Both columns are set back in each row before a case spoils one. Otherwise the 'visca' left
    // in the network column by the first case would make the second one fail for the wrong reason.
    for (const auto &c : cases) {
        ASSERT_TRUE(execSql(path, "UPDATE VIDEO_CONFERENCE_DEVICES SET NETWORK_DEVICE_TYPE = 'visca udp', "
                                  "ANALOG_DEVICE_TYPE = 'visca'"));
        ASSERT_TRUE(execSql(path, c.sql));
        DeviceInfo *all = nullptr;
        int n = 0;
        EXPECT_EQ(db->getDevice(&all, &n), -1) << c.label << ": one bad row fails the whole list";
        DeviceInfo out;
        EXPECT_EQ(db->getDeviceByChannel(&out, 2), -1) << c.label;
        // The lookup by channel reads just the rows of that channel, so the bad row of channel 2
        // does not disturb channel 1.
        EXPECT_EQ(db->getDeviceByChannel(&out, 1), 1) << c.label;
    }
    // Unknown domain and edit texts read as 2 and netType; NULL numbers as 0.
    ASSERT_TRUE(execSql(path, "UPDATE VIDEO_CONFERENCE_DEVICES SET ANALOG_DEVICE_TYPE = 'visca', "
                              "DOMAIN_TYPE = 'fqdn', EDIT_DEV_TYPE = 'other', PAN_SPEED = NULL WHERE CHANNEL = 2"));
    // The update above also puts the analog text back, which the last case left as 'VISCA'.
    // Without that this lookup would return -1 before the lenient columns could be checked.
    DeviceInfo out;
    ASSERT_EQ(db->getDeviceByChannel(&out, 2), 1);
    EXPECT_EQ(out.domainType, 2);
    EXPECT_EQ(out.editDevType, EDIT_DEV_TYPE_NET);
    EXPECT_EQ(out.panSpeed, 0);
}

TEST_F(VideoConfDb, DeleteByIdInOneTransaction)
{
    ASSERT_EQ(add(camera(1)), 0);
    ASSERT_EQ(add(camera(2)), 0);
    DeviceInfo del[2];
    ASSERT_EQ(db->getDeviceByChannel(&del[0], 1), 1);
    // Carries the channel of an existing camera but an id that matches nothing. Camera 2 must
    // survive, which shows that rows are deleted by id and that the channel is ignored.
    del[1] = camera(2);
    del[1].id = 777; // matches no row: no error
    EXPECT_EQ(db->deleteDevice(del, sizeof(del)), 0);
    DeviceInfo out;
    EXPECT_EQ(db->getDeviceByChannel(&out, 1), 0);
    EXPECT_EQ(db->getDeviceByChannel(&out, 2), 1);
    EXPECT_EQ(db->deleteDevice(del, 10), -1);
    EXPECT_EQ(db->deleteDevice(nullptr, sizeof(del)), -1);
}

TEST_F(VideoConfDb, AFailedStatementRollsBackAndFails)
{
    // RAISE(ABORT) undoes the failing statement alone and leaves the transaction open with its
    // earlier changes. The first record therefore disappears only if the store rolls back itself.
    ASSERT_TRUE(execSql(path, "CREATE TRIGGER refuse BEFORE INSERT ON VIDEO_CONFERENCE_DEVICES "
                              "WHEN NEW.CHANNEL = 99 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The refused record stands in the middle, so there is one insert to take back and one that
    // must not be made. Unlike a record that fails its check, which is skipped, a failed statement
    // ends the whole call.
    DeviceInfo list[3] = {camera(1), camera(99), camera(3)};
    EXPECT_EQ(db->addDevice(list, sizeof(list)), -1) << "the caller learns that nothing was stored";
    EXPECT_EQ(count(), "0") << "the first record is rolled back with the failed one";

    // The trigger lets channel 1 through, so this add also shows that the store can still write
    // after the rollback.
    ASSERT_EQ(add(camera(1)), 0);
    ASSERT_TRUE(execSql(path, "CREATE TRIGGER keep BEFORE DELETE ON VIDEO_CONFERENCE_DEVICES "
                              "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    DeviceInfo row;
    ASSERT_EQ(db->getDeviceByChannel(&row, 1), 1);
    EXPECT_EQ(db->deleteDevice(&row, sizeof(row)), -1);
    EXPECT_EQ(count(), "1");
}

TEST_F(VideoConfDb, HostileTextsAreStoredVerbatimAndTheTableSurvives)
{
    const char *const texts[] = {
        "'; DROP TABLE VIDEO_CONFERENCE_DEVICES; --",
        "a\"b'c",
        "%s%n%x",
        "Robert'); DELETE FROM CCTV_DEVICES;",
    };
    // Channels 10 to 13, one row per text, which gives the count of 4 below.
    int channel = 10;
    for (const char *t : texts) {
        DeviceInfo d = camera(channel);
        d.domainType = DOMAIN_TYPE_DOMAIN_NAME;
        // Copies at most the width less one, which keeps the last byte for the terminator.
        strncpy(d.ip, t, sizeof(d.ip) - 1);
        strncpy(d.ctrlUsername, t, sizeof(d.ctrlUsername) - 1);
        strncpy(d.ctrlPassword, t, sizeof(d.ctrlPassword) - 1);
        strncpy(d.rtspUrl, t, sizeof(d.rtspUrl) - 1);
        ASSERT_EQ(add(d), 0) << t;
        DeviceInfo r;
        ASSERT_EQ(db->getDeviceByChannel(&r, channel), 1) << t;
        // The comparison is with d and not with t, because a long text is already cut in the
        // record: the first one has 42 characters, and the 32-byte user name takes 31 of them.
        expectSameRecord(r, d, t);
        channel++;
    }
    EXPECT_EQ(count(), "4");
    EXPECT_EQ(querySql(path, "SELECT COUNT(*) FROM CCTV_DEVICES"), "0");
}

TEST_F(VideoConfDb, UnterminatedTextsAreCutAtTheirWidth)
{
    DeviceInfo d = camera(1);
    // The store must stop at the width of the field when it writes: 32 characters reach the table,
    // not the field plus whatever follows it in the record.
    memset(d.ctrlUsername, 'u', sizeof(d.ctrlUsername)); // no terminator inside the field
    memset(d.rtspUrl, 'r', sizeof(d.rtspUrl));
    ASSERT_EQ(add(d), 0);
    EXPECT_EQ(querySql(path, "SELECT LENGTH(CTRL_USERNAME) FROM VIDEO_CONFERENCE_DEVICES"), "32");
    DeviceInfo r;
    ASSERT_EQ(db->getDeviceByChannel(&r, 1), 1);
    // The column holds 32 characters, but the field read into has 32 bytes and needs one for the
    // terminator, so one character is lost on the way back. The URL does the same with 128 and
    // 127.
    EXPECT_EQ(strlen(r.ctrlUsername), 31u);
    EXPECT_EQ(strlen(r.rtspUrl), 127u);
    EXPECT_STREQ(r.ctrlPassword, d.ctrlPassword) << "the next field is its own";
}

// Does not use the fixture, whose store is already initialised, because the state before init is
// part of what is checked.
TEST(VideoConfDbFrame, UninitialisedOrMissingFile)
{
    TempDir dir;
    std::string path = dir.file("devices.db");
    ASSERT_TRUE(makeDatabase(path, readFile(std::string(PTZ_FACTORY_DIR) + "/devices.sql")));
    DatabaseVideoConf fresh(path.c_str());
    DeviceInfo out;
    DeviceInfo *all = nullptr;
    int n = 0;
    EXPECT_EQ(fresh.getDeviceByChannel(&out, 1), -1) << "every query before init fails";
    EXPECT_EQ(fresh.getDevice(&all, &n), -1);
    ASSERT_EQ(fresh.init(), 0);
    // The same call that gave -1 before init now gives 0, no such camera. After deinit it gives -1
    // again, so queries work only between the two calls.
    EXPECT_EQ(fresh.getDeviceByChannel(&out, 1), 0);
    EXPECT_EQ(fresh.deinit(), 0);
    EXPECT_EQ(fresh.getDeviceByChannel(&out, 1), -1);

    // A missing file is an error, and it is not created empty.
    std::string absent = dir.file("absent.db");
    DatabaseVideoConf missing(absent.c_str());
    // init succeeds without the file. The error first shows in the queries, so a caller cannot use
    // init to learn whether the database is there.
    ASSERT_EQ(missing.init(), 0);
    EXPECT_EQ(missing.getDeviceByChannel(&out, 1), -1);
    DeviceInfo d = makeNewDeviceInfo();
    EXPECT_EQ(missing.addDevice(&d, sizeof(d)), -1);
    EXPECT_FALSE(fileExists(absent));

    // A file without the table fails the queries ("no such table").
    std::string empty = dir.file("empty.db");
    ASSERT_TRUE(makeDatabase(empty, "CREATE TABLE OTHER (X INTEGER);"));
    DatabaseVideoConf noTable(empty.c_str());
    // init does not look for the table either; that too comes out with the first query.
    ASSERT_EQ(noTable.init(), 0);
    EXPECT_EQ(noTable.getDeviceByChannel(&out, 1), -1);
    EXPECT_EQ(noTable.addDevice(&d, sizeof(d)), -1);
}

// A file with two rows for one camera number (IDs 7 and 50, as an older or imported file can hold):
// a read, change and store by channel lands in the row the lookup read, and the other row stays as
// it was.
TEST_F(VideoConfDb, ByChannelWritesLandInTheRowTheLookupReads)
{
    ASSERT_TRUE(execSql(path, "INSERT INTO VIDEO_CONFERENCE_DEVICES (ID, IP, CTRL_PORT, RTSP_PORT, ADDRESS, "
                              "BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE, PAN_SPEED) "
                              "VALUES (7, '10.0.0.7', 80, '554', 1, 9600, 'visca tcp', 'visca', 4, 'ip', 11), "
                              "(50, '10.0.0.50', 80, '554', 1, 9600, 'visca tcp', 'visca', 4, 'ip', 12)"));
    DeviceInfo row;
    ASSERT_EQ(db->getDeviceByChannel(&row, 4), 2);
    ASSERT_EQ(row.id, 50);
    // Two rounds, so that the second starts from what the first stored. Row 50 goes from 12 to 13
    // to 14; had a write gone to row 7, the lookup would still show the old speed.
    for (int speed : {13, 14}) {
        row.panSpeed = speed;
        ASSERT_EQ(db->addDevice(&row, sizeof(row)), 0);
        DeviceInfo again;
        ASSERT_EQ(db->getDeviceByChannel(&again, 4), 2);
        EXPECT_EQ(again.id, 50);
        EXPECT_EQ(again.panSpeed, speed) << "the step is read back where it was written";
        row = again;
    }
    // An update by channel alone would have changed this row as well, since both rows carry
    // channel 4.
    EXPECT_EQ(querySql(path, "SELECT PAN_SPEED || ' ' || IP FROM VIDEO_CONFERENCE_DEVICES WHERE ID = 7"),
              "11 10.0.0.7");
    EXPECT_EQ(count(), "2");
}
