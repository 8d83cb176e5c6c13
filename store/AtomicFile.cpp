// Atomic file replacement; see AtomicFile.h.
#include "store/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

namespace {
// The rename is durable only once the directory entry is on the flash too.
int syncDirectoryOf(const char *path)
{
    char dir[PATH_MAX];
    const char *slash = strrchr(path, '/');
    if (slash == nullptr) {
        strcpy(dir, ".");
    } else if (slash == path) {
        strcpy(dir, "/");
    } else {
        size_t len = static_cast<size_t>(slash - path);
        if (len >= sizeof(dir)) {
            return -1;
        }
        memcpy(dir, path, len);
        dir[len] = '\0';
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
    int n = snprintf(tmpPath, sizeof(tmpPath), "%s.XXXXXX", path);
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
