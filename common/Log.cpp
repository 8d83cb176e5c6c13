// Log line formatting; see Log.h.
#include "common/Log.h"

#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

pthread_mutex_t gLogLock = PTHREAD_MUTEX_INITIALIZER;
long long gBound = 0;             // 0: not guarded; every line is written as it comes
char gLast[1200];                 // the last line written, to fold its immediate repeats
size_t gLastLen = 0;
unsigned long gRepeats = 0;       // repeats of gLast not written yet
bool gRepeatedSinceTick = false;
unsigned long gDropped = 0;       // lines not written for the bound, not yet reported in the file
unsigned long gDroppedSinceTick = 0;

// Whether len more bytes keep standard output's file within the bound.
bool roomFor(size_t len)
{
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) {
        return true;
    }
    return st.st_size + static_cast<long long>(len) <= gBound;
}

// Writes one whole line (or counts it as not written); the caller holds gLogLock.
bool writeLine(const char *line, size_t len)
{
    if (gDropped > 0) {
        char note[96];
        int n = snprintf(note, sizeof(note), "\033[31m[log] %lu lines not written: the log was full\033[0m\n", gDropped);
        if (n < 0 || !roomFor(static_cast<size_t>(n) + len)) {
            gDropped++;
            gDroppedSinceTick++;
            return false;
        }
        fputs(note, stdout);
        gDropped = 0;
    } else if (!roomFor(len)) {
        gDropped++;
        gDroppedSinceTick++;
        return false;
    }
    fwrite(line, 1, len, stdout);
    fflush(stdout); // the next size check sees this line
    return true;
}

void flushRepeatsLocked()
{
    if (gRepeats == 0) {
        return;
    }
    char note[80];
    int n = snprintf(note, sizeof(note), "\033[33m[log] last line repeated %lu times\033[0m\n", gRepeats);
    gRepeats = 0;
    if (n > 0) {
        writeLine(note, static_cast<size_t>(n));
    }
}

} // namespace

void logPrint(int level, const char *file, const char *func, int line, const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (n < 0) {
        return;
    }
    size_t len = strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) {
        text[--len] = '\0';
    }
    const char *colour = (level == LOG_LEVEL_ERR) ? "\033[31m" : "\033[33m";
    char whole[sizeof(gLast)];
    n = snprintf(whole, sizeof(whole), "%s[%s-%s:%d] %s\033[0m\n", colour, file, func, line, text);
    if (n < 0) {
        return;
    }
    size_t wholeLen = static_cast<size_t>(n) < sizeof(whole) ? static_cast<size_t>(n) : sizeof(whole) - 1;
    whole[wholeLen - 1] = '\n'; // a line cut at the buffer still ends as one
    pthread_mutex_lock(&gLogLock);
    if (gBound <= 0) {
        fwrite(whole, 1, wholeLen, stdout);
    } else if (wholeLen == gLastLen && memcmp(whole, gLast, wholeLen) == 0) {
        gRepeats++;
        gRepeatedSinceTick = true;
    } else {
        flushRepeatsLocked();
        // A line not written is no line to fold the next ones into.
        gLastLen = writeLine(whole, wholeLen) ? wholeLen : 0;
        memcpy(gLast, whole, gLastLen);
    }
    pthread_mutex_unlock(&gLogLock);
}

void logGuardFile(long long bytes)
{
    pthread_mutex_lock(&gLogLock);
    gBound = bytes;
    pthread_mutex_unlock(&gLogLock);
}

unsigned long logTick()
{
    pthread_mutex_lock(&gLogLock);
    if (!gRepeatedSinceTick) {
        // The run has ended: the line coming back later is written whole again.
        flushRepeatsLocked();
        gLastLen = 0;
    }
    gRepeatedSinceTick = false;
    unsigned long dropped = gDroppedSinceTick;
    gDroppedSinceTick = 0;
    pthread_mutex_unlock(&gLogLock);
    return dropped;
}

void logFlushRepeats()
{
    pthread_mutex_lock(&gLogLock);
    flushRepeatsLocked();
    pthread_mutex_unlock(&gLogLock);
}

void logRestart()
{
    pthread_mutex_lock(&gLogLock);
    gLastLen = 0;
    pthread_mutex_unlock(&gLogLock);
}
