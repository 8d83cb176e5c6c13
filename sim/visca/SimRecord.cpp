// Record file of a simulator; see SimRecord.h.
#include "sim/visca/SimRecord.h"

#include <ctime>

// Stamps simulator events with the monotonic clock and writes each as one flushed line.
long long simNowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool SimRecord::open(const char *path)
{
    mFile = path == nullptr ? stdout : fopen(path, "w");
    return mFile != nullptr;
}

void SimRecord::write(const char *kind, const std::string &details)
{
    // Events are dropped until an open() has succeeded.
    if (mFile == nullptr) {
        return;
    }
    // At 12.345678 s the fine stamp is 12345.678 and the plain one 12345.
    if (mFine) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        fprintf(mFile, "%lld.%03ld %s %s\n", static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000,
                (ts.tv_nsec / 1000) % 1000, kind, details.c_str());
    } else {
        fprintf(mFile, "%lld %s %s\n", simNowMs(), kind, details.c_str());
    }
    fflush(mFile);
}

SimRecord::~SimRecord()
{
    // Standard output is not ours to close.
    if (mFile != nullptr && mFile != stdout) {
        fclose(mFile);
    }
}
