// Shared pieces of the fuzz targets; see FuzzSupport.h.
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the fuzz targets a scratch directory, file writes, a silent standard output and a cursor
// over the input. An empty gScratch means no directory exists yet; the first request makes one and
// registers its removal.
std::string gScratch;

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

void removeScratch()
{
    if (!gScratch.empty()) {
        // FTW_DEPTH visits contents before their directory, which remove() needs empty; FTW_PHYS
        // does not follow symbolic links.
        nftw(gScratch.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

} // namespace

const std::string &fuzzScratchDir()
{
    if (gScratch.empty()) {
        const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/ptz_fuzz.XXXXXX";
        // mkdtemp writes the chosen name over the X's, hence the writable string.
        if (mkdtemp(&pattern[0]) == nullptr) {
            perror("mkdtemp");
            abort();
        }
        gScratch = pattern;
        atexit(removeScratch);
    }
    return gScratch;
}

std::string fuzzScratchPath(const char *name)
{
    return fuzzScratchDir() + "/" + name;
}

bool fuzzWriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    // write() may take only part of the data, so each round goes on from done.
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

void fuzzQuietLog()
{
    fflush(stdout);
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
}

uint8_t FuzzInput::byte()
{
    return mPos < mSize ? mData[mPos++] : 0;
}

const uint8_t *FuzzInput::take(size_t n, size_t *got)
{
    // Comparing with what is left avoids a sum that could overflow: with 3 bytes left, take(8)
    // gives 3.
    size_t k = n < mSize - mPos ? n : mSize - mPos;
    const uint8_t *p = mData + mPos;
    mPos += k;
    *got = k;
    return p;
}

const uint8_t *FuzzInput::rest(size_t *got)
{
    return take(mSize - mPos, got);
}
