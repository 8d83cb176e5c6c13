// What a settings write leaves behind when the flash is full or read-only, and when several threads
// save at once: the old file byte for byte, no temporary file, no lost change.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "store/AtomicFile.h"
#include "store/ConfigXml.h"
#include "store/MacXml.h"
#include "tests/store/StoreTestUtil.h"

using namespace storetest;

namespace {
// While gRecordSyncs is set, the size each regular file has when it is synced.
std::atomic<bool> gRecordSyncs{false};
std::mutex gSyncMutex;
std::vector<long long> gSyncedSizes;
} // namespace

// This program's fsync notes what a file holds at the moment it is synced, then syncs it.
extern "C" int fsync(int fd)
{
    struct stat st;
    if (gRecordSyncs && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::lock_guard<std::mutex> lock(gSyncMutex);
        gSyncedSizes.push_back(static_cast<long long>(st.st_size));
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {
// Fills the file system of dir up to the last byte.
void fillUp(const std::string &path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    char block[4096];
    memset(block, 'x', sizeof(block));
    while (write(fd, block, sizeof(block)) > 0) {
    }
    while (write(fd, block, 1) > 0) {
    }
    close(fd);
}

// Runs in a child process: everything here happens on a small tmpfs of its own.
void fullAndReadOnlyFlash(const std::string &dir, const std::string &config, const std::string &mac)
{
    std::string configPath = dir + "/config.xml";
    std::string macPath = dir + "/mac.xml";
    CHILD_CHECK(writeFile(configPath, config));
    CHILD_CHECK(writeFile(macPath, mac));
    fillUp(dir + "/filler");

    SysSetting s = {};
    DisableFunc d = {1, 1, 1, 1, 1};
    CHILD_CHECK(xmlModifyPanSpeedGrade(configPath.c_str(), 3) == XML_ERR_FAIL);
    CHILD_CHECK(xmlModifySysSetting(configPath.c_str(), &s) == XML_ERR_FAIL);
    CHILD_CHECK(xmlModifyViscaResponse(configPath.c_str(), true) == XML_ERR_FAIL);
    CHILD_CHECK(xmlModifyJoystickX(configPath.c_str(), 5) == XML_ERR_JOYSTICK_X);
    CHILD_CHECK(modifyDisableFunc(configPath.c_str(), &d) == -1);
    CHILD_CHECK(xmlModifyMac(macPath.c_str(), "02:11:22:33:44:55") == XML_ERR_FAIL);
    CHILD_CHECK(readFile(configPath) == config);
    CHILD_CHECK(readFile(macPath) == mac);
    CHILD_CHECK(listDirectory(dir) == "config.xml filler mac.xml");

    // With room again the same write goes through.
    CHILD_CHECK(unlink((dir + "/filler").c_str()) == 0);
    CHILD_CHECK(xmlModifyPanSpeedGrade(configPath.c_str(), 3) == 0);
    CHILD_CHECK(xmlGetPanSpeedGrade(configPath.c_str()) == 3);
    std::string written = readFile(configPath);

    // A read-only flash: the temporary file cannot even be made.
    CHILD_CHECK(mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0);
    CHILD_CHECK(xmlModifyPanSpeedGrade(configPath.c_str(), 5) == XML_ERR_FAIL);
    CHILD_CHECK(xmlModifyMac(macPath.c_str(), "02:11:22:33:44:55") == XML_ERR_FAIL);
    CHILD_CHECK(readFile(configPath) == written);
    CHILD_CHECK(xmlGetPanSpeedGrade(configPath.c_str()) == 3);
    CHILD_CHECK(listDirectory(dir) == "config.xml mac.xml");
}
} // namespace

TEST(SettingsWriteSafety, FullOrReadOnlyFlashKeepsTheOldFile)
{
    TempDir dir;
    std::string config = readFile(factoryFile("param/config/config.xml"));
    std::string mac = readFile(factoryFile("param/config/mac.xml"));
    int rc = runOnSmallTmpfs(dir.path(), "size=64k,mode=0755", [&] { fullAndReadOnlyFlash(dir.path(), config, mac); });
    if (rc == 77) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(rc, 0) << "see the child's failed checks above";
}

TEST(SettingsWriteSafety, SaveKeepsTheFileModeAndLeavesNothingBeside)
{
    TempDir dir;
    std::string path = dir.file("config.xml");
    ASSERT_TRUE(writeFile(path, readFile(factoryFile("param/config/config.xml"))));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(xmlModifySound(path.c_str(), 1), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.listing(), "config.xml");
}

TEST(SettingsWriteSafety, TheNewFileIsSyncedWithAllItsBytes)
{
    TempDir dir;
    std::string path = dir.file("config.xml");
    ASSERT_TRUE(writeFile(path, readFile(factoryFile("param/config/config.xml"))));
    {
        std::lock_guard<std::mutex> lock(gSyncMutex);
        gSyncedSizes.clear();
    }
    gRecordSyncs = true;
    int rc = xmlModifySound(path.c_str(), 1);
    gRecordSyncs = false;
    ASSERT_EQ(rc, 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    std::lock_guard<std::mutex> lock(gSyncMutex);
    // Bytes still in the stream's buffer at the sync would reach the flash only after it.
    EXPECT_EQ(gSyncedSizes, std::vector<long long>{static_cast<long long>(st.st_size)});
}

TEST(SettingsWriteSafety, ConcurrentSavesOfDifferentLeavesLoseNone)
{
    TempDir dir;
    std::string path = dir.file("config.xml");
    ASSERT_TRUE(writeFile(path, readFile(factoryFile("param/config/config.xml"))));
    const char *p = path.c_str();
    constexpr int kRounds = 30;

    struct Writer {
        int (*modify)(const char *, int);
        int (*get)(const char *);
        int last;
    };
    const Writer writers[] = {
        {xmlModifyJoystickX, xmlGetJoystickX, 1000 + kRounds},
        {xmlModifyJoystickY, xmlGetJoystickY, 2000 + kRounds},
        {xmlModifyJoystickZ, xmlGetJoystickZ, 3000 + kRounds},
        {xmlModifyRockerSwitch, xmlGetRockerSwitch, 4000 + kRounds},
    };
    std::vector<std::thread> threads;
    std::atomic<int> writeFailures{0};
    std::atomic<int> readFailures{0};
    std::atomic<bool> writing{true};
    for (const Writer &w : writers) {
        threads.emplace_back([&, w] {
            for (int i = 1; i <= kRounds; i++) {
                if (w.modify(p, w.last - kRounds + i) != 0) {
                    writeFailures++;
                }
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 1; i <= kRounds; i++) {
            if (xmlModifyPanSpeedGrade(p, i % 24 + 1) != 0 || xmlModifyTiltSpeedGrade(p, 13) != 0) {
                writeFailures++;
            }
        }
    });
    threads.emplace_back([&] {
        for (int i = 1; i <= kRounds; i++) {
            DisableFunc d = {i, i + 1, i + 2, i + 3, i + 4};
            if (modifyDisableFunc(p, &d) != 0) {
                writeFailures++;
            }
        }
    });
    // A reader meanwhile always finds a whole file: the rename replaces it in one step.
    std::thread reader([&] {
        while (writing) {
            SysSetting s;
            if (xmlGetSysSetting(p, &s) != 0) {
                readFailures++;
            }
        }
    });
    for (std::thread &t : threads) {
        t.join();
    }
    writing = false;
    reader.join();

    EXPECT_EQ(writeFailures, 0);
    EXPECT_EQ(readFailures, 0);
    for (const Writer &w : writers) {
        EXPECT_EQ(w.get(p), w.last);
    }
    EXPECT_EQ(xmlGetPanSpeedGrade(p), kRounds % 24 + 1);
    EXPECT_EQ(xmlGetTiltSpeedGrade(p), 13);
    DisableFunc d = {};
    ASSERT_EQ(getDisableFunc(p, &d), 0);
    EXPECT_EQ(d.disableTilt, kRounds);
    EXPECT_EQ(d.disableFocus, kRounds + 4);
    EXPECT_EQ(dir.listing(), "config.xml");
}

TEST(SettingsWriteSafety, InterruptedWritesAreRemovedByTheirNameAlone)
{
    TempDir dir;
    const std::string path = dir.file("config.xml");
    const std::string config = readFile(factoryFile("param/config/config.xml"));
    ASSERT_TRUE(writeFile(path, config));

    // A writer that dies in the middle of its save, as at a power cut.
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FileContentWriter dies = [](FILE *fp, void *) -> int {
            fputs("<content>", fp);
            fflush(fp);
            _exit(0);
        };
        replaceFileAtomically(path.c_str(), dies, nullptr);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string left = dir.listing();
    ASSERT_EQ(left.rfind("config.xml config.xml.tmp-", 0), 0u) << left;

    // Names that only look alike stay, and so does anything that is not a regular file.
    const char *const kept[] = {"config.xml.backup", "config.xml.tmp-abc", "config.xml.tmp-abcdefg",
                                "config.xml.tmp-ab.def", "xconfig.xml.tmp-abcdef", "mac.xml.tmp-abcdef"};
    for (const char *name : kept) {
        ASSERT_TRUE(writeFile(dir.file(name), "keep"));
    }
    ASSERT_TRUE(writeFile(dir.file("config.xml.tmp-Zz0099"), "<content>"));
    ASSERT_EQ(mkdir(dir.file("config.xml.tmp-DIR123").c_str(), 0755), 0);
    ASSERT_EQ(symlink("config.xml", dir.file("config.xml.tmp-LNK123").c_str()), 0);

    EXPECT_EQ(removeInterruptedWrites(path.c_str()), 2);
    EXPECT_EQ(dir.listing(), "config.xml config.xml.backup config.xml.tmp-DIR123 config.xml.tmp-LNK123 "
                             "config.xml.tmp-ab.def config.xml.tmp-abc config.xml.tmp-abcdefg mac.xml.tmp-abcdef "
                             "xconfig.xml.tmp-abcdef");
    EXPECT_EQ(readFile(path), config);
    EXPECT_EQ(removeInterruptedWrites(path.c_str()), 0);
    EXPECT_EQ(removeInterruptedWrites(dir.file("missing/config.xml").c_str()), -1);
    rmdir(dir.file("config.xml.tmp-DIR123").c_str());
}

// Damaged files found by fuzzing the readers: a save must not store a text that no longer loads, and a
// failed read must not lose memory on every later read of the same file (the sanitizer build checks).
TEST(DamagedSettingsFile, SaveThatWouldNotReadBackIsRefusedAndReadsDoNotLeak)
{
    TempDir dir;
    std::string mac = dir.file("mac.xml");
    // A "<" and a byte that is no name at the end: Mini-XML reads an element it then writes as "< />".
    const std::string unwritable("<!sion\xd8?> >\n\t<mac>04:</mac>\n<\xff", 30);
    ASSERT_TRUE(writeFile(mac, unwritable));
    EXPECT_EQ(xmlModifyMac(mac.c_str(), "02:11:22:33:44:55"), XML_ERR_FAIL);
    EXPECT_EQ(readFile(mac), unwritable);
    EXPECT_EQ(dir.listing(), "mac.xml");

    const char *damaged[] = {"<\n</\x01\x01\x1b\x1b\n", "<?xml version=\"1.0\"?>\n<content>\n\t<mac>00:11:</ma"};
    for (const char *text : damaged) {
        ASSERT_TRUE(writeFile(mac, text));
        char out[18];
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(xmlGetMac(mac.c_str(), out), XML_ERR_FAIL) << text;
        }
        EXPECT_EQ(xmlModifyMac(mac.c_str(), "02:11:22:33:44:55"), XML_ERR_FAIL) << text;
        EXPECT_EQ(readFile(mac), text);
    }

    // A zero byte is no XML: Mini-XML read past it and wrote back a file that no longer read the same.
    const std::string withZero("<?xml version=\"1.0\"?>\n<content>\n\t<mac>02:11:22:33:44:66</mac>\n</content><!\0>\n", 77);
    ASSERT_TRUE(writeFile(mac, withZero));
    char out[18];
    EXPECT_EQ(xmlGetMac(mac.c_str(), out), XML_ERR_FAIL);
    EXPECT_EQ(xmlModifyMac(mac.c_str(), "02:11:22:33:44:55"), XML_ERR_FAIL);
    EXPECT_EQ(readFile(mac), withZero);
}
