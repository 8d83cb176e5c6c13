// Helpers of the store tests: a temporary directory per test, whole-file reads and writes, the
// shipped factory files and SQL fixtures.
#pragma once

#include <functional>
#include <string>

namespace storetest {

// The names in a directory, sorted, joined by blanks.
std::string listDirectory(const std::string &path);

// A fresh directory under /tmp, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return mPath; }
    std::string file(const std::string &name) const { return mPath + "/" + name; }
    std::string listing() const { return listDirectory(mPath); }

private:
    std::string mPath;
};

// Removes path with everything below it, links not followed.
void removeTree(const std::string &path);

std::string readFile(const std::string &path);
bool writeFile(const std::string &path, const std::string &data);
bool fileExists(const std::string &path);

// A file of the shipped factory tree (relative to platform/factory/mtd, e.g. "param/config/config.xml").
std::string factoryFile(const std::string &relative);
// A fixture file of tests/store/fixtures.
std::string fixtureFile(const std::string &name);

// text with the first occurrence of from replaced by to; the test fails when from is not there.
std::string replaceOnce(const std::string &text, const std::string &from, const std::string &to);
// The text of config.xml with the whole line of leaf <name> removed.
std::string withoutLeaf(const std::string &xml, const std::string &name);
// The text of the leaf <name> in xml ("" when absent), as stored.
std::string leafText(const std::string &xml, const std::string &name);

// How often needle occurs in haystack.
size_t countOf(const std::string &haystack, const std::string &needle);

// Creates the SQLite file path from SQL text; true on success.
bool makeDatabase(const std::string &path, const std::string &sql);
// Runs SQL on an existing file; true on success.
bool execSql(const std::string &path, const std::string &sql);
// The first column of the first row of a query as text ("" for none).
std::string querySql(const std::string &path, const std::string &sql);

// Runs body in a forked child with a mount namespace of its own (a user namespace too when not root),
// where a tmpfs with the given mount options lies over dir, so that a full or read-only flash can be
// made without touching this machine. The child's exit code: 0 when every CHILD_CHECK held, 1 when one
// failed (printed on standard error), 77 when no namespace or tmpfs could be made.
int runOnSmallTmpfs(const std::string &dir, const char *options, const std::function<void()> &body);

// Checks inside runOnSmallTmpfs's body, where gtest's assertions would not reach the parent.
extern int childFailures;
#define CHILD_CHECK(cond)                                                                      \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);           \
            storetest::childFailures++;                                                        \
        }                                                                                      \
    } while (0)

} // namespace storetest
