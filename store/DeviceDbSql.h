// SQLite access of the device database: opening without creating, statements with bound values, and
// SELECTs whose rows reach a callback as texts. No value from a record is ever pasted into SQL text.
#pragma once

#include <sqlite3.h>

// Opens an existing database file read-write; a missing file is an error, never an empty new database.
// SQLITE_OK, or SQLite's code with *db to be closed by the caller all the same.
int deviceDbOpen(const char *path, sqlite3 **db);

// Binds the statement's values; SQLITE_OK or SQLite's code.
typedef int (*SqlBinder)(sqlite3_stmt *stmt, const void *arg);

// Called once per result row with the column count, the column texts (null for NULL values) and the
// column names, like sqlite3_exec's callback; a non-zero answer stops the query and fails it.
typedef int (*SqlRowCallback)(void *user, int argc, char **argv, char **names);

// Prepares sql, binds it (bind may be null), steps it to the end. SQLITE_OK or SQLite's code.
int deviceDbExec(sqlite3 *db, const char *sql, SqlBinder bind, const void *bindArg);

// deviceDbExec for a query: every row goes to cb. SQLITE_ABORT when cb stopped the query.
int deviceDbSelect(sqlite3 *db, const char *sql, SqlBinder bind, const void *bindArg, SqlRowCallback cb,
                   void *user);

// The text to print for a failed call: SQLite's message, or "query aborted" when a callback stopped it.
const char *deviceDbError(sqlite3 *db, int rc);

// Binds at most width bytes of text (the text may fill its field without a terminator); width -1 for
// a terminated constant.
int bindBoundedText(sqlite3_stmt *stmt, int index, const char *text, int width);

// A few bound values of a lookup or a delete (?1, ?2, ... in order).
struct SqlArgs {
    enum { MAX_ARGS = 4 };
    int count;
    struct {
        bool isText;
        int number;
        const char *text;
    } v[MAX_ARGS];
};
SqlArgs sqlArgsOf(int number);
SqlArgs sqlArgsOf(const char *text);
SqlArgs sqlArgsOf(const char *text, int number);
// SqlBinder over an SqlArgs.
int bindSqlArgs(sqlite3_stmt *stmt, const void *args);
