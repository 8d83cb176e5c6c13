// Serial cameras on the CCTV table; see DatabaseCCTVPelco.h.
#include "store/DatabaseCCTVPelco.h"

#include <cstring>

#include "common/Log.h"
#include "store/CctvTable.h"
#include "store/DeviceColumnText.h"

namespace {
// Keeps the serial cameras in the shared CCTV table, with the inherited run helpers doing the
// database work on the SQL and functions supplied here. addDevice sends records through checkData
// and bindRow, while reads return through selectDeviceCb, readColumn and checkData again. The
// filter uses IN rather than two conditions joined by OR, because statements append AND conditions
// to it and AND binds tighter than OR. Lookup by ID and deletion do not use the filter.
#define PELCO_ROWS " FROM CCTV_DEVICES WHERE DEVICE_TYPE IN ('pelcod', 'pelcop')"

// ?1 ADDRESS (also the CHANNEL), ?2 BAUDRATE, ?3 DEVICE_TYPE; the key is the address.
const char kInsertSql[] = "INSERT OR REPLACE INTO CCTV_DEVICES (" CCTV_COLUMNS ") VALUES ("
                          "(SELECT ID" PELCO_ROWS " AND ADDRESS = ?1 ORDER BY ID LIMIT 1), "
                          "NULL, NULL, NULL, NULL, ?1, ?1, ?2, NULL, ?3)";
const char kSelectAllSql[] = "SELECT " CCTV_COLUMNS PELCO_ROWS " ORDER BY ID";
const char kSelectByAddressSql[] = "SELECT " CCTV_COLUMNS PELCO_ROWS " AND ADDRESS = ?1 ORDER BY ID";

// Three binds are enough because ?1 serves the ID subquery, CHANNEL and ADDRESS together. The
// record's own channel field is not read: address 12 is stored as channel 12.
int bindRow(sqlite3_stmt *stmt, const void *arg)
{
    const DeviceInfo *d = static_cast<const DeviceInfo *>(arg);
    int rc = sqlite3_bind_int(stmt, 1, d->address);
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_int(stmt, 2, d->baudrate);
    }
    if (rc == SQLITE_OK) {
        // Any code other than PROTOCOL_PELCOD is written as "pelcop", and checkData does not test
        // the protocol beforehand.
        rc = bindBoundedText(stmt, 3, d->analogProtocol == PROTOCOL_PELCOD ? "pelcod" : "pelcop", -1);
    }
    return rc;
}
// A true answer marks the column as handled; columns not named here go to the shared CCTV reader.
bool readColumn(DeviceInfo *d, int column, const char *v)
{
    switch (column) {
    case CCTV_COL_DOMAIN_TYPE: return true; // serial cameras have no host
    case CCTV_COL_DEVICE_TYPE:
        // The two Pelco branches set analogProtocol and leave networkProtocol as it was. Another
        // type, reachable through a lookup by ID, clears both.
        if (strcmp(v, "pelcop") == 0) {
            d->analogProtocol = PROTOCOL_PELCOP;
        } else if (strcmp(v, "pelcod") == 0) {
            d->analogProtocol = PROTOCOL_PELCOD;
        } else {
            d->networkProtocol = 0;
            d->analogProtocol = 0;
        }
        return true;
    default: return readCctvCommonColumn(d, column, v);
    }
}
} // namespace

DatabaseCCTVPelco::DatabaseCCTVPelco(const char *path) : Database(path) {}

DatabaseCCTVPelco::~DatabaseCCTVPelco() {}

// Runs on records to be stored and on rows read back. A null record fails without a log line.
int DatabaseCCTVPelco::checkData(const DeviceInfo *d)
{
    if (d == nullptr) {
        return -1;
    }
    if (!isValidBaudrate(d->baudrate)) {
        LOG_ERR("baudrate %d illegal", d->baudrate);
        return -1;
    }
    // The address must fit one byte: 0 and 255 pass, -1 and 256 fail.
    if (d->address < 0 || d->address > 255) {
        LOG_ERR("address %d illegal", d->address);
        return -1;
    }
    return 0;
}

// The column names are ignored, since CCTV_COLUMNS fixes the position of each value.
int DatabaseCCTVPelco::selectDeviceCb(void *user, int argc, char **argv, char **)
{
    return readRow(user, argc, argv, readColumn, checkData);
}

int DatabaseCCTVPelco::addDevice(DeviceInfo *devList, unsigned listSize)
{
    return runTransaction("addDevice", devList, listSize, checkData, kInsertSql, bindRow, "insert or replace");
}

int DatabaseCCTVPelco::getDeviceByID(DeviceInfo *out, int id)
{
    return runLookup("getDeviceByID", out, CCTV_SELECT_BY_ID_SQL, sqlArgsOf(id), selectDeviceCb);
}

int DatabaseCCTVPelco::getDevice(DeviceInfo **out, int *count)
{
    return runGetAll("getDevice", out, count, kSelectAllSql, selectDeviceCb);
}

// Since the address is also written as CHANNEL, this finds a camera by its camera number too.
int DatabaseCCTVPelco::getDeviceByAddress(DeviceInfo *out, int address)
{
    return runLookup("getDeviceByAddress", out, kSelectByAddressSql, sqlArgsOf(address), selectDeviceCb);
}

int DatabaseCCTVPelco::deleteDevice(DeviceInfo *devList, unsigned listSize)
{
    return runDelete("deleteDevice", devList, listSize, CCTV_DELETE_SQL);
}
