// The software panel under the board's own programs: preloaded into them under qemu-arm in the
// sandbox, it takes their ioctl(2) on the panel file /dev/MyLcd and answers as the board's driver
// would (lcdIoctl of the software panel); every other ioctl goes on to the C library.
#include "ui/LcdIoctl.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

using IoctlFunc = int (*)(int, unsigned long, ...);

IoctlFunc nextIoctl()
{
    static IoctlFunc next = reinterpret_cast<IoctlFunc>(dlsym(RTLD_NEXT, "ioctl"));
    return next;
}

bool isPanel(int fd)
{
    struct stat own;
    struct stat panel;
    return fstat(fd, &own) == 0 && S_ISREG(own.st_mode) && stat(LCD_DEVICE, &panel) == 0 &&
           own.st_dev == panel.st_dev && own.st_ino == panel.st_ino;
}

// The programs this one starts may be of this machine, whose loader would refuse an ARM library in
// LD_PRELOAD: the emulator puts it back for every ARM program (QEMU_SET_ENV).
__attribute__((constructor)) void leaveNoPreload()
{
    unsetenv("LD_PRELOAD");
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    if (isPanel(fd)) {
        return lcdIoctl(fd, request, arg);
    }
    IoctlFunc next = nextIoctl();
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, request, arg);
}
