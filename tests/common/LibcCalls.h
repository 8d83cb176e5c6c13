// The C library's own ioctl and readdir, for the test programs that put theirs in front of them.
#pragma once

#include <dirent.h>
#include <dlfcn.h>

inline int libcIoctl(int fd, unsigned long request, void *arg)
{
    static auto next = reinterpret_cast<int (*)(int, unsigned long, ...)>(dlsym(RTLD_NEXT, "ioctl"));
    return next(fd, request, arg);
}

// readdir64 is the C library's name on every build here (64-bit file offsets on the 32-bit board).
inline struct dirent *libcReaddir(DIR *d)
{
    static auto next = reinterpret_cast<struct dirent *(*)(DIR *)>(dlsym(RTLD_NEXT, "readdir64"));
    return next(d);
}
