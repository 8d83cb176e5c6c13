// SQLite access of the device database; see DeviceDbSql.h.
#include "store/DeviceDbSql.h"

#include <cstring>

namespace {
// The widest result row of the device tables is 20 columns.
constexpr int kMaxColumns = 32;

// The single path for all statements: prepare, bind, step to the end, finalize. Every exit after
// the prepare finalizes the statement, since an open one would keep the connection from closing.
int runStatement(sqlite3 *db, const char *sql, SqlBinder bind, const void *bindArg, SqlRowCallback cb, void *user)
{
    if (db == nullptr || sql == nullptr) {
        return SQLITE_MISUSE;
    }
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare leaves stmt null, and finalizing null does nothing.
        sqlite3_finalize(stmt);
        return rc;
    }
    if (bind != nullptr) {
        rc = bind(stmt, bindArg);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return rc;
        }
    }
    int argc = sqlite3_column_count(stmt);
    // Must come before the loop, which fills arrays of kMaxColumns entries by this count.
    if (argc > kMaxColumns) {
        sqlite3_finalize(stmt);
        return SQLITE_RANGE;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (cb == nullptr) {
            continue;
        }
        char *argv[kMaxColumns];
        char *names[kMaxColumns];
        for (int i = 0; i < argc; i++) {
            // SQLite owns these texts and may reuse them at the next step, so a callback must copy
            // what it keeps. Numbers arrive converted to text, NULL as a null pointer.
            argv[i] = reinterpret_cast<char *>(const_cast<unsigned char *>(sqlite3_column_text(stmt, i)));
            names[i] = const_cast<char *>(sqlite3_column_name(stmt, i));
        }
        if (cb(user, argc, argv, names) != 0) {
            // Leaves the loop with a code other than SQLITE_DONE, so the stop is not turned into
            // success below.
            rc = SQLITE_ABORT;
            break;
        }
    }
    if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    // finalize repeats a step error; the step's code is the one to report.
    sqlite3_finalize(stmt);
    return rc;
}
} // namespace

int deviceDbOpen(const char *path, sqlite3 **db)
{
    *db = nullptr;
    if (path == nullptr) {
        return SQLITE_MISUSE;
    }
    // Without SQLITE_OPEN_CREATE, SQLite fails on a missing file instead of creating it.
    return sqlite3_open_v2(path, db, SQLITE_OPEN_READWRITE, nullptr);
}

int deviceDbExec(sqlite3 *db, const char *sql, SqlBinder bind, const void *bindArg)
{
    return runStatement(db, sql, bind, bindArg, nullptr, nullptr);
}

int deviceDbSelect(sqlite3 *db, const char *sql, SqlBinder bind, const void *bindArg, SqlRowCallback cb,
                   void *user)
{
    return runStatement(db, sql, bind, bindArg, cb, user);
}

const char *deviceDbError(sqlite3 *db, int rc)
{
    // Tested first because the callback's stop is not an SQLite error, so the connection's own
    // message would not describe it.
    if (rc == SQLITE_ABORT) {
        return "query aborted";
    }
    if (db == nullptr) {
        return sqlite3_errstr(rc);
    }
    return sqlite3_errmsg(db);
}

int bindBoundedText(sqlite3_stmt *stmt, int index, const char *text, int width)
{
    if (text == nullptr) {
        return sqlite3_bind_null(stmt, index);
    }
    // The length stops at the terminator or the field's end: "cam" in a 16-byte field binds 3
    // bytes, a full field all 16. SQLITE_TRANSIENT makes SQLite copy the text, so the caller's
    // buffer may go away before the step.
    int len = width < 0 ? -1 : static_cast<int>(strnlen(text, static_cast<size_t>(width)));
    return sqlite3_bind_text(stmt, index, text, len, SQLITE_TRANSIENT);
}

// Zeroing the struct leaves isText false, which marks the value as a number.
SqlArgs sqlArgsOf(int number)
{
    SqlArgs a = {};
    a.count = 1;
    a.v[0].number = number;
    return a;
}

SqlArgs sqlArgsOf(const char *text)
{
    SqlArgs a = {};
    a.count = 1;
    a.v[0].isText = true;
    a.v[0].text = text;
    return a;
}

SqlArgs sqlArgsOf(const char *text, int number)
{
    SqlArgs a = sqlArgsOf(text);
    a.count = 2;
    a.v[1].number = number;
    return a;
}

// Array positions start at 0 and SQLite parameters at 1, hence i + 1. A null text is bound as
// NULL, and a comparison with = then matches no row.
int bindSqlArgs(sqlite3_stmt *stmt, const void *arg)
{
    const SqlArgs *args = static_cast<const SqlArgs *>(arg);
    for (int i = 0; i < args->count && i < SqlArgs::MAX_ARGS; i++) {
        int rc = args->v[i].isText ? sqlite3_bind_text(stmt, i + 1, args->v[i].text, -1, SQLITE_TRANSIENT)
                                   : sqlite3_bind_int(stmt, i + 1, args->v[i].number);
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    return SQLITE_OK;
}
