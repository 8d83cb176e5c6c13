// Upgrade package installer; see PackageUpgrade.h.
#include "store/PackageUpgrade.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/Log.h"
#include "store/AtomicFile.h"

namespace {

// File data is streamed through one buffer of this size, so a package of any size unpacks in
// constant memory.
const size_t kCopyChunk = 2048;
// The model file is read as text up to this many bytes.
const size_t kModelTextMax = 2047;
// Staged files and directories end up readable and executable by everyone, as the platform's
// installer expects of the tree.
const mode_t kStagedMode = 0755;
const char kKeypadImageName[] = "keyboard.bin";

int32_t readLe32(const unsigned char *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void parseHeader(const unsigned char *raw, UpgradePackageHeader *h)
{
    memcpy(h->fileFlag, raw, 4);
    memcpy(h->subFlag, raw + 4, 4);
    memcpy(h->reserved, raw + 8, sizeof(h->reserved));
    h->dirCount = readLe32(raw + 40);
    memcpy(h->dirs, raw + 44, sizeof(h->dirs));
    h->fileCount = readLe32(raw + 684);
    for (int i = 0; i < UPGRADE_MAX_FILES; i++) {
        const unsigned char *e = raw + 688 + static_cast<size_t>(i) * UPGRADE_FILE_ENTRY_SIZE;
        UpgradePackageFileEntry &f = h->files[i];
        f.dirIndex = readLe32(e);
        memcpy(f.name, e + 4, sizeof(f.name));
        f.offset = readLe32(e + 36);
        f.size = readLe32(e + 40);
    }
}

// Reads exactly count bytes at offset; a package that is shorter (or shrinks meanwhile) reads short.
bool readAt(int fd, void *buf, size_t count, off_t offset)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd, static_cast<char *>(buf) + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Length of the zero-terminated text in a name field, or -1 when the field holds no terminator.
int fieldLength(const char *field)
{
    const void *zero = memchr(field, '\0', UPGRADE_NAME_SIZE);
    return zero == nullptr ? -1 : static_cast<int>(static_cast<const char *>(zero) - field);
}

// One path part that stays where it is put: not empty, not "." or "..", no '/'.
bool isSafePart(const char *part, int len)
{
    if (len <= 0 || (len == 1 && part[0] == '.') || (len == 2 && part[0] == '.' && part[1] == '.')) {
        return false;
    }
    return memchr(part, '/', static_cast<size_t>(len)) == nullptr;
}

// A directory text: parts separated by '\', with one trailing '\' allowed (the model directory is
// "model\"); "" is the staging root.
bool isSafeDirText(const char *field)
{
    int len = fieldLength(field);
    if (len < 0) {
        return false;
    }
    int end = (len > 0 && field[len - 1] == '\\') ? len - 1 : len;
    if (len == 0) {
        return true;
    }
    int start = 0;
    for (int i = 0; i <= end; i++) {
        if (i == end || field[i] == '\\') {
            if (!isSafePart(field + start, i - start)) {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}

// A file name is one part; a '\' in it would be a separator to whoever applies the tree.
bool isSafeFileName(const char *field)
{
    int len = fieldLength(field);
    return len > 0 && memchr(field, '\\', static_cast<size_t>(len)) == nullptr && isSafePart(field, len);
}

// Everything the run will use, checked before anything is written. Logs the first fault.
bool checkHeader(const UpgradePackageHeader &h, off_t packageSize)
{
    if (h.dirCount < 1 || h.dirCount > UPGRADE_MAX_DIRS) {
        LOG_ERR("dir count is not normal[%d]", h.dirCount);
        return false;
    }
    // 0 files is left to the model check, which reports the missing model file.
    if (h.fileCount < 0 || h.fileCount > UPGRADE_MAX_FILES) {
        LOG_ERR("file count is not normal[%d]", h.fileCount);
        return false;
    }
    // Entry 0 is the staging root whatever its text, so its text is never used.
    for (int i = 1; i < h.dirCount; i++) {
        if (!isSafeDirText(h.dirs[i])) {
            LOG_ERR("dir %d name is not normal", i);
            return false;
        }
    }
    for (int i = 0; i < h.fileCount; i++) {
        const UpgradePackageFileEntry &f = h.files[i];
        if (f.dirIndex < 0 || f.dirIndex >= h.dirCount) {
            LOG_ERR("file %d dir index is not normal[%d]", i, f.dirIndex);
            return false;
        }
        // A status file from the package would stand in the tree before the run is complete.
        if (!isSafeFileName(f.name) || (f.dirIndex == 0 && strcmp(f.name, UPGRADE_STATUS_FILE) == 0)) {
            LOG_ERR("file %d name is not normal", i);
            return false;
        }
        if (f.offset < 0 || f.size < 0 || static_cast<int64_t>(f.offset) + f.size > static_cast<int64_t>(packageSize)) {
            LOG_ERR("file %d data is outside the package[%d+%d]", i, f.offset, f.size);
            return false;
        }
    }
    return true;
}

bool isModelEntry(const UpgradePackageHeader &h, const UpgradePackageFileEntry &f)
{
    return f.dirIndex > 0 && strcmp(h.dirs[f.dirIndex], "model\\") == 0 && strcmp(f.name, "model") == 0;
}

// The first model file decides; 0 when it holds exactly the model text.
int checkModel(int fd, const char *packagePath, const UpgradePackageHeader &h)
{
    for (int i = 0; i < h.fileCount; i++) {
        const UpgradePackageFileEntry &f = h.files[i];
        if (!isModelEntry(h, f)) {
            continue;
        }
        char text[kModelTextMax + 1];
        memset(text, 0, sizeof(text));
        size_t count = static_cast<size_t>(f.size) < kModelTextMax ? static_cast<size_t>(f.size) : kModelTextMax;
        if (!readAt(fd, text, count, f.offset)) {
            LOG_ERR("%s read fail...", packagePath);
            return -1;
        }
        if (strcmp(text, UPGRADE_MODEL_TEXT) != 0) {
            LOG_ERR("model is not ZENTAK");
            return -1;
        }
        return 0;
    }
    LOG_ERR("not find model file");
    return -1;
}

bool joinPath(char *out, size_t size, const char *dir, const char *name)
{
    int n = snprintf(out, size, "%s/%s", dir, name);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        LOG_ERR("path too long: %s/%s", dir, name);
        return false;
    }
    return true;
}

// Makes dir (mode 0777 before the umask); an existing directory is fine. Inside the staging tree a
// symbolic link in its place is refused, so that no later part can lead out of the tree.
bool makeDirectory(const char *dir, bool followLink)
{
    if (mkdir(dir, 0777) == 0) {
        return true;
    }
    int err = errno;
    struct stat st;
    if (err == EEXIST && (followLink ? stat(dir, &st) : lstat(dir, &st)) == 0 && S_ISDIR(st.st_mode)) {
        return true;
    }
    LOG_ERR("mkdir %s fail: %s", dir, strerror(err == EEXIST ? ENOTDIR : err));
    return false;
}

class StagingRun {
public:
    StagingRun(int fd, const char *packagePath, const UpgradePackageHeader &h, const char *root, const char *mcuDir)
        : mFd(fd), mPackagePath(packagePath), mHeader(h), mRoot(root), mMcuDir(mcuDir)
    {
    }

    // 0 with the whole tree and the status file in place; otherwise -1 and no tree left.
    int run()
    {
        if (makeTree() && stageFiles() && settleTree() && writeStatus()) {
            return 0;
        }
        removeTree();
        return -1;
    }

private:
    // The directory of a listed directory entry, below the root with '/' for every '\'.
    bool dirPath(int index, char *out, size_t size) const
    {
        const char *text = index == 0 ? "" : mHeader.dirs[index];
        char relative[UPGRADE_NAME_SIZE];
        size_t len = strlen(text);
        if (len > 0 && text[len - 1] == '\\') {
            len--;
        }
        for (size_t i = 0; i < len; i++) {
            relative[i] = text[i] == '\\' ? '/' : text[i];
        }
        relative[len] = '\0';
        if (len == 0) {
            return snprintf(out, size, "%s", mRoot) < static_cast<int>(size);
        }
        return joinPath(out, size, mRoot, relative);
    }

    bool makeTree()
    {
        if (!makeDirectory(mRoot, true)) {
            return false;
        }
        // A status file left by an earlier run would vouch for the tree while it is half made.
        char status[PATH_MAX];
        if (!joinPath(status, sizeof(status), mRoot, UPGRADE_STATUS_FILE)) {
            return false;
        }
        if (unlink(status) != 0 && errno != ENOENT) {
            LOG_ERR("unlink %s fail: %s", status, strerror(errno));
            return false;
        }
        char path[PATH_MAX];
        for (const char *sub : {"file", "html"}) {
            if (!joinPath(path, sizeof(path), mRoot, sub) || !makeDirectory(path, false)) {
                return false;
            }
        }
        // Each part on the way is made in turn: "a\b" makes a below the root, then b inside it.
        for (int i = 1; i < mHeader.dirCount; i++) {
            if (!dirPath(i, path, sizeof(path))) {
                return false;
            }
            size_t rootLen = strlen(mRoot) + 1;
            if (strlen(path) < rootLen) {
                continue; // "" names the root itself
            }
            for (size_t k = rootLen; path[k] != '\0'; k++) {
                if (path[k] == '/') {
                    path[k] = '\0';
                    bool made = makeDirectory(path, false);
                    path[k] = '/';
                    if (!made) {
                        return false;
                    }
                }
            }
            if (!makeDirectory(path, false)) {
                return false;
            }
        }
        return true;
    }

    bool stageFiles()
    {
        for (int i = 0; i < mHeader.fileCount; i++) {
            if (!stageFile(mHeader.files[i])) {
                return false;
            }
        }
        return true;
    }

    // The keypad image is staged like any other file; the platform moves it into this directory later.
    bool makeMcuDir()
    {
        struct stat st;
        if (stat(mMcuDir, &st) == 0 && S_ISDIR(st.st_mode)) {
            return true;
        }
        if (!makeDirectory(mMcuDir, true)) {
            return false;
        }
        mMadeMcuDir = true;
        return true;
    }

    struct CopySource {
        int fd;
        const char *packagePath;
        off_t offset;
        size_t size;
    };

    static int copyData(FILE *fp, void *arg)
    {
        const CopySource *src = static_cast<const CopySource *>(arg);
        char buf[kCopyChunk];
        off_t at = src->offset;
        size_t left = src->size;
        while (left > 0) {
            size_t n = left < sizeof(buf) ? left : sizeof(buf);
            if (!readAt(src->fd, buf, n, at)) {
                LOG_ERR("%s read fail...", src->packagePath);
                return -1;
            }
            if (fwrite(buf, 1, n, fp) != n) {
                return -1;
            }
            at += static_cast<off_t>(n);
            left -= n;
        }
        return 0;
    }

    // The data goes to a temporary file beside its destination, is synced and then renamed over it, so
    // a destination is either absent or whole, and a later entry of the same name replaces it.
    bool stageFile(const UpgradePackageFileEntry &f)
    {
        char dir[PATH_MAX];
        char dest[PATH_MAX];
        if (!dirPath(f.dirIndex, dir, sizeof(dir)) || !joinPath(dest, sizeof(dest), dir, f.name)) {
            return false;
        }
        if (strcmp(f.name, kKeypadImageName) == 0 && !makeMcuDir()) {
            return false;
        }
        CopySource src = {mFd, mPackagePath, f.offset, static_cast<size_t>(f.size)};
        if (replaceFileAtomically(dest, copyData, &src) != 0) {
            LOG_ERR("%s copy fail...", dest);
            return false;
        }
        return true;
    }

    static int settleEntry(const char *path, const struct stat *st, int type, struct FTW *)
    {
        if (type == FTW_SL) {
            return 0;
        }
        if ((type != FTW_F && type != FTW_D) || chmod(path, kStagedMode) != 0) {
            LOG_ERR("chmod %s fail: %s", path, strerror(errno));
            return -1;
        }
        return type == FTW_D ? syncDirectory(path) : syncFile(path);
    }

    static int syncFile(const char *path)
    {
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            LOG_ERR("fsync %s fail: %s", path, strerror(errno));
            if (fd >= 0) {
                close(fd);
            }
            return -1;
        }
        close(fd);
        return 0;
    }

    // Modes as the platform expects them, and every entry synced, so the files, their modes and the
    // directories are on the flash before the status file vouches for them.
    bool settleTree()
    {
        if (nftw(mRoot, settleEntry, 16, FTW_PHYS) != 0) {
            return false;
        }
        char parent[PATH_MAX];
        if (!joinPath(parent, sizeof(parent), mRoot, "..")) {
            return false;
        }
        return syncDirectory(parent) == 0;
    }

    static int writeStatusText(FILE *fp, void *)
    {
        return fputs("success\n", fp) < 0 ? -1 : 0;
    }

    bool writeStatus()
    {
        char status[PATH_MAX];
        return joinPath(status, sizeof(status), mRoot, UPGRADE_STATUS_FILE) &&
               replaceFileAtomically(status, writeStatusText, nullptr) == 0;
    }

    static int removeEntry(const char *path, const struct stat *, int, struct FTW *)
    {
        remove(path);
        return 0;
    }

    // A half-made tree is worth nothing: it goes whole, the status file first, so nothing vouches
    // for what is left should the removal stop half way.
    void removeTree()
    {
        char status[PATH_MAX];
        if (joinPath(status, sizeof(status), mRoot, UPGRADE_STATUS_FILE)) {
            unlink(status);
        }
        nftw(mRoot, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        if (mMadeMcuDir) {
            rmdir(mMcuDir);
        }
    }

    int mFd;
    const char *mPackagePath;
    const UpgradePackageHeader &mHeader;
    const char *mRoot;
    const char *mMcuDir;
    bool mMadeMcuDir = false;
};

// The staging root as given, without trailing '/', so that paths are built with single separators.
bool trimmedRoot(const char *dir, char *out, size_t size)
{
    size_t len = strlen(dir);
    while (len > 1 && dir[len - 1] == '/') {
        len--;
    }
    if (len == 0 || len >= size) {
        return false;
    }
    memcpy(out, dir, len);
    out[len] = '\0';
    return true;
}

} // namespace

int packageUpgrade(const char *packagePath, const char *productId)
{
    return packageUpgradeInto(packagePath, productId, UPDATE_DIR, PATH_MCU_DIR);
}

int packageUpgradeInto(const char *packagePath, const char *productId, const char *updateDir, const char *mcuDir)
{
    if (packagePath == nullptr || productId == nullptr || updateDir == nullptr || mcuDir == nullptr) {
        return -1;
    }
    char root[PATH_MAX];
    if (!trimmedRoot(updateDir, root, sizeof(root))) {
        return -1;
    }
    int fd = open(packagePath, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        LOG_ERR("%s open fail...", packagePath);
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }

    std::vector<unsigned char> raw(UPGRADE_HEADER_SIZE);
    std::unique_ptr<UpgradePackageHeader> header(new UpgradePackageHeader());
    int rc = -1;
    if (!readAt(fd, raw.data(), raw.size(), 0)) {
        LOG_ERR("%s header is short...", packagePath);
    } else {
        parseHeader(raw.data(), header.get());
        const UpgradePackageHeader &h = *header;
        if (memcmp(h.fileFlag, "updf", 4) != 0) {
            LOG_ERR("file flag is not normal[%c%c%c%c]", h.fileFlag[0], h.fileFlag[1], h.fileFlag[2], h.fileFlag[3]);
        } else if (memcmp(h.subFlag, "upda", 4) != 0) {
            LOG_ERR("sub flag is not normal[%c%c%c%c]", h.subFlag[0], h.subFlag[1], h.subFlag[2], h.subFlag[3]);
        } else if (checkHeader(h, st.st_size) && checkModel(fd, packagePath, h) == 0) {
            rc = StagingRun(fd, packagePath, h, root, mcuDir).run();
        }
    }
    close(fd);
    if (rc == 0) {
        LOG_INFO("%s staged in %s", packagePath, root);
    }
    return rc;
}
