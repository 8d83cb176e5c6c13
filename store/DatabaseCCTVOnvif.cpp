// Network cameras on the CCTV table; see DatabaseCCTVOnvif.h.
#include "store/DatabaseCCTVOnvif.h"

#include <arpa/inet.h>
#include <cstring>

#include "common/Log.h"
#include "common/Utils.h"
#include "store/CctvTable.h"
#include "store/DeviceColumnText.h"

namespace {
// Keeps the network cameras in the CCTV table that they share with other device types, by giving
// the inherited run helpers this table's SQL, binder and converter. A store goes from addDevice
// through checkData and bindRow into kInsertSql; a read brings each row to selectDeviceCb, which
// converts it with readColumn and tests it with checkData. The row filter below ends inside its
// WHERE clause, so a statement can add further conditions with AND. Lookup by ID and deletion use
// the shared CCTV statements instead of this filter.
#define ONVIF_ROWS " FROM CCTV_DEVICES WHERE DEVICE_TYPE = 'onvif'"

// ?1 IP, ?2 CTRL_PORT, ?3 CTRL_USERNAME, ?4 CTRL_PASSWORD, ?5 CHANNEL, ?6 DOMAIN_TYPE; the key is the IP.
const char kInsertSql[] = "INSERT OR REPLACE INTO CCTV_DEVICES (" CCTV_COLUMNS ") VALUES ("
                          "(SELECT ID" ONVIF_ROWS " AND IP = ?1 ORDER BY ID LIMIT 1), "
                          "?1, ?2, ?3, ?4, ?5, NULL, NULL, ?6, 'onvif')";
const char kSelectAllSql[] = "SELECT " CCTV_COLUMNS ONVIF_ROWS " ORDER BY ID";
const char kSelectByIpSql[] = "SELECT " CCTV_COLUMNS ONVIF_ROWS " AND IP = ?1 ORDER BY ID";
// The port only narrows the search and is not part of the key. After a camera stored with port 80
// is stored again under the same IP with port 8080, a search for port 80 no longer finds it.
const char kSelectByIpAndPortSql[] = "SELECT " CCTV_COLUMNS ONVIF_ROWS " AND IP = ?1 AND CTRL_PORT = ?2 ORDER BY ID";
// CHANNEL is not the key either, so several cameras may carry the same number and this can yield
// more than one row.
const char kSelectByChannelSql[] = "SELECT " CCTV_COLUMNS ONVIF_ROWS " AND CHANNEL = ?1 ORDER BY ID";

// The indexes are the ?1 to ?6 of kInsertSql, not CCTV_COL positions. Each bind runs only if the
// one before succeeded, so the first failing code is returned.
int bindRow(sqlite3_stmt *stmt, const void *arg)
{
    const DeviceInfo *d = static_cast<const DeviceInfo *>(arg);
    int rc = bindBoundedText(stmt, 1, d->ip, sizeof(d->ip));
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_int(stmt, 2, d->ctrlPort);
    }
    if (rc == SQLITE_OK) {
        rc = bindBoundedText(stmt, 3, d->ctrlUsername, sizeof(d->ctrlUsername));
    }
    if (rc == SQLITE_OK) {
        rc = bindBoundedText(stmt, 4, d->ctrlPassword, sizeof(d->ctrlPassword));
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_int(stmt, 5, d->channel);
    }
    if (rc == SQLITE_OK) {
        rc = bindBoundedText(stmt, 6, domainTypeText(d->domainType), -1);
    }
    return rc;
}
// Decodes the two columns whose meaning depends on the device type and leaves the rest to the
// reader shared by the CCTV stores.
bool readColumn(DeviceInfo *d, int column, const char *v)
{
    switch (column) {
    case CCTV_COL_DOMAIN_TYPE: d->domainType = domainTypeOf(v); return true;
    case CCTV_COL_DEVICE_TYPE:
        // A lookup by ID can reach a row of another type; a "pelcod" row, for example, gets
        // protocol 0 here.
        d->networkProtocol = strcmp(v, "onvif") == 0 ? PROTOCOL_ONVIF : 0;
        d->analogProtocol = 0;
        return true;
    default: return readCctvCommonColumn(d, column, v);
    }
}
} // namespace

DatabaseCCTVOnvif::DatabaseCCTVOnvif(const char *path) : Database(path) {}

DatabaseCCTVOnvif::~DatabaseCCTVOnvif() {}

// Passed both to the store and to the row callback, so a changed rule also applies to rows already
// in the table.
int DatabaseCCTVOnvif::checkData(const DeviceInfo *d)
{
    if (d == nullptr) {
        return -1;
    }
    // inet_pton and the log's %s read up to a terminator, which the record's field may lack, so
    // both work on a bounded copy.
    char ip[sizeof(d->ip)];
    copyString(ip, d->ip, sizeof(ip));
    struct in_addr addr;
    // Only a numeric IPv4 address gives 1; a host name is refused whatever domainType says.
    if (inet_pton(AF_INET, ip, &addr) != 1) {
        LOG_ERR("ip %s illegal", ip);
        return -1;
    }
    if (!isValidPort(d->ctrlPort)) {
        LOG_ERR("port %d illegal", d->ctrlPort);
        return -1;
    }
    return 0;
}

int DatabaseCCTVOnvif::selectDeviceCb(void *user, int argc, char **argv, char **)
{
    return readRow(user, argc, argv, readColumn, checkData);
}

int DatabaseCCTVOnvif::addDevice(DeviceInfo *devList, unsigned listSize)
{
    return runTransaction("addDevice", devList, listSize, checkData, kInsertSql, bindRow, "insert or replace");
}

int DatabaseCCTVOnvif::getDeviceByID(DeviceInfo *out, int id)
{
    return runLookup("getDeviceByID", out, CCTV_SELECT_BY_ID_SQL, sqlArgsOf(id), selectDeviceCb);
}

int DatabaseCCTVOnvif::getDevice(DeviceInfo **out, int *count)
{
    return runGetAll("getDevice", out, count, kSelectAllSql, selectDeviceCb);
}

int DatabaseCCTVOnvif::getDeviceByIP(DeviceInfo *out, const char *ip)
{
    return runLookup("getDeviceByIP", out, kSelectByIpSql, sqlArgsOf(ip), selectDeviceCb);
}

// The arguments must stay in this order: the IP becomes ?1 and the port ?2.
int DatabaseCCTVOnvif::getDeviceByIPAndPort(DeviceInfo *out, const char *ip, int port)
{
    return runLookup("getDeviceByIPAndPort", out, kSelectByIpAndPortSql, sqlArgsOf(ip, port), selectDeviceCb);
}

int DatabaseCCTVOnvif::getDeviceByChannel(DeviceInfo *out, int channel)
{
    return runLookup("getDeviceByChannel", out, kSelectByChannelSql, sqlArgsOf(channel), selectDeviceCb);
}

int DatabaseCCTVOnvif::deleteDevice(DeviceInfo *devList, unsigned listSize)
{
    return runDelete("deleteDevice", devList, listSize, CCTV_DELETE_SQL);
}
