// Atomic file replacement; see AtomicFile.h.
#include "store/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Log.h"

int syncDirectory(const char *dir)
{
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        LOG_ERR("open %s fail: %s", dir, strerror(errno));
        return -1;
    }
    int rc = fsync(fd);
    // A file system that cannot sync directories answers EINVAL; its renames are as durable as it gets.
    if (rc != 0 && errno == EINVAL) {
        rc = 0;
    }
    if (rc != 0) {
        LOG_ERR("fsync %s fail: %s", dir, strerror(errno));
    }
    close(fd);
    return rc == 0 ? 0 : -1;
}

// What a temporary file has between the name of the file it replaces and its six random characters.
#define TEMPORARY_MARK ".tmp-"

namespace {
// mkstemp fills its six places from letters and digits.
bool isTemporarySuffix(const char *suffix)
{
    for (int i = 0; i < 6; i++) {
        char c = suffix[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return suffix[6] == '\0';
}

// The directory part of path into dir ("." or "/" where the path has no other); -1 when too long.
int directoryOf(const char *path, char *dir, size_t size)
{
    const char *slash = strrchr(path, '/');
    if (slash == nullptr) {
        return snprintf(dir, size, ".") < static_cast<int>(size) ? 0 : -1;
    }
    if (slash == path) {
        return snprintf(dir, size, "/") < static_cast<int>(size) ? 0 : -1;
    }
    size_t len = static_cast<size_t>(slash - path);
    if (len >= size) {
        return -1;
    }
    memcpy(dir, path, len);
    dir[len] = '\0';
    return 0;
}

// The rename is durable only once the directory entry is on the flash too.
int syncDirectoryOf(const char *path)
{
    char dir[PATH_MAX];
    if (directoryOf(path, dir, sizeof(dir)) != 0) {
        return -1;
    }
    return syncDirectory(dir);
}
} // namespace

int replaceFileAtomically(const char *path, FileContentWriter write, void *arg)
{
    if (path == nullptr || write == nullptr) {
        return -1;
    }
    char tmpPath[PATH_MAX];
    int n = snprintf(tmpPath, sizeof(tmpPath), "%s" TEMPORARY_MARK "XXXXXX", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(tmpPath)) {
        LOG_ERR("path too long: %s", path);
        return -1;
    }
    mode_t mode = 0644;
    struct stat st;
    if (stat(path, &st) == 0) {
        mode = st.st_mode & 07777;
    }

    int fd = mkostemp(tmpPath, O_CLOEXEC);
    if (fd < 0) {
        LOG_ERR("mkstemp %s fail: %s", tmpPath, strerror(errno));
        return -1;
    }
    FILE *fp = nullptr;
    if (fchmod(fd, mode) != 0 || (fp = fdopen(fd, "w")) == nullptr) {
        LOG_ERR("temporary file %s fail: %s", tmpPath, strerror(errno));
        close(fd);
        unlink(tmpPath);
        return -1;
    }

    // Every step is checked: with buffered output a full flash shows first at fflush or fclose.
    bool ok = write(fp, arg) == 0;
    if (ok && (fflush(fp) != 0 || ferror(fp))) {
        LOG_ERR("write %s fail: %s", tmpPath, strerror(errno));
        ok = false;
    }
    if (ok && fsync(fileno(fp)) != 0) {
        LOG_ERR("fsync %s fail: %s", tmpPath, strerror(errno));
        ok = false;
    }
    if (fclose(fp) != 0 && ok) {
        LOG_ERR("fclose %s fail: %s", tmpPath, strerror(errno));
        ok = false;
    }
    if (ok && rename(tmpPath, path) != 0) {
        LOG_ERR("rename %s fail: %s", path, strerror(errno));
        ok = false;
    }
    if (!ok) {
        unlink(tmpPath);
        return -1;
    }
    return syncDirectoryOf(path);
}

int removeInterruptedWrites(const char *path)
{
    if (path == nullptr) {
        return -1;
    }
    char dir[PATH_MAX];
    if (directoryOf(path, dir, sizeof(dir)) != 0) {
        return -1;
    }
    const char *slash = strrchr(path, '/');
    const char *base = slash != nullptr ? slash + 1 : path;
    size_t baseLen = strlen(base);
    size_t markLen = strlen(TEMPORARY_MARK);
    DIR *d = opendir(dir);
    if (d == nullptr) {
        LOG_ERR("opendir %s fail: %s", dir, strerror(errno));
        return -1;
    }
    int removed = 0;
    for (;;) {
        // readdir tells its end from its failure only by errno.
        errno = 0;
        struct dirent *e = readdir(d);
        if (e == nullptr) {
            if (errno != 0) {
                LOG_ERR("readdir %s fail: %s", dir, strerror(errno));
                removed = -1;
            }
            break;
        }
        const char *name = e->d_name;
        if (baseLen == 0 || strncmp(name, base, baseLen) != 0 || strncmp(name + baseLen, TEMPORARY_MARK, markLen) != 0 ||
            !isTemporarySuffix(name + baseLen + markLen)) {
            continue;
        }
        struct stat st;
        if (fstatat(dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        if (unlinkat(dirfd(d), name, 0) == 0) {
            LOG_INFO("removed %s/%s of an interrupted write", dir, name);
            removed++;
        } else {
            LOG_ERR("unlink %s/%s fail: %s", dir, name, strerror(errno));
        }
    }
    closedir(d);
    return removed;
}
