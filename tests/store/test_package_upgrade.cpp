// The upgrade package installer on real files: what a valid package leaves in the staging tree, what
// a hostile or broken one is refused with before anything is written, and what a failure half way
// leaves behind (nothing, and above all no status file).
#include "store/PackageUpgrade.h"

#include <algorithm>
#include <ftw.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

#include "tests/store/StoreTestUtil.h"
#include "tests/store/UpgradePackageBuilder.h"

using namespace storetest;

namespace {

// Builds upgrade packages in memory, installs them into a temporary flash directory and compares
// the return code, the log and the resulting tree. Packages lie in a second temporary directory,
// so a listing of the flash shows what the installer left there, next to a sentinel file whose
// text must not change. The refusal table takes a package known to pass and gives it one defect
// per row. The last two tests make the writing itself fail, once through a name clash and once
// through a full file system.
std::vector<std::string> *gTreeLines;
// nftw hands no user pointer to its callback, so the target list and root length travel through
// these two globals; two listings must not run at the same time.
size_t gTreeRootLen;

int addTreeLine(const char *path, const struct stat *st, int type, struct FTW *)
{
    // The walk also reports the root itself, whose path is no longer than the root text, and it is
    // left out.
    if (strlen(path) <= gTreeRootLen) {
        return 0;
    }
    char line[512];
    // The extra 1 skips the slash: with root "/t/update", 9 characters, the entry "/t/update/bin"
    // is listed from position 10 as "bin". The root must therefore come without a trailing slash.
    snprintf(line, sizeof(line), "%c %03o %s", S_ISDIR(st->st_mode) ? 'd' : (S_ISREG(st->st_mode) ? 'f' : '?'),
             static_cast<unsigned>(st->st_mode & 0777), path + gTreeRootLen + 1);
    gTreeLines->push_back(line);
    // Any other value would stop the walk at this entry.
    return 0;
}

// Every entry below root as "d|f mode relative/path", sorted, one a line.
std::string treeListing(const std::string &root)
{
    std::vector<std::string> lines;
    gTreeLines = &lines;
    gTreeRootLen = root.size();
    // FTW_PHYS reports symbolic links as such and does not follow them, so a link in the tree
    // shows up as '?' and cannot lead the walk outside.
    nftw(root.c_str(), addTreeLine, 16, FTW_PHYS);
    // Whole lines are sorted, so directories come first, then files by mode and then by path: the
    // status file with mode 644 precedes all files with 755. The order in which the file system
    // returns entries does not matter.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &l : lines) {
        out += l + "\n";
    }
    return out;
}

bool isDirectory(const std::string &path)
{
    struct stat st;
    // lstat keeps a symbolic link to a directory from passing as one.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class PackageUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(writeFile(sentinel(), "outside the staging tree\n")); }

    std::string root() const { return flash.file("update"); }
    std::string mcu() const { return flash.file("mcu"); }
    std::string sentinel() const { return flash.file("sentinel"); }
    std::string staged(const std::string &relative) const { return readFile(root() + "/" + relative); }

    // Writes the package and installs it into the temporary flash; the log goes to *log when given.
    int install(const std::string &package, std::string *log = nullptr)
    {
        // Not an ASSERT, because those return without a value and cannot stand in a function that
        // returns int.
        EXPECT_TRUE(writeFile(packagePath(), package));
        if (log == nullptr) {
            return packageUpgradeInto(packagePath().c_str(), UPGRADE_PRODUCT_ID, root().c_str(), mcu().c_str());
        }
        testing::internal::CaptureStdout();
        // The installer reports its reasons on stdout, so capturing that is how a test learns why
        // a package was refused.
        int rc = packageUpgradeInto(packagePath().c_str(), UPGRADE_PRODUCT_ID, root().c_str(), mcu().c_str());
        *log = testing::internal::GetCapturedStdout();
        return rc;
    }
    std::string packagePath() const { return uploads.file("package.bin"); }

    // Two directories, so that the package itself does not appear in listings of the flash.
    TempDir flash;
    TempDir uploads;
};

TEST_F(PackageUpgradeTest, ValidPackageIsStagedWholeWithModesAndStatusFile)
{
    UpgradePackageBuilder b;
    b.setRootText("..\\..\\etc\\"); // entry 0 is the staging root whatever it says
    int bin = b.addDir("bin\\");
    int js = b.addDir("www\\js");
    int keypad = b.addDir("mcu\\");
    // 3145735 bytes, which in pieces of 2048 is 1536 full ones and a last one of 7, so a large
    // file also ends in a short piece.
    const std::string big = patternData(3 * 1024 * 1024 + 7, 1);
    const std::string chunks = patternData(5000, 2); // 2048 + 2048 + 904
    // 4097 bytes leave a single byte after two pieces of 2048.
    const std::string image = patternData(4096 + 1, 3);
    b.addFile(0, "readme.txt", "top level\n");
    b.addFile(bin, "ptz_keyboard", big);
    b.addFile(js, "app.js", "first\n");
    b.addFile(bin, "five", chunks);
    b.addFile(keypad, "keyboard.bin", image);
    b.addFile(0, "empty", "");
    // Same directory and same name as the earlier entry: duplicates are allowed and the later one
    // replaces the first.
    b.addFile(js, "app.js", "second wins\n");
    // The model file is what ties a package to the product; without it the install is refused.
    b.addModel();

    ASSERT_EQ(install(b.bytes()), 0);
    EXPECT_EQ(staged("readme.txt"), "top level\n");
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
    EXPECT_TRUE(staged("bin/ptz_keyboard") == big);
    EXPECT_TRUE(staged("bin/five") == chunks);
    EXPECT_TRUE(staged("mcu/keyboard.bin") == image);
    EXPECT_EQ(staged("www/js/app.js"), "second wins\n");
    EXPECT_EQ(staged("model/model"), "ZENTAK");
    EXPECT_EQ(staged("upgradeStatus"), "success\n");
    // The package names neither file nor html, so the installer makes these itself, along with www
    // as the parent of www/js. Packaged files get mode 755, even plain text, while the status file
    // the installer writes has 644.
    EXPECT_EQ(treeListing(root()),
              "d 755 bin\n"
              "d 755 file\n"
              "d 755 html\n"
              "d 755 mcu\n"
              "d 755 model\n"
              "d 755 www\n"
              "d 755 www/js\n"
              "f 644 upgradeStatus\n"
              "f 755 bin/five\n"
              "f 755 bin/ptz_keyboard\n"
              "f 755 empty\n"
              "f 755 mcu/keyboard.bin\n"
              "f 755 model/model\n"
              "f 755 readme.txt\n"
              "f 755 www/js/app.js\n");
    // The keypad image's directory is made for the platform, which moves the image there.
    EXPECT_TRUE(isDirectory(mcu()));
    // The keypad image stays in the staging tree; its final directory is made but left empty.
    EXPECT_EQ(listDirectory(mcu()), "");
    EXPECT_EQ(flash.listing(), "mcu sentinel update");
    EXPECT_EQ(readFile(sentinel()), "outside the staging tree\n");
}

TEST_F(PackageUpgradeTest, StagingIntoAnExistingTreeReplacesItsStatusFileAndKeepsTheKeypadDirectory)
{
    ASSERT_EQ(mkdir(root().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(mcu().c_str(), 0755), 0);
    // The old status text must be replaced as a whole and not appended to or kept.
    ASSERT_TRUE(writeFile(root() + "/upgradeStatus", "stale"));
    ASSERT_TRUE(writeFile(mcu() + "/updateInfo.xml", "<info/>"));
    UpgradePackageBuilder b;
    b.addModel();
    b.addFile(0, "keyboard.bin", "image");
    ASSERT_EQ(install(b.bytes()), 0);
    EXPECT_EQ(staged("upgradeStatus"), "success\n");
    EXPECT_EQ(staged("keyboard.bin"), "image");
    // An existing keypad directory is used as it is, with its contents untouched.
    EXPECT_EQ(readFile(mcu() + "/updateInfo.xml"), "<info/>");
}

TEST_F(PackageUpgradeTest, MissingArgumentsAndUnreadablePackagesFail)
{
    UpgradePackageBuilder b;
    b.addModel();
    ASSERT_TRUE(writeFile(packagePath(), b.bytes()));
    // This form takes no target directories, so the test calls it just with arguments that must be
    // refused.
    EXPECT_EQ(packageUpgrade(nullptr, UPGRADE_PRODUCT_ID), -1);
    EXPECT_EQ(packageUpgrade(packagePath().c_str(), nullptr), -1);

    // The second path is a directory, which exists but cannot be read as a package; it has to earn
    // the same log line as an absent file.
    for (const std::string &path : {uploads.file("absent.bin"), uploads.path()}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(packageUpgradeInto(path.c_str(), UPGRADE_PRODUCT_ID, root().c_str(), mcu().c_str()), -1);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(path + " open fail..."), std::string::npos) << log;
    }
    EXPECT_EQ(flash.listing(), "sentinel");
}

// A package that is refused before anything is written: the row's bytes and the log line it earns.
struct Refusal {
    const char *label;
    // A function and not finished bytes, so each package is built inside the running test and not
    // during static initialisation.
    std::function<std::string()> make;
    // A part of the expected output, searched for anywhere in the captured log.
    const char *log;
};

// Two good files first, so that a refusal that came late would have written them.
UpgradePackageBuilder goodStart()
{
    // This uses up directories 0 (the root) and 1 (bin) and files 0 and 1. Whatever a row adds
    // next is therefore number 2, which is why the expected log lines speak of "dir 2" and "file
    // 2".
    UpgradePackageBuilder b;
    int bin = b.addDir("bin\\");
    b.addFile(0, "first", "1");
    b.addFile(bin, "second", "2");
    return b;
}

std::string goodPackage()
{
    UpgradePackageBuilder b = goodStart();
    b.addModel();
    return b.bytes();
}

// The good package with field bytes patched: files 0 and 1 as in goodStart, dirs 0..2, model file 2.
std::string patchedInt(size_t at, int32_t value)
{
    std::string p = goodPackage();
    // Written over the finished bytes, so the header can contradict the contents in ways the
    // builder's own calls would not produce.
    putInt(p, at, value);
    return p;
}

std::string withDir(const std::string &text)
{
    UpgradePackageBuilder b = goodStart();
    int d = b.addDir(text);
    // A file is placed in the bad directory, so an installer that accepted the name would have
    // something to write through it.
    b.addFile(d, "victim", "x");
    b.addModel();
    return b.bytes();
}

std::string withFileName(const std::string &name)
{
    UpgradePackageBuilder b = goodStart();
    // The file goes into directory 1, bin, so a name with ".." would climb out of a subdirectory
    // and not just out of the root.
    b.addFile(1, name, "x");
    b.addModel();
    return b.bytes();
}

std::string withModelText(const std::string &text)
{
    UpgradePackageBuilder b = goodStart();
    b.addModel(text);
    return b.bytes();
}

// Each row has one defect and names the log line it must cause, which shows that the package
// failed for that reason and not for another. Counts are tried just past their ranges, at 21
// directories and 513 files, and below zero. A file count of 4 with three files listed makes the
// installer read a blank entry, which fails on its empty name.
const Refusal kRefusals[] = {
    {"upper-case file flag", [] { std::string p = goodPackage(); putBytes(p, 0, "UPDF"); return p; },
     "file flag is not normal[UPDF]"},
    {"wrong sub flag", [] { std::string p = goodPackage(); putBytes(p, 4, "updx"); return p; },
     "sub flag is not normal[updx]"},
    {"header one byte short", [] { return goodPackage().substr(0, UpgradePackageBuilder::kHeaderSize - 1); },
     "header is short"},
    {"empty file", [] { return std::string(); }, "header is short"},
    {"no file entries", [] { return patchedInt(UpgradePackageBuilder::kFileCountAt, 0); }, "not find model file"},
    {"model text with a line end", [] { return withModelText("ZENTAK\n"); }, "model is not ZENTAK"},
    {"model text of another product", [] { return withModelText("ZENTAX"); }, "model is not ZENTAK"},
    {"model text empty", [] { return withModelText(""); }, "model is not ZENTAK"},
    {"model file in another directory",
     [] {
         UpgradePackageBuilder b = goodStart();
         // Name and text are right, but the directory is "models" and not "model": the file counts
         // only in its own place.
         b.addFile(b.addDir("models\\"), "model", "ZENTAK");
         return b.bytes();
     },
     "not find model file"},
    {"dir count 0", [] { return patchedInt(UpgradePackageBuilder::kDirCountAt, 0); }, "dir count is not normal[0]"},
    {"dir count 21", [] { return patchedInt(UpgradePackageBuilder::kDirCountAt, 21); }, "dir count is not normal[21]"},
    {"dir count negative", [] { return patchedInt(UpgradePackageBuilder::kDirCountAt, -1); },
     "dir count is not normal[-1]"},
    {"file count 513", [] { return patchedInt(UpgradePackageBuilder::kFileCountAt, 513); },
     "file count is not normal[513]"},
    {"file count negative", [] { return patchedInt(UpgradePackageBuilder::kFileCountAt, -5); },
     "file count is not normal[-5]"},
    {"file count beyond the listed entries", [] { return patchedInt(UpgradePackageBuilder::kFileCountAt, 4); },
     "file 3 name is not normal"},
    {"dir index equal to the dir count", [] { return patchedInt(UpgradePackageBuilder::fileAt(1), 3); },
     "file 1 dir index is not normal[3]"},
    {"dir index negative", [] { return patchedInt(UpgradePackageBuilder::fileAt(1), -1); },
     "file 1 dir index is not normal[-1]"},
    {"offset at the end", [] {
         std::string p = goodPackage();
         // The package size is the first position behind its last byte, so even one byte of data
         // would lie outside.
         putInt(p, UpgradePackageBuilder::fileOffsetAt(1), static_cast<int32_t>(p.size()));
         return p;
     }, "file 1 data is outside the package"},
    {"size one past the end", [] {
         std::string p = goodPackage();
         int32_t allData = static_cast<int32_t>(p.size() - UpgradePackageBuilder::kHeaderSize);
         // allData is everything behind the header, the most a file at the start of the data can
         // have; one byte more ends past the package.
         putInt(p, UpgradePackageBuilder::fileSizeAt(0), allData + 1);
         return p;
     }, "file 0 data is outside the package"},
    {"offset negative", [] { return patchedInt(UpgradePackageBuilder::fileOffsetAt(0), -1); },
     "file 0 data is outside the package"},
    {"size negative", [] { return patchedInt(UpgradePackageBuilder::fileSizeAt(0), -1); },
     "file 0 data is outside the package"},
    {"offset and size that wrap in 32 bits", [] {
         std::string p = patchedInt(UpgradePackageBuilder::fileOffsetAt(0), 0x7fffffff);
         // The two add up to 0xfffffffe, which is -2 as a signed 32-bit number and would pass a
         // test for "not beyond the end". The range check must therefore not rely on a 32-bit sum.
         putInt(p, UpgradePackageBuilder::fileSizeAt(0), 0x7fffffff);
         return p;
     }, "file 0 data is outside the package"},
    {"dir ..\\", [] { return withDir("..\\"); }, "dir 2 name is not normal"},
    {"dir ..", [] { return withDir(".."); }, "dir 2 name is not normal"},
    {"dir .. inside", [] { return withDir("a\\..\\..\\b"); }, "dir 2 name is not normal"},
    {"dir .\\", [] { return withDir(".\\"); }, "dir 2 name is not normal"},
    {"dir with a slash", [] { return withDir("a/b\\"); }, "dir 2 name is not normal"},
    {"dir absolute", [] { return withDir("/etc"); }, "dir 2 name is not normal"},
    {"dir with a leading separator", [] { return withDir("\\etc"); }, "dir 2 name is not normal"},
    {"dir with an empty inner part", [] { return withDir("a\\\\b"); }, "dir 2 name is not normal"},
    {"dir with two trailing separators", [] { return withDir("a\\\\"); }, "dir 2 name is not normal"},
    {"dir unterminated", [] { return withDir(std::string(32, 'd')); }, "dir 2 name is not normal"},
    {"file ../x", [] { return withFileName("../x"); }, "file 2 name is not normal"},
    {"file ..\\", [] { return withFileName("..\\"); }, "file 2 name is not normal"},
    {"file ..", [] { return withFileName(".."); }, "file 2 name is not normal"},
    {"file .", [] { return withFileName("."); }, "file 2 name is not normal"},
    {"file with a slash", [] { return withFileName("a/b"); }, "file 2 name is not normal"},
    {"file with a separator", [] { return withFileName("a\\b"); }, "file 2 name is not normal"},
    {"file name empty", [] { return withFileName(""); }, "file 2 name is not normal"},
    {"file unterminated", [] { return withFileName(std::string(32, 'f')); }, "file 2 name is not normal"},
    {"status file in the staging root",
     [] {
         UpgradePackageBuilder b = goodStart();
         // A package may not bring its own status file: in the staging root it would announce
         // success whatever became of the remaining files.
         b.addFile(0, "upgradeStatus", "success\n");
         b.addModel();
         return b.bytes();
     },
     "file 2 name is not normal"},
};

TEST_F(PackageUpgradeTest, RefusedPackagesWriteNothing)
{
    // An earlier tree stays as it was: a refusal touches nothing, not even to clean up.
    ASSERT_EQ(mkdir(root().c_str(), 0700), 0);
    ASSERT_TRUE(writeFile(root() + "/old", "old"));
    const std::string before = treeListing(flash.path());
    // The control case: since this package installs, each refusal below is due to what its row
    // changed. It also alters the tree, which is why the loop builds the starting state anew.
    ASSERT_EQ(install(goodPackage()), 0) << "the unpatched package must pass";
    for (const Refusal &r : kRefusals) {
        SCOPED_TRACE(r.label);
        removeTree(root());
        // The control install, or a row wrongly accepted, leaves a keypad directory that the
        // listing in before does not have.
        removeTree(mcu());
        ASSERT_EQ(mkdir(root().c_str(), 0700), 0);
        ASSERT_TRUE(writeFile(root() + "/old", "old"));
        std::string log;
        EXPECT_EQ(install(r.make(), &log), -1);
        EXPECT_NE(log.find(r.log), std::string::npos) << log;
        EXPECT_EQ(treeListing(flash.path()), before);
        // The listing shows names and modes but no contents, so the sentinel's text is checked
        // separately.
        EXPECT_EQ(readFile(sentinel()), "outside the staging tree\n");
    }
}

// Failures while writing: the run ends with -1 and leaves no tree, so no status file vouches for
// half of one, and the keypad directory it made is gone too.
TEST_F(PackageUpgradeTest, FailureHalfWayRemovesTheTree)
{
    ASSERT_EQ(mkdir(root().c_str(), 0755), 0);
    // A status file from an earlier success is the worst thing to leave behind here, as it would
    // vouch for the broken tree.
    ASSERT_TRUE(writeFile(root() + "/upgradeStatus", "success\n"));
    UpgradePackageBuilder b;
    b.addFile(0, "first", "1");
    b.addFile(0, "keyboard.bin", "image");
    // The installer has made a directory called "file", and a regular file cannot be renamed onto
    // a directory. The two entries before it are already written by then.
    b.addFile(0, "file", "a file where the tree has a directory");
    b.addModel();
    std::string log;
    EXPECT_EQ(install(b.bytes(), &log), -1);
    EXPECT_NE(log.find("rename"), std::string::npos) << log;
    // Unlike a refusal, a failure while writing removes the staging directory even though it
    // existed before the call.
    EXPECT_EQ(flash.listing(), "sentinel");
}

TEST_F(PackageUpgradeTest, FullFlashHalfWayLeavesNoTreeAndNoStatusFile)
{
    UpgradePackageBuilder b;
    int bin = b.addDir("bin\\");
    b.addFile(0, "first", patternData(20000, 4));
    b.addFile(0, "keyboard.bin", "image");
    // 1048576 bytes cannot fit on the 262144-byte file system below, while the 20000 bytes of the
    // first file do, so the space runs out at the third entry.
    b.addFile(bin, "too_big", patternData(1024 * 1024, 5));
    b.addModel();
    // The package lies outside the small file system and takes none of its space.
    ASSERT_TRUE(writeFile(packagePath(), b.bytes()));
    std::string dir = flash.path();
    std::string package = packagePath();
    int rc = runOnSmallTmpfs(dir, "size=256k,mode=0755", [&] {
        // The new file system is mounted over the flash directory and hides the sentinel from
        // SetUp, so the child writes its own. CHILD_CHECK is used because the test framework's
        // macros would record a failure in the child process, not in this one.
        CHILD_CHECK(writeFile(dir + "/sentinel", "outside the staging tree\n"));
        int result = packageUpgradeInto(package.c_str(), UPGRADE_PRODUCT_ID, (dir + "/update").c_str(),
                                        (dir + "/mcu").c_str());
        CHILD_CHECK(result == -1);
        // Both the staging tree and the keypad directory must be gone, although the file system
        // was full when the clean-up began.
        CHILD_CHECK(listDirectory(dir) == "sentinel");
        CHILD_CHECK(readFile(dir + "/sentinel") == "outside the staging tree\n");
    });
    // The value 77 means that the small file system could not be set up; the test is then skipped
    // and not failed.
    if (rc == 77) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(rc, 0) << "see the child's failed checks above";
}

} // namespace
