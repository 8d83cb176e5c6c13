// The device store: every camera is one DeviceInfo row of the SQLite file. Database is the abstract
// store with the frame every operation follows (mutex, open, statements, close); the variants
// DatabaseVideoConf, DatabaseCCTVOnvif and DatabaseCCTVPelco own a table each.
#pragma once

#include <pthread.h>
#include <string>

#include "common/Paths.h"
#include "store/DeviceDbSql.h"
#include "store/DeviceInfo.h"
#include "store/DeviceList.h"

// Thread use: any thread may call any operation; mMutex serialises them. mDevicesList is guarded by
// mMutex. An operation never calls another operation of the same object.
class Database {
public:
    // path: the database file; the unit uses PATH_DEVICES_DB, tests a file of their own.
    explicit Database(const char *path = PATH_DEVICES_DB);
    virtual ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Makes the device list; every variant must be initialised before use. 0 or -1.
    int init();
    // Frees the device list. 0.
    int deinit();

    // Stores the records (listSize bytes, whole records only), each replacing the row it matches, in
    // one transaction. 0 or -1.
    virtual int addDevice(DeviceInfo *devList, unsigned listSize);
    // Lookups: the number of matching rows, the last one the query returned copied to out when there
    // is one (out untouched for 0); -1 on failure or where the variant has no such lookup.
    virtual int getDeviceByID(DeviceInfo *out, int id);
    // All records of the variant's kind: n >= 0 with *count := n, and for n > 0 a malloc'd block of n
    // records into *out that the caller frees. -1 on failure.
    virtual int getDevice(DeviceInfo **out, int *count);
    virtual int getDeviceByIP(DeviceInfo *out, const char *ip);
    virtual int getDeviceByIPAndPort(DeviceInfo *out, const char *ip, int port);
    virtual int getDeviceByChannel(DeviceInfo *out, int channel);
    virtual int getDeviceByAddress(DeviceInfo *out, int address);
    // Removes the rows whose ID equals each record's id, in one transaction. 0 or -1.
    virtual int deleteDevice(DeviceInfo *devList, unsigned listSize);

protected:
    typedef int (*RecordCheck)(const DeviceInfo *info);

    // The lookup frame: runs sql with args, rows through cb into the list, copies the first node.
    int runLookup(const char *op, DeviceInfo *out, const char *sql, const SqlArgs &args, SqlRowCallback cb);
    // The frame of getDevice over sql (no bound values).
    int runGetAll(const char *op, DeviceInfo **out, int *count, const char *sql, SqlRowCallback cb);
    // The transaction frame of addDevice (check non-null: records failing it are refused or skipped)
    // and deleteDevice (check null): one statement per record, bound by bind from the record.
    int runTransaction(const char *op, DeviceInfo *devList, unsigned listSize, RecordCheck check,
                       const char *sql, SqlBinder bind, const char *failedStep);
    // deleteDevice of every variant: sql deletes the row whose ID is ?1, bound to each record's id.
    int runDelete(const char *op, DeviceInfo *devList, unsigned listSize, const char *sql);

    // Converts one column text (never NULL: a NULL value leaves its field 0) into its field; false for
    // a column the variant does not know.
    typedef bool (*ColumnReader)(DeviceInfo *row, int column, const char *text);
    // The body of every row callback: a zeroed record filled column by column, then checked. A row that
    // fails check stops the query (non-zero); a valid one is linked after the list head (user), or
    // dropped when no node can be allocated.
    static int readRow(void *user, int argc, char **argv, ColumnReader read, RecordCheck check);

    DeviceListNode *mDevicesList; // guarded by mMutex; rows of the last query
    pthread_mutex_t mMutex;
    const std::string mPath; // set at construction, never changed
};
