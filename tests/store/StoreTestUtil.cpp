// Helpers of the store tests; see StoreTestUtil.h.
#include "tests/store/StoreTestUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace storetest {

namespace {
// Gives the store tests their scratch directories, whole-file and XML text helpers, one-shot
// SQLite access and a forked child that runs a test body over a tmpfs of its own. TempDir creates
// its directory in the constructor and clears it in the destructor through removeTree, for which
// this callback deletes one entry at a time. runOnSmallTmpfs isolates the child's mounts before it
// mounts anything, and the verdict comes back as an exit code, because childFailures is counted in
// the child's copy of memory.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

// Sends the text in a single write and counts a short one as failure, since the kernel takes an id
// map in one write and not in pieces.
bool writeProcFile(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// A private mount namespace for this process (user namespace too when not root), so the tmpfs the
// test mounts exists for it alone and disappears with it.
bool enterPrivateMountNamespace()
{
    // The ids are read before unshare: in a new user namespace without a map, getuid and getgid
    // return the overflow id instead of the real one.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            return false;
        }
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return false;
        }
        // An unprivileged process may write gid_map only after setgroups is denied. The result is
        // not checked here, because a deny that was needed and failed makes the gid_map write
        // below fail.
        writeProcFile("/proc/self/setgroups", "deny");
        // Maps a single id: for uid 1000 the text is "0 1000 1", so id 0 inside is 1000 outside,
        // over a range of one.
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    // A new mount namespace can inherit shared propagation from its parent. Making the whole tree
    // private keeps the later tmpfs from showing up outside the child.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
} // namespace

TempDir::TempDir()
{
    // mkdtemp fills in the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/store-test-XXXXXX";
    char *dir = mkdtemp(tmpl);
    EXPECT_NE(dir, nullptr);
    mPath = dir != nullptr ? dir : "/nonexistent";
}

TempDir::~TempDir()
{
    // A prefix test: the "/nonexistent" fallback of a failed constructor does not match, so
    // nothing is removed for it.
    if (mPath.rfind("/tmp/store-test-", 0) == 0) {
        removeTree(mPath);
    }
}

// FTW_DEPTH visits the contents before their directory, which remove can delete only once it is
// empty.
void removeTree(const std::string &path) { nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

int childFailures;

int runOnSmallTmpfs(const std::string &dir, const char *options, const std::function<void()> &body)
{
    // Output still buffered at the fork would be copied into the child and printed a second time
    // by the child's own flush.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << strerror(errno);
        return 1;
    }
    if (pid == 0) {
        if (!enterPrivateMountNamespace()) {
            _exit(77);
        }
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0) {
            fprintf(stderr, "mount tmpfs: %s\n", strerror(errno));
            _exit(77);
        }
        // The fork copies the parent's count, so it starts again from zero for this body.
        childFailures = 0;
        body();
        // _exit does not flush stdio buffers, so what the body printed has to be pushed out first.
        fflush(nullptr);
        _exit(childFailures == 0 ? 0 : 1);
    }
    int status = 0;
    // A child killed by a signal has no exit code; it is reported here and returns 1, like a
    // failed check.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not exit normally";
        return 1;
    }
    return WEXITSTATUS(status);
}

std::string listDirectory(const std::string &path)
{
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (d == nullptr) {
        return "";
    }
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") {
            names.push_back(n);
        }
    }
    closedir(d);
    // readdir promises no order, so sorting is what lets a test compare the result with a fixed
    // string.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string &n : names) {
        out += (out.empty() ? "" : " ") + n;
    }
    return out;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    return static_cast<bool>(out);
}

bool fileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

std::string factoryFile(const std::string &relative) { return std::string(PTZ_FACTORY_DIR) + "/mtd/" + relative; }

std::string fixtureFile(const std::string &name) { return std::string(PTZ_STORE_FIXTURES) + "/" + name; }

std::string replaceOnce(const std::string &text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture text lacks " << from;
    // EXPECT_NE records the failure but does not stop the function, so the missing case still
    // needs a return of its own.
    if (at == std::string::npos) {
        return text;
    }
    return text.substr(0, at) + to + text.substr(at + from.size());
}

std::string withoutLeaf(const std::string &xml, const std::string &name)
{
    size_t at = xml.find("<" + name + ">");
    EXPECT_NE(at, std::string::npos) << "no leaf " << name;
    if (at == std::string::npos) {
        return xml;
    }
    // For a leaf on the first line rfind returns npos, and npos + 1 wraps to 0, the start of the
    // text.
    size_t begin = xml.rfind('\n', at) + 1;
    size_t end = xml.find('\n', at) + 1;
    return xml.substr(0, begin) + xml.substr(end);
}

std::string leafText(const std::string &xml, const std::string &name)
{
    std::string open = "<" + name + ">";
    size_t at = xml.find(open);
    if (at == std::string::npos) {
        return "";
    }
    at += open.size();
    size_t end = xml.find("</" + name + ">", at);
    return end == std::string::npos ? "" : xml.substr(at, end - at);
}

size_t countOf(const std::string &haystack, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) {
        n++;
    }
    return n;
}

bool makeDatabase(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed after a failed open as well, since SQLite usually hands out a handle even then;
    // closing a null one does nothing.
    sqlite3_close(db);
    return ok;
}

bool execSql(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error and does not become a new empty
    // database.
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::string querySql(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char *t = sqlite3_column_text(stmt, 0);
            // The text belongs to the statement, so it is copied before the finalize below. An SQL
            // NULL becomes "", the same as no row.
            out = t != nullptr ? reinterpret_cast<const char *>(t) : "";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

} // namespace storetest
