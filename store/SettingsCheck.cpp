// The checks of settings files that come from outside; see SettingsCheck.h.
#include "store/SettingsCheck.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

#include "store/ConfigXml.h"
#include "store/CustomButtonXml.h"
#include "store/DatabaseCCTVOnvif.h"
#include "store/DatabaseCCTVPelco.h"
#include "store/DatabaseVideoConf.h"
#include "store/DeviceTableFix.h"
#include "store/MacXml.h"
#include "store/NetworkXml.h"
#include "store/WebUserXml.h"
#include "store/XmlFile.h"

namespace {
// An import holds nothing larger (its whole archive is bounded so).
const size_t kCopyMax = 16 * 1024 * 1024;

// A private directory holding one copy of the file under check, which the readers and the repairs of
// start-up may change; gone with everything in it (journals, temporaries) when the object goes.
class ScratchCopy {
public:
    ScratchCopy() = default;
    ScratchCopy(const ScratchCopy &) = delete;
    ScratchCopy &operator=(const ScratchCopy &) = delete;
    ~ScratchCopy()
    {
        if (mDir.empty()) {
            return;
        }
        if (DIR *d = opendir(mDir.c_str())) {
            while (struct dirent *e = readdir(d)) {
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
                    unlink((mDir + "/" + e->d_name).c_str());
                }
            }
            closedir(d);
        }
        rmdir(mDir.c_str());
    }

    // Copies source to <scratch dir>/name; false when the file cannot be read whole or copied.
    bool make(const char *source, const char *name)
    {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/settings-check.XXXXXX";
        std::vector<char> dir(pattern.begin(), pattern.end());
        dir.push_back('\0');
        if (mkdtemp(dir.data()) == nullptr) {
            return false;
        }
        mDir = dir.data();
        mPath = mDir + "/" + name;
        FILE *in = fopen(source, "rbe");
        if (in == nullptr) {
            return false;
        }
        FILE *out = fopen(mPath.c_str(), "wbe");
        bool ok = out != nullptr;
        size_t total = 0;
        char buf[8192];
        size_t n;
        while (ok && (n = fread(buf, 1, sizeof(buf), in)) > 0) {
            total += n;
            ok = total <= kCopyMax && fwrite(buf, 1, n, out) == n;
        }
        ok = ok && !ferror(in);
        fclose(in);
        if (out != nullptr && fclose(out) != 0) {
            ok = false;
        }
        return ok;
    }
    const char *path() const { return mPath.c_str(); }

private:
    std::string mDir;
    std::string mPath;
};

bool refuse(std::string *why, const std::string &text)
{
    *why = text;
    return false;
}

// A text of the file under check as the log may show it: one short line of printable ASCII.
std::string printable(const std::string &text)
{
    const size_t kMax = 64;
    std::string out;
    for (size_t i = 0; i < text.size() && i < kMax; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return text.size() > kMax ? out + "..." : out;
}

std::string quoted(const std::string &text)
{
    return "'" + printable(text) + "'";
}

bool checkConfigXml(const char *path, std::string *why)
{
    if (!xmlLoadTree(path)) {
        return refuse(why, "it does not load as the unit loads its XML files");
    }
    ScratchCopy copy;
    if (!copy.make(path, "config.xml")) {
        return refuse(why, "no private copy can be made of it");
    }
    addMissingSettings(copy.path());
    NetworkInfo net;
    if (xmlGetNetworkSection(copy.path(), &net) != 0) {
        return refuse(why, "its network section does not read");
    }
    SysSetting setting;
    if (xmlGetSysSetting(copy.path(), &setting) != 0) {
        return refuse(why, "its keyboard settings (systemInfo) do not read");
    }
    return true;
}

bool checkMacXml(const char *path, std::string *why)
{
    char mac[18];
    if (xmlGetMac(path, mac) != 0) {
        return refuse(why, "it holds no MAC of one unicast interface (six hexadecimal pairs, not multicast, not zero)");
    }
    return true;
}

bool checkWebXml(const char *path, std::string *why)
{
    int count = 0;
    if (xmlGetTotalUser(path, &count) != 0 || count < 1) {
        return refuse(why, "it holds no valid account");
    }
    std::vector<UserRecord> users(static_cast<size_t>(count));
    memset(static_cast<void *>(users.data()), 0, users.size() * sizeof(UserRecord));
    if (xmlGetUser(path, count, users.data()) != 0) {
        return refuse(why, "its accounts do not read");
    }
    bool admin = false;
    for (const UserRecord &u : users) {
        admin = admin || strcmp(u.permission, "admin") == 0;
    }
    if (!admin) {
        return refuse(why, "no account has the admin permission, so nobody could set the unit up again");
    }
    if (!xmlHasLoginAdmin(path)) {
        return refuse(why, "no web login reaches an account with the admin permission, so nobody could set the "
                           "unit up again");
    }
    return true;
}

bool checkCustomButtonXml(const char *path, std::string *why)
{
    CustomButton button;
    if (getCustomButtonAt(path, &button, 1) != 0) {
        return refuse(why, "button 1 does not read");
    }
    for (int n = 2; n <= button.totalButton; n++) {
        CustomButton other;
        if (getCustomButtonAt(path, &other, n) != 0) {
            return refuse(why, "button " + std::to_string(n) + " of " + std::to_string(button.totalButton) +
                                   " does not read");
        }
    }
    return true;
}

// The device database ---------------------------------------------------------------------------------

class Db {
public:
    Db() = default;
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;
    ~Db() { sqlite3_close(mDb); }
    // An existing file, or ":memory:". The schema of a file from outside is never trusted to run
    // functions of its own, and no statement here may write to it through a back door.
    bool open(const char *path, bool readOnly)
    {
        int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (strcmp(path, ":memory:") == 0) {
            flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
        }
        if (sqlite3_open_v2(path, &mDb, flags, nullptr) != SQLITE_OK) {
            return false;
        }
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        return true;
    }
    sqlite3 *get() const { return mDb; }
    const char *error() const { return mDb != nullptr ? sqlite3_errmsg(mDb) : "out of memory"; }

private:
    sqlite3 *mDb = nullptr;
};

// The rows of a query as texts (NULL as "\x01NULL", which no text of a schema is); false on failure.
typedef std::vector<std::vector<std::string>> Rows;
const char kNull[] = "\x01NULL";
bool query(sqlite3 *db, const std::string &sql, Rows *rows)
{
    rows->clear();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); i++) {
            const unsigned char *text = sqlite3_column_text(stmt, i);
            row.push_back(text != nullptr ? std::string(reinterpret_cast<const char *>(text),
                                                        static_cast<size_t>(sqlite3_column_bytes(stmt, i)))
                                          : std::string(kNull));
        }
        rows->push_back(row);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

std::string upper(std::string text)
{
    for (char &c : text) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The tokens of a CREATE statement, so that two declarations compare alike whatever their layout,
// comments, ASCII case of names and keywords, and quoting of names; string literals stay exact.
std::vector<std::string> sqlTokens(const std::string &sql)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = sql.size();
    auto isWord = [](unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c >= 0x80; };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(sql[i]);
        if (isspace(c)) {
            i++;
        } else if (sql.compare(i, 2, "--") == 0) {
            size_t end = sql.find('\n', i);
            i = end == std::string::npos ? n : end + 1;
        } else if (sql.compare(i, 2, "/*") == 0) {
            size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '"' || c == '`' || c == '[' || c == '\'') {
            char close = c == '[' ? ']' : static_cast<char>(c);
            std::string inner;
            for (i++; i < n; i++) {
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) {
                        inner += close;
                        i++;
                        continue;
                    }
                    i++;
                    break;
                }
                inner += sql[i];
            }
            tokens.push_back(c == '\'' ? "'" + inner + "'" : upper(inner));
        } else if (isWord(c)) {
            size_t start = i;
            while (i < n && isWord(static_cast<unsigned char>(sql[i]))) {
                i++;
            }
            tokens.push_back(upper(sql.substr(start, i - start)));
        } else {
            tokens.push_back(std::string(1, static_cast<char>(c)));
            i++;
        }
    }
    return tokens;
}

// The schema objects of a database, in their order: type, name, table name and declaration.
bool schemaOf(sqlite3 *db, Rows *rows)
{
    return query(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid", rows);
}

bool checkSchema(sqlite3 *db, sqlite3 *shipped, std::string *why)
{
    Rows mine, theirs;
    if (!schemaOf(db, &mine) || !schemaOf(shipped, &theirs)) {
        return refuse(why, std::string("its schema does not read: ") + sqlite3_errmsg(db));
    }
    for (const auto &object : mine) {
        bool known = false;
        for (const auto &s : theirs) {
            known = known || (object[0] == s[0] && upper(object[1]) == upper(s[1]));
        }
        if (!known) {
            return refuse(why, "it holds the " + printable(object[0]) + " " + quoted(object[1]) + " of table " +
                                   quoted(object[2]) + ", which the shipped schema does not have");
        }
    }
    for (const auto &table : theirs) {
        const std::string &name = table[1];
        const std::vector<std::string> *declared = nullptr;
        for (const auto &object : mine) {
            if (object[0] == table[0] && upper(object[1]) == upper(name)) {
                declared = &object;
            }
        }
        if (declared == nullptr) {
            return refuse(why, "it has no " + table[0] + " " + name);
        }
        if (table[0] != "table") {
            continue;
        }
        Rows columns, shippedColumns;
        std::string info = "PRAGMA table_xinfo(\"" + name + "\")";
        if (!query(db, info, &columns) || !query(shipped, info, &shippedColumns)) {
            return refuse(why, "the columns of " + name + " do not read");
        }
        // cid, name, type, notnull, dflt_value, pk, hidden
        static const char *const kWhat[] = {"position", "name", "type", "NOT NULL", "default", "key", "kind"};
        for (size_t c = 0; c < shippedColumns.size(); c++) {
            if (c >= columns.size()) {
                return refuse(why, name + " has " + std::to_string(columns.size()) + " columns, the shipped table " +
                                       std::to_string(shippedColumns.size()) + " (" + shippedColumns[c][1] +
                                       " missing)");
            }
            for (size_t f = 1; f < shippedColumns[c].size() && f < columns[c].size(); f++) {
                bool caseFree = f == 1 || f == 2;
                bool same = caseFree ? upper(columns[c][f]) == upper(shippedColumns[c][f])
                                     : columns[c][f] == shippedColumns[c][f];
                if (!same) {
                    return refuse(why, "column " + std::to_string(c) + " of " + name + " (" + printable(columns[c][1]) +
                                           ") differs from the shipped " + shippedColumns[c][1] + " in its " +
                                           kWhat[f]);
                }
            }
        }
        if (columns.size() > shippedColumns.size()) {
            return refuse(why, name + " has the column " + printable(columns[shippedColumns.size()][1]) +
                                   " beyond the shipped table's");
        }
        // What the column list does not show: CHECK, UNIQUE, foreign keys, collations, ON CONFLICT,
        // WITHOUT ROWID, STRICT. The declaration must be the shipped one, token for token.
        std::vector<std::string> a = sqlTokens((*declared)[3]), b = sqlTokens(table[3]);
        for (size_t t = 0; t < a.size() || t < b.size(); t++) {
            if (t >= a.size() || t >= b.size() || a[t] != b[t]) {
                std::string got = t < a.size() ? quoted(a[t]) : "its end";
                std::string want = t < b.size() ? quoted(b[t]) : "its end";
                return refuse(why, name + " is not declared as the shipped table: " + got + " where that has " +
                                       want + " (a constraint of its own)");
            }
        }
    }
    return true;
}

struct TextColumn {
    const char *name;
    size_t width; // of the record field, its terminator included
};

struct TableRows {
    const char *table;
    std::vector<TextColumn> texts;
};

bool checkTexts(sqlite3 *db, const TableRows &t, std::string *why)
{
    for (const TextColumn &c : t.texts) {
        // Measured as the readers get the text (UTF-8, whatever encoding the file keeps its texts in).
        // Names are this file's constants, never a value of the file under check.
        Rows rows;
        if (!query(db, std::string("SELECT ID, ") + c.name + " FROM " + t.table + " ORDER BY ID", &rows)) {
            return refuse(why, std::string("the rows of ") + t.table + " do not read: " + sqlite3_errmsg(db));
        }
        for (const auto &r : rows) {
            const std::string &text = r[1];
            if (text == kNull) {
                continue;
            }
            if (text.find('\0') != std::string::npos) {
                return refuse(why, "row ID " + r[0] + " of " + t.table + ": " + c.name + " holds a zero byte");
            }
            if (text.size() >= c.width) {
                return refuse(why, "row ID " + r[0] + " of " + t.table + ": " + c.name + " has " +
                                       std::to_string(text.size()) + " bytes, more than the " +
                                       std::to_string(c.width - 1) + " of its field");
            }
        }
    }
    return true;
}

// Every row the selection names read by id through store, with store's record check, and its channel.
bool checkRecords(sqlite3 *db, Database *store, const char *table, const char *selection, std::string *why)
{
    Rows ids;
    if (!query(db, std::string("SELECT ID FROM ") + table + selection + " ORDER BY ID", &ids)) {
        return refuse(why, std::string("the rows of ") + table + " do not read: " + sqlite3_errmsg(db));
    }
    for (const auto &row : ids) {
        long long id = strtoll(row[0].c_str(), nullptr, 10);
        if (id < INT_MIN || id > INT_MAX) {
            return refuse(why, "row ID " + row[0] + " of " + table + ": the record cannot hold that ID");
        }
        DeviceInfo record;
        if (store->getDeviceByID(&record, static_cast<int>(id)) != 1) {
            return refuse(why, "row ID " + row[0] + " of " + table + " fails the record check of its store");
        }
        if (record.channel < 1 || record.channel > 256) {
            return refuse(why, "row ID " + row[0] + " of " + table + " has the channel " +
                                   std::to_string(record.channel) + ", outside 1..256");
        }
    }
    return true;
}

bool readsWhole(Database *store)
{
    DeviceInfo *list = nullptr;
    int count = 0;
    int n = store->getDevice(&list, &count);
    free(list);
    return n >= 0;
}
} // namespace

bool checkDeviceDatabase(const char *path, const char *shippedSchemaSql, std::string *why)
{
    if (path == nullptr || shippedSchemaSql == nullptr) {
        return refuse(why, "no file");
    }
    ScratchCopy copy;
    if (!copy.make(path, "devices.db")) {
        return refuse(why, "no private copy can be made of it");
    }
    {
        Db db;
        Rows rows;
        if (!db.open(copy.path(), true) || !query(db.get(), "PRAGMA integrity_check", &rows)) {
            return refuse(why, std::string("it is no intact SQLite database: ") + db.error());
        }
        if (rows.size() != 1 || rows[0][0] != "ok") {
            return refuse(why, "it is no intact SQLite database: its integrity check fails");
        }
    }
    // As at start: the columns of older files appended, then the file read.
    fixTable(copy.path());

    Db db, shipped;
    if (!db.open(copy.path(), true)) {
        return refuse(why, std::string("it does not open: ") + db.error());
    }
    if (!shipped.open(":memory:", false) || sqlite3_exec(shipped.get(), shippedSchemaSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return refuse(why, "the shipped schema does not build");
    }
    if (!checkSchema(db.get(), shipped.get(), why)) {
        return false;
    }

    const DeviceInfo d;
    const TableRows kTables[] = {
        {"VIDEO_CONFERENCE_DEVICES",
         {{"IP", sizeof(d.ip)},
          {"CTRL_USERNAME", sizeof(d.ctrlUsername)},
          {"CTRL_PASSWORD", sizeof(d.ctrlPassword)},
          {"RTSP_USERNAME", sizeof(d.rtspUsername)},
          {"RTSP_PASSWORD", sizeof(d.rtspPassword)},
          {"RTSP_URL", sizeof(d.rtspUrl)}}},
        {"CCTV_DEVICES",
         {{"IP", sizeof(d.ip)}, {"CTRL_USERNAME", sizeof(d.ctrlUsername)}, {"CTRL_PASSWORD", sizeof(d.ctrlPassword)}}},
    };
    for (const TableRows &t : kTables) {
        Rows count;
        if (!query(db.get(), std::string("SELECT count(*) FROM ") + t.table, &count) || count.size() != 1) {
            return refuse(why, std::string("the rows of ") + t.table + " do not read: " + db.error());
        }
        if (atol(count[0][0].c_str()) > DEVICE_DB_MAX_ROWS) {
            return refuse(why, std::string(t.table) + " holds " + count[0][0] + " rows, more than " +
                                   std::to_string(DEVICE_DB_MAX_ROWS));
        }
        if (!checkTexts(db.get(), t, why)) {
            return false;
        }
    }
    Rows stray;
    if (!query(db.get(),
               "SELECT ID FROM CCTV_DEVICES WHERE DEVICE_TYPE IS NULL OR DEVICE_TYPE NOT IN ('onvif', 'pelcod', "
               "'pelcop') ORDER BY ID LIMIT 1",
               &stray)) {
        return refuse(why, std::string("the rows of CCTV_DEVICES do not read: ") + db.error());
    }
    if (!stray.empty()) {
        return refuse(why, "row ID " + stray[0][0] + " of CCTV_DEVICES has a DEVICE_TYPE that no store reads");
    }

    DatabaseVideoConf videoConf(copy.path());
    DatabaseCCTVOnvif onvif(copy.path());
    DatabaseCCTVPelco pelco(copy.path());
    if (videoConf.init() != 0 || onvif.init() != 0 || pelco.init() != 0) {
        return refuse(why, "out of memory");
    }
    if (!checkRecords(db.get(), &videoConf, "VIDEO_CONFERENCE_DEVICES", "", why) ||
        !checkRecords(db.get(), &onvif, "CCTV_DEVICES", " WHERE DEVICE_TYPE = 'onvif'", why) ||
        !checkRecords(db.get(), &pelco, "CCTV_DEVICES", " WHERE DEVICE_TYPE IN ('pelcod', 'pelcop')", why)) {
        return false;
    }
    if (!readsWhole(&videoConf)) {
        return refuse(why, "the camera list does not read");
    }
    if (!readsWhole(&onvif) || !readsWhole(&pelco)) {
        return refuse(why, "the CCTV camera lists do not read");
    }
    return true;
}

bool checkSettingsFile(const char *name, const char *path, const char *shippedSchemaSql, std::string *why)
{
    static const struct {
        const char *name;
        bool (*check)(const char *path, std::string *why);
    } kFiles[] = {
        {"config.xml", checkConfigXml},
        {"mac.xml", checkMacXml},
        {"web.xml", checkWebXml},
        {"custom_button.xml", checkCustomButtonXml},
    };
    if (name == nullptr || path == nullptr) {
        return refuse(why, "no file");
    }
    if (strcmp(name, "devices.db") == 0) {
        return checkDeviceDatabase(path, shippedSchemaSql, why);
    }
    for (const auto &f : kFiles) {
        if (strcmp(name, f.name) == 0) {
            return f.check(path, why);
        }
    }
    return refuse(why, "no settings file of the unit has this name");
}
