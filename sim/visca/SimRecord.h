// Record file of a simulator: one line per event, "<monotonic ms> <KIND> <details>", flushed at once
// so that a test polling the file sees every event as it happens. With fine stamps (the benchmarks)
// the milliseconds carry three decimals.
#pragma once

#include <cstdio>
#include <string>

// Milliseconds on the monotonic clock, the same clock the tests read.
long long simNowMs();

class SimRecord {
public:
    // Opens path for writing (truncated); NULL path writes to standard output.
    bool open(const char *path);
    void write(const char *kind, const std::string &details);
    void setFineStamps(bool fine) { mFine = fine; }
    ~SimRecord();

private:
    FILE *mFile = nullptr;
    bool mFine = false;
};
