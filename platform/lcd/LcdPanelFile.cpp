// Formatting and reading the software panel's file; see LcdPanelFile.h.
#include "platform/lcd/LcdPanelFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

#include "common/Utils.h"

// Both functions treat the panel file as the raw bytes of one LcdPanelFile and hold flock while
// they touch it, exclusive for the writer and shared for the reader, so a read cannot land in the
// middle of a format. The formatter builds the whole record in memory before it opens the file.
// The reader accepts a record only by its full length, magic and size field, which the formatter
// sets.
int formatLcdPanelFile(const char *path, const char *panelType)
{
    if (path == nullptr || panelType == nullptr) {
        return -1;
    }
    std::unique_ptr<LcdPanelFile> image(new LcdPanelFile());
    memset(image.get(), 0, sizeof(LcdPanelFile));
    memcpy(image->magic, LCD_PANEL_MAGIC, sizeof(image->magic));
    image->size = sizeof(LcdPanelFile);
    copyString(image->panelType, panelType, sizeof(image->panelType));
    memset(image->grid, LCD_PANEL_BLANK, sizeof(image->grid));

    // There is no O_TRUNC, because open would empty the file before the lock is held, under a
    // reader that still holds its shared lock.
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    int rc = -1;
    if (flock(fd, LOCK_EX) == 0) {
        const char *bytes = reinterpret_cast<const char *>(image.get());
        size_t done = 0;
        while (done < sizeof(LcdPanelFile)) {
            ssize_t n = pwrite(fd, bytes + done, sizeof(LcdPanelFile) - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        // Cuts off whatever a longer previous file left behind the record; a partial write skips
        // this and returns -1.
        if (done == sizeof(LcdPanelFile) && ftruncate(fd, sizeof(LcdPanelFile)) == 0) {
            rc = 0;
        }
        flock(fd, LOCK_UN);
    }
    close(fd);
    return rc;
}

int readLcdPanelFile(const char *path, LcdPanelFile *out)
{
    if (path == nullptr || out == nullptr) {
        return -1;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    size_t done = 0;
    // When the lock fails, done stays 0 and the length check below turns that into -1.
    if (flock(fd, LOCK_SH) == 0) {
        char *bytes = reinterpret_cast<char *>(out);
        while (done < sizeof(LcdPanelFile)) {
            ssize_t n = pread(fd, bytes + done, sizeof(LcdPanelFile) - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        flock(fd, LOCK_UN);
    }
    close(fd);
    // The length is tested first, so magic and size are compared only when they were really read.
    // After a -1, out may already hold some of the file's bytes.
    if (done != sizeof(LcdPanelFile) || memcmp(out->magic, LCD_PANEL_MAGIC, sizeof(out->magic)) != 0 ||
        out->size != sizeof(LcdPanelFile)) {
        return -1;
    }
    return 0;
}
