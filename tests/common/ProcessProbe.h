// What tests measure about their own process: descriptors open (to catch leaks) and monotonic time
// (for generous bounds).
#pragma once

#include <dirent.h>
#include <time.h>

inline int openFdCount()
{
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (d != nullptr && readdir(d) != nullptr) {
        n++;
    }
    if (d != nullptr) {
        closedir(d);
    }
    return n;
}

inline long long monoMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}
