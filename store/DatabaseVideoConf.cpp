// The video-conference device table; see DatabaseVideoConf.h.
#include "store/DatabaseVideoConf.h"

#include <cstdio>

#include "common/Log.h"
#include "common/Utils.h"
#include "store/DeviceColumnText.h"

namespace {
// Every statement names its columns, so a table whose later columns were appended by the migration
// is read and written by name, not by position. Row positions of the callback follow this list.
#define VC_COLUMNS                                                                                             \
    "ID, IP, CTRL_PORT, RTSP_PORT, CTRL_USERNAME, CTRL_PASSWORD, RTSP_USERNAME, RTSP_PASSWORD, RTSP_URL, "     \
    "ADDRESS, BAUDRATE, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE, PAN_SPEED, TILT_SPEED, " \
    "ZOOM_SPEED, CUSTOM_NUM, EDIT_DEV_TYPE"

// The order must match VC_COLUMNS exactly, because each value serves twice. It is the zero-based
// position in a result row and also the one-based parameter number in kInsertSql; the two agree
// because ID takes position 0 and is never bound. COL_CHANNEL is 13, for example, which is the ?13
// in the ID subquery. A column inserted in the middle shifts both uses, so the list, this enum and
// the SQL have to change together.
enum Column {
    COL_ID, COL_IP, COL_CTRL_PORT, COL_RTSP_PORT, COL_CTRL_USERNAME, COL_CTRL_PASSWORD, COL_RTSP_USERNAME,
    COL_RTSP_PASSWORD, COL_RTSP_URL, COL_ADDRESS, COL_BAUDRATE, COL_NETWORK_DEVICE_TYPE, COL_ANALOG_DEVICE_TYPE,
    COL_CHANNEL, COL_DOMAIN_TYPE, COL_PAN_SPEED, COL_TILT_SPEED, COL_ZOOM_SPEED, COL_CUSTOM_NUM, COL_EDIT_DEV_TYPE,
};

// Parameter ?k is column k; the ID is that of the row with the same camera number (NULL: a new row).
// A file can hold two rows for one camera number: the row written is the one the lookup by channel
// reads (the last of its rows in ID order), so a read, change and store lands where it was read.
const char kInsertSql[] = "INSERT OR REPLACE INTO VIDEO_CONFERENCE_DEVICES (" VC_COLUMNS ") VALUES ("
                          "(SELECT ID FROM VIDEO_CONFERENCE_DEVICES WHERE CHANNEL = ?13 ORDER BY ID DESC LIMIT 1), "
                          "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)";
// Deletion goes by row ID, not by camera number, so a second row with the same CHANNEL stays.
const char kDeleteSql[] = "DELETE FROM VIDEO_CONFERENCE_DEVICES WHERE ID = ?1";
const char kSelectAllSql[] = "SELECT " VC_COLUMNS " FROM VIDEO_CONFERENCE_DEVICES ORDER BY ID";
const char kSelectByIdSql[] = "SELECT " VC_COLUMNS " FROM VIDEO_CONFERENCE_DEVICES WHERE ID = ?1 ORDER BY ID";
// The ascending order belongs with the DESC subquery of kInsertSql. If rows 4 and 9 share a
// channel, 9 comes last here and is also the ID the insert reuses; changing one order means
// changing the other.
const char kSelectByChannelSql[] =
    "SELECT " VC_COLUMNS " FROM VIDEO_CONFERENCE_DEVICES WHERE CHANNEL = ?1 ORDER BY ID";

// Fills ?1 to ?19 from two tables, 11 texts and 8 numbers. SQLite treats a parameter left unbound
// as NULL and reports no error, so a new column needs an entry in one of them.
int bindRow(sqlite3_stmt *stmt, const void *arg)
{
    const DeviceInfo *d = static_cast<const DeviceInfo *>(arg);
    // The RTSP port is bound as text, unlike the control port. Sixteen bytes hold any int, the
    // longest being -2147483648 with 11 characters and a terminator.
    char rtspPort[16];
    snprintf(rtspPort, sizeof(rtspPort), "%d", d->rtspPort);
    // Texts bounded by their fields: a record from a request need not be terminated.
    struct {
        int column;
        const char *text;
        // The size of the source field in bytes, or -1 for the constant strings returned by the
        // text functions, which are terminated.
        int width;
    } const texts[] = {
        {COL_IP, d->ip, sizeof(d->ip)},
        {COL_RTSP_PORT, rtspPort, sizeof(rtspPort)},
        {COL_CTRL_USERNAME, d->ctrlUsername, sizeof(d->ctrlUsername)},
        {COL_CTRL_PASSWORD, d->ctrlPassword, sizeof(d->ctrlPassword)},
        {COL_RTSP_USERNAME, d->rtspUsername, sizeof(d->rtspUsername)},
        {COL_RTSP_PASSWORD, d->rtspPassword, sizeof(d->rtspPassword)},
        {COL_RTSP_URL, d->rtspUrl, sizeof(d->rtspUrl)},
        {COL_NETWORK_DEVICE_TYPE, networkProtocolText(d->networkProtocol), -1},
        {COL_ANALOG_DEVICE_TYPE, analogProtocolText(d->analogProtocol), -1},
        {COL_DOMAIN_TYPE, domainTypeText(d->domainType), -1},
        {COL_EDIT_DEV_TYPE, editDevTypeText(d->editDevType), -1},
    };
    const struct {
        int column;
        int value;
    } numbers[] = {
        {COL_CTRL_PORT, d->ctrlPort},   {COL_ADDRESS, d->address},     {COL_BAUDRATE, d->baudrate},
        {COL_CHANNEL, d->channel},      {COL_PAN_SPEED, d->panSpeed},  {COL_TILT_SPEED, d->tiltSpeed},
        {COL_ZOOM_SPEED, d->zoomSpeed}, {COL_CUSTOM_NUM, d->customNum},
    };
    // The order of binding does not matter, since each entry carries its own parameter number. The
    // first failure ends the work and its code is returned.
    for (const auto &t : texts) {
        int rc = bindBoundedText(stmt, t.column, t.text, t.width);
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    for (const auto &n : numbers) {
        int rc = sqlite3_bind_int(stmt, n.column, n.value);
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    return SQLITE_OK;
}
// The reverse of bindRow: numbers pass through columnNumber, and protocol, domain and edit type
// texts become codes again. Strings are copied into the record, because the column texts last only
// until the next step of the statement.
bool readColumn(DeviceInfo *d, int column, const char *v)
{
    switch (column) {
    case COL_ID: d->id = columnNumber(v); break;
    case COL_IP: copyString(d->ip, v, sizeof(d->ip)); break;
    case COL_CTRL_PORT: d->ctrlPort = columnNumber(v); break;
    // bindRow stored this as text, so "554" becomes 554 again here.
    case COL_RTSP_PORT: d->rtspPort = columnNumber(v); break;
    case COL_CTRL_USERNAME: copyString(d->ctrlUsername, v, sizeof(d->ctrlUsername)); break;
    case COL_CTRL_PASSWORD: copyString(d->ctrlPassword, v, sizeof(d->ctrlPassword)); break;
    case COL_RTSP_USERNAME: copyString(d->rtspUsername, v, sizeof(d->rtspUsername)); break;
    case COL_RTSP_PASSWORD: copyString(d->rtspPassword, v, sizeof(d->rtspPassword)); break;
    case COL_RTSP_URL: copyString(d->rtspUrl, v, sizeof(d->rtspUrl)); break;
    case COL_ADDRESS: d->address = columnNumber(v); break;
    case COL_BAUDRATE: d->baudrate = columnNumber(v); break;
    case COL_NETWORK_DEVICE_TYPE: d->networkProtocol = networkProtocolOf(v); break;
    case COL_ANALOG_DEVICE_TYPE: d->analogProtocol = analogProtocolOf(v); break;
    case COL_CHANNEL: d->channel = columnNumber(v); break;
    case COL_DOMAIN_TYPE: d->domainType = domainTypeOf(v); break;
    case COL_PAN_SPEED: d->panSpeed = columnNumber(v); break;
    case COL_TILT_SPEED: d->tiltSpeed = columnNumber(v); break;
    case COL_ZOOM_SPEED: d->zoomSpeed = columnNumber(v); break;
    case COL_CUSTOM_NUM: d->customNum = columnNumber(v); break;
    case COL_EDIT_DEV_TYPE: d->editDevType = editDevTypeOf(v); break;
    // Tells the caller that the position is not one of the listed columns.
    default: return false;
    }
    return true;
}
} // namespace

DatabaseVideoConf::DatabaseVideoConf(const char *path) : Database(path) {}

DatabaseVideoConf::~DatabaseVideoConf() {}

// Guards both directions: addDevice hands it over for records to be stored and selectDeviceCb for
// rows read. Narrowing a range therefore also affects rows already in the table. The serial and
// network settings are all tested whatever editDevType says, so a network camera still needs a
// listed baudrate and a valid serial address. A null record fails without a log line.
int DatabaseVideoConf::checkData(const DeviceInfo *d)
{
    if (d == nullptr) {
        return -1;
    }
    // Camera numbers start at 1, so a record whose channel was left at 0 is refused, as is 257.
    if (d->channel < 1 || d->channel > 256) {
        LOG_ERR("channel %d illegal", d->channel);
        return -1;
    }
    // Port 0 passes, here and for RTSP.
    if (!isValidPort(d->ctrlPort)) {
        LOG_ERR("ctrlPort %d illegal", d->ctrlPort);
        return -1;
    }
    if (!isValidPort(d->rtspPort)) {
        LOG_ERR("rtspPort %d illegal", d->rtspPort);
        return -1;
    }
    if (!isValidBaudrate(d->baudrate)) {
        LOG_ERR("baudrate %d illegal", d->baudrate);
        return -1;
    }
    // Without this list an unknown code would be stored as "onvif", the fallback of
    // networkProtocolText, and would read back as a different protocol.
    switch (d->networkProtocol) {
    case PROTOCOL_ONVIF:
    case PROTOCOL_VISCA_UDP:
    case PROTOCOL_VISCA_TCP:
    case PROTOCOL_SONY_VISCA_UDP:
    case PROTOCOL_VISCA_WEBSOCKET:
        break;
    default:
        LOG_ERR("networkProtocol illegal");
        return -1;
    }
    // The same reason holds here: analogProtocolText writes any code it does not know as "pelcop".
    if (d->analogProtocol != PROTOCOL_VISCA && d->analogProtocol != PROTOCOL_PELCOD &&
        d->analogProtocol != PROTOCOL_PELCOP) {
        LOG_ERR("analogProtocol illegal");
        return -1;
    }
    // Serial VISCA addresses cameras 1..7 on the daisy chain; Pelco uses a whole byte.
    int maxAddress = d->analogProtocol == PROTOCOL_VISCA ? 7 : 255;
    // The lower bound depends on the protocol as well: address 0 passes for Pelco but fails for
    // VISCA, and so does 8, which is above the VISCA limit of 7.
    int minAddress = d->analogProtocol == PROTOCOL_VISCA ? 1 : 0;
    if (d->address < minAddress || d->address > maxAddress) {
        LOG_ERR("address %d illegal", d->address);
        return -1;
    }
    return 0;
}

// Static, so that it can be passed as a plain function pointer; the list being filled arrives
// through user.
int DatabaseVideoConf::selectDeviceCb(void *user, int argc, char **argv, char **)
{
    return readRow(user, argc, argv, readColumn, checkData);
}

// Storing a camera number that already exists replaces that whole row. Fields the caller left
// unset overwrite the old values, so a partial change has to start from a record that was read.
int DatabaseVideoConf::addDevice(DeviceInfo *devList, unsigned listSize)
{
    return runTransaction("addDevice", devList, listSize, checkData, kInsertSql, bindRow, "insert or replace");
}

// Needs no device type filter, as this table is not shared in the way the CCTV table is.
int DatabaseVideoConf::getDeviceByID(DeviceInfo *out, int id)
{
    return runLookup("getDeviceByID", out, kSelectByIdSql, sqlArgsOf(id), selectDeviceCb);
}

int DatabaseVideoConf::getDevice(DeviceInfo **out, int *count)
{
    return runGetAll("getDevice", out, count, kSelectAllSql, selectDeviceCb);
}

int DatabaseVideoConf::getDeviceByChannel(DeviceInfo *out, int channel)
{
    return runLookup("getDeviceByChannel", out, kSelectByChannelSql, sqlArgsOf(channel), selectDeviceCb);
}

int DatabaseVideoConf::deleteDevice(DeviceInfo *devList, unsigned listSize)
{
    return runDelete("deleteDevice", devList, listSize, kDeleteSql);
}
