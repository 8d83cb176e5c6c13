// cgi_upload_config: stores an uploaded configuration backup as /tmp/upload/configBackup for the
// controller's import request. The whole file is there or none of it: every write and the close are
// checked and a partial file is removed; the file is never reached through a link.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cgi/CgiProgram.h"
#include "cgi/WebForm.h"
#include "common/Paths.h"

#define UPLOAD_FIELD "filesrc"
#define UPLOAD_FILE PATH_UPLOAD_DIR "/configBackup"

int64_t webFormBodyLimit()
{
    return WEB_UPLOAD_BODY_LIMIT;
}

namespace {

bool writeAll(int fd, const char *buf, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, buf, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buf += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the upload into the backup file; WEB_RESULT_OK or the result to print.
int store(WebFormFile *upload)
{
    if (mkdir(PATH_UPLOAD_DIR, 0755) != 0 && errno != EEXIST)
        return WEB_RESULT_SAVE_FAIL;
    int fd = open(UPLOAD_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0744);
    if (fd < 0)
        return WEB_RESULT_SAVE_FAIL;
    bool ok = true;
    char buf[1024];
    for (;;) {
        size_t got = 0;
        if (webFormFileRead(upload, buf, sizeof(buf), &got) != WEB_FORM_OK) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!writeAll(fd, buf, got)) {
            ok = false;
            break;
        }
    }
    if (close(fd) != 0)
        ok = false;
    if (!ok) {
        unlink(UPLOAD_FILE);
        return WEB_RESULT_SAVE_FAIL;
    }
    return WEB_RESULT_OK;
}

} // namespace

int cgiMain()
{
    char name[256];
    int named = webFormFileName(UPLOAD_FIELD, name, sizeof(name));
    if ((named != WEB_FORM_OK && named != WEB_FORM_TRUNCATED) || name[0] == '\0') {
        printHttpResult(WEB_RESULT_NO_FILE_NAME);
        return 0;
    }
    size_t size = 0;
    if (webFormFileSize(UPLOAD_FIELD, &size) != WEB_FORM_OK) {
        printHttpResult(WEB_RESULT_NO_FILE_SIZE);
        return 0;
    }
    if (size > WEB_UPLOAD_FILE_LIMIT) {
        printHttpResult(WEB_RESULT_FILE_TOO_LARGE);
        return 0;
    }
    WebFormFile *upload = nullptr;
    if (webFormFileOpen(UPLOAD_FIELD, &upload) != WEB_FORM_OK) {
        printHttpResult(WEB_RESULT_FILE_OPEN_FAIL);
        return 0;
    }
    int r = store(upload);
    webFormFileClose(upload);
    printHttpResult(r);
    return 0;
}
