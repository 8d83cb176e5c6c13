// Column migration of the video-conference device table; see DeviceTableFix.h.
#include "store/DeviceTableFix.h"

#include <cstdio>

#include "store/DeviceDbSql.h"

namespace {
struct ColumnFix {
    const char *fixer; // the name its messages carry
    const char *column;
    const char *alterSql;
};
#define ADD_COLUMN "ALTER TABLE VIDEO_CONFERENCE_DEVICES ADD COLUMN "
const ColumnFix kPanSpeed = {"fixTablePanSpeed", "PAN_SPEED", ADD_COLUMN "PAN_SPEED INTEGER DEFAULT 24"};
const ColumnFix kTiltSpeed = {"fixTableTiltSpeed", "TILT_SPEED", ADD_COLUMN "TILT_SPEED INTEGER DEFAULT 20"};
const ColumnFix kZoomSpeed = {"fixTableZoomSpeed", "ZOOM_SPEED", ADD_COLUMN "ZOOM_SPEED INTEGER DEFAULT 7"};
const ColumnFix kCustomNum = {"fixTablecustomnum", "CUSTOM_NUM", ADD_COLUMN "CUSTOM_NUM INTEGER DEFAULT 0"};
const ColumnFix kEditDevType = {"fixTableEditDevType", "EDIT_DEV_TYPE", ADD_COLUMN "EDIT_DEV_TYPE TEXT DEFAULT 'netType'"};
const ColumnFix kFocusSpeed = {"fixTableFocusSpeed", "FOCUS_SPEED", ADD_COLUMN "FOCUS_SPEED INTEGER DEFAULT 7"};

struct ColumnSearch {
    const char *name;
    bool found;
};

// Row of PRAGMA table_info: cid, name, type, notnull, dflt_value, pk.
int checkColCb(void *user, int argc, char **argv, char **)
{
    ColumnSearch *search = static_cast<ColumnSearch *>(user);
    // SQL names ignore ASCII case, as the table's own lookups do.
    if (argc > 1 && argv[1] != nullptr && sqlite3_stricmp(argv[1], search->name) == 0) {
        search->found = true;
    }
    return 0;
}

// The table's own column list, not a text match on its creation statement: a LIKE pattern takes the
// '_' of the names as a wildcard and matches names inside other names.
int fixColumn(sqlite3 *db, const ColumnFix &fix)
{
    ColumnSearch search = {fix.column, false};
    int rc = deviceDbSelect(db, "PRAGMA table_info(VIDEO_CONFERENCE_DEVICES)", nullptr, nullptr, checkColCb, &search);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "[%s][%d]sqlite3 check col error:%s\n", fix.fixer, __LINE__, deviceDbError(db, rc));
        return -1;
    }
    if (search.found) {
        return 0;
    }
    rc = deviceDbExec(db, fix.alterSql, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "[%s][%d]sqlite3 add col error:%s\n", fix.fixer, __LINE__, deviceDbError(db, rc));
        return -1;
    }
    return 0;
}
} // namespace

int fixTablePanSpeed(sqlite3 *db) { return fixColumn(db, kPanSpeed); }
int fixTableTiltSpeed(sqlite3 *db) { return fixColumn(db, kTiltSpeed); }
int fixTableZoomSpeed(sqlite3 *db) { return fixColumn(db, kZoomSpeed); }
int fixTablecustomnum(sqlite3 *db) { return fixColumn(db, kCustomNum); }
int fixTableEditDevType(sqlite3 *db) { return fixColumn(db, kEditDevType); }
int fixTableFocusSpeed(sqlite3 *db) { return fixColumn(db, kFocusSpeed); }

int fixTable(const char *path)
{
    if (path == nullptr) {
        return -1;
    }
    sqlite3 *db = nullptr;
    int rc = deviceDbOpen(path, &db);
    if (rc != SQLITE_OK) {
        fprintf(stderr, "[%s][%d]sqlite3 open error:%s\n", "fixTable", __LINE__, deviceDbError(db, rc));
        sqlite3_close(db);
        return -1;
    }
    fixTablePanSpeed(db);
    fixTableTiltSpeed(db);
    fixTableZoomSpeed(db);
    fixTablecustomnum(db);
    fixTableEditDevType(db);
    sqlite3_close(db);
    return 0;
}
