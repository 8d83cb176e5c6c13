// The device store's frame; see Database.h.
#include "store/Database.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/LockGuard.h"
#include "common/Log.h"

namespace {
// Closes the handle on every path out of an operation.
class DbHandle {
public:
    // Starting from null matters because sqlite3_close does nothing for a null handle, so the
    // destructor can run even if the open never set one.
    DbHandle() : db(nullptr) {}
    ~DbHandle() { sqlite3_close(db); }
    // A copy would close the same handle a second time.
    DbHandle(const DbHandle &) = delete;
    DbHandle &operator=(const DbHandle &) = delete;
    sqlite3 *db;
};

int openOrReport(const char *op, const std::string &path, DbHandle *h)
{
    // After a failed open, h keeps whatever handle was set: the message below needs it for the
    // error text, and the caller's DbHandle closes it.
    int rc = deviceDbOpen(path.c_str(), &h->db);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "[%s][%d]sqlite3 open error:%s\n", op, __LINE__, deviceDbError(h->db, rc));
        return -1;
    }
    return 0;
}

// Runs a fixed transaction-control statement, printing "[op][line]sqlite3_exec <what> error:..."
int execControl(const char *op, sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "[%s][%d]sqlite3_exec %s error:%s\n", op, __LINE__, sql, err != nullptr ? err : sqlite3_errstr(rc));
    }
    // The message was allocated by SQLite and must go back through sqlite3_free, which accepts
    // null when there was no error.
    sqlite3_free(err);
    return rc == SQLITE_OK ? 0 : -1;
}
int bindRecordId(sqlite3_stmt *stmt, const void *record)
{
    // SQLite counts parameters from 1, so this fills ?1 of the delete statement.
    return sqlite3_bind_int(stmt, 1, static_cast<const DeviceInfo *>(record)->id);
}
} // namespace

// A null path falls back to the default file. The device list is not made here but in init.
Database::Database(const char *path) : mDevicesList(nullptr), mPath(path != nullptr ? path : PATH_DEVICES_DB)
{
    pthread_mutex_init(&mMutex, nullptr);
}

Database::~Database()
{
    // deinit locks mMutex, so it has to run before the mutex is destroyed.
    deinit();
    pthread_mutex_destroy(&mMutex);
}

int Database::init()
{
    // This must come before the guard: deinit takes mMutex itself, and the mutex is not recursive,
    // so calling it under the lock could block forever. It also lets init be called again without
    // leaking the old list.
    deinit();
    MutexLockGuard guard(&mMutex);
    if (createDatabase(&mDevicesList) != 0) {
        LOG_ERR("createDatabase fail");
        mDevicesList = nullptr;
        return -1;
    }
    return 0;
}

int Database::deinit()
{
    MutexLockGuard guard(&mMutex);
    if (mDevicesList != nullptr) {
        destroyDatabase(&mDevicesList);
        mDevicesList = nullptr;
    }
    return 0;
}

// These defaults are ordinary virtuals rather than pure ones, so a variant overrides just the
// operations its table supports and the others report failure.
int Database::addDevice(DeviceInfo *, unsigned) { return -1; }
int Database::getDeviceByID(DeviceInfo *, int) { return -1; }
int Database::getDevice(DeviceInfo **, int *) { return -1; }
int Database::getDeviceByIP(DeviceInfo *, const char *) { return -1; }
int Database::getDeviceByIPAndPort(DeviceInfo *, const char *, int) { return -1; }
int Database::getDeviceByChannel(DeviceInfo *, int) { return -1; }
int Database::getDeviceByAddress(DeviceInfo *, int) { return -1; }
int Database::deleteDevice(DeviceInfo *, unsigned) { return -1; }

int Database::readRow(void *user, int argc, char **argv, ColumnReader read, RecordCheck check)
{
    DeviceInfo row;
    memset(static_cast<void *>(&row), 0, sizeof(row));
    for (int i = 0; i < argc; i++) {
        // An unknown column is logged but does not reject the row; only check decides that.
        if (argv[i] != nullptr && !read(&row, i, argv[i])) {
            LOG_ERR("illegal param");
        }
    }
    if (check(&row) != 0) {
        LOG_ERR("Data is illegal");
        return 1;
    }
    // Each row goes in directly behind the head, so the list ends up in reverse: rows A, B, C
    // become head, C, B, A. This is why a lookup's first node is the last row returned.
    insertDeviceAfterHead(static_cast<DeviceListNode *>(user), &row);
    return 0;
}

int Database::runLookup(const char *op, DeviceInfo *out, const char *sql, const SqlArgs &args, SqlRowCallback cb)
{
    if (out == nullptr) {
        LOG_ERR("The parameter is invalid");
        return -1;
    }
    for (int i = 0; i < args.count; i++) {
        if (args.v[i].isText && args.v[i].text == nullptr) {
            LOG_ERR("The parameter is invalid");
            return -1;
        }
    }
    // The guard is declared before the handle, so on return the database is closed first and the
    // mutex released after it.
    MutexLockGuard guard(&mMutex);
    DbHandle h;
    if (openOrReport(op, mPath, &h) != 0) {
        return -1;
    }
    // Rows of the previous query would otherwise be counted in the result, and one of them could
    // be copied to out.
    if (clearDevicesList(&mDevicesList) != 0) {
        return -1;
    }
    int rc = deviceDbSelect(h.db, sql, bindSqlArgs, &args, cb, mDevicesList);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "[%s][%d]sqlite3 select error:%s\n", op, __LINE__, deviceDbError(h.db, rc));
        return -1;
    }
    int n = getDevicesListSize(mDevicesList);
    if (n > 0) {
        memcpy(out, &mDevicesList->next->info, sizeof(*out));
    }
    return n;
}

int Database::runGetAll(const char *op, DeviceInfo **out, int *count, const char *sql, SqlRowCallback cb)
{
    if (out == nullptr || count == nullptr) {
        LOG_ERR("The parameter is invalid");
        return -1;
    }
    MutexLockGuard guard(&mMutex);
    if (mDevicesList == nullptr) {
        LOG_ERR("mDevicesList = NULL");
        return -1;
    }
    DbHandle h;
    if (openOrReport(op, mPath, &h) != 0) {
        return -1;
    }
    clearDevicesList(&mDevicesList);
    int rc = deviceDbSelect(h.db, sql, nullptr, nullptr, cb, mDevicesList);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "[%s][%d]sqlite3 select error:%s\n", op, __LINE__, deviceDbError(h.db, rc));
        return -1;
    }
    int n = getDevicesListSize(mDevicesList);
    *count = n;
    // With no rows *out is not set, so the caller must look at the count before using or freeing
    // it.
    if (n == 0) {
        return 0;
    }
    DeviceInfo *block = static_cast<DeviceInfo *>(malloc(sizeof(DeviceInfo) * static_cast<size_t>(n)));
    if (block == nullptr) {
        return -1;
    }
    int i = 0;
    // The block follows the list order, so it holds the rows in the reverse of the order the query
    // returned them. The test on i keeps the copy within the n records allocated.
    for (const DeviceListNode *node = mDevicesList->next; node != nullptr && i < n; node = node->next) {
        memcpy(&block[i++], &node->info, sizeof(DeviceInfo));
    }
    *out = block;
    return n;
}

int Database::runTransaction(const char *op, DeviceInfo *devList, unsigned listSize, RecordCheck check,
                             const char *sql, SqlBinder bind, const char *failedStep)
{
    if (devList == nullptr) {
        LOG_ERR("devList = NULL");
        return -1;
    }
    if (listSize < sizeof(DeviceInfo)) {
        LOG_ERR("listSize < sizeof(DeviceInfo)");
        return -1;
    }
    // Bytes beyond the last whole record are ignored.
    unsigned records = listSize / sizeof(DeviceInfo);

    MutexLockGuard guard(&mMutex);
    DbHandle h;
    if (openOrReport(op, mPath, &h) != 0) {
        return -1;
    }
    if (execControl(op, h.db, "BEGIN") != 0) {
        return -1;
    }
    bool failed = false;
    for (unsigned i = 0; i < records; i++) {
        if (check != nullptr && check(&devList[i]) != 0) {
            // A single bad record fails the call. END TRANSACTION is SQLite's other name for
            // COMMIT; no record statement has run, so it only closes the transaction.
            if (records == 1) {
                LOG_ERR("Data is illegal");
                execControl(op, h.db, "END TRANSACTION");
                return -1;
            }
            // With three records and a bad second one, the other two are stored and the call still
            // returns 0.
            continue; // one bad record of several is skipped; its check has said why
        }
        int rc = deviceDbExec(h.db, sql, bind, &devList[i]);
        if (rc != SQLITE_OK) {
            fprintf(stderr, "[%s][%d]sqlite3 %s error:%s\n", op, __LINE__, failedStep, deviceDbError(h.db, rc));
            failed = true;
            // Leaving at the first failing statement skips the later records, and the rollback
            // below also undoes the earlier ones.
            break;
        }
    }
    if (!failed) {
        // If the commit itself fails, closing the handle makes SQLite roll back the transaction
        // that is still open.
        return execControl(op, h.db, "COMMIT");
    }
    // None of the records is stored, and the caller learns that its call failed.
    execControl(op, h.db, "ROLLBACK");
    return -1;
}

int Database::runDelete(const char *op, DeviceInfo *devList, unsigned listSize, const char *sql)
{
    // No check: every id is used as it is, and an id that matches no row is no error.
    return runTransaction(op, devList, listSize, nullptr, sql, bindRecordId, "delete");
}
