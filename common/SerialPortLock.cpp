// Process-wide table of serial port locks; see SerialPortLock.h.
#include "common/SerialPortLock.h"

#include <cstring>
#include <sys/stat.h>

namespace {

#define SERIAL_PORT_LOCKS 8

struct PortLock {
    bool used;
    bool byNode;    // identified by the device node (rdev) or the file (dev, ino); else by the path text
    dev_t dev;
    ino_t ino;
    char path[64];
    pthread_mutex_t mutex;
};

// gTableMutex guards gPorts' identification fields; each entry's mutex is the port's lock itself.
pthread_mutex_t gTableMutex = PTHREAD_MUTEX_INITIALIZER;
PortLock gPorts[SERIAL_PORT_LOCKS];
// Shared by every port beyond the table: still correct, only coarser.
pthread_mutex_t gOverflowMutex = PTHREAD_MUTEX_INITIALIZER;

} // namespace

pthread_mutex_t *getSerialPortLock(const char *device)
{
    if (device == nullptr) {
        return nullptr;
    }
    struct stat st;
    bool byNode = stat(device, &st) == 0;
    dev_t dev = 0;
    ino_t ino = 0;
    if (byNode) {
        // A character device is the port itself, whichever node or link names it.
        dev = S_ISCHR(st.st_mode) ? st.st_rdev : st.st_dev;
        ino = S_ISCHR(st.st_mode) ? 0 : st.st_ino;
    }

    pthread_mutex_lock(&gTableMutex);
    pthread_mutex_t *found = nullptr;
    for (PortLock &p : gPorts) {
        if (!p.used) {
            continue;
        }
        if (byNode ? (p.byNode && p.dev == dev && p.ino == ino)
                   : (!p.byNode && strncmp(p.path, device, sizeof(p.path)) == 0)) {
            found = &p.mutex;
            break;
        }
    }
    if (found == nullptr) {
        for (PortLock &p : gPorts) {
            if (p.used) {
                continue;
            }
            p.used = true;
            p.byNode = byNode;
            p.dev = dev;
            p.ino = ino;
            strncpy(p.path, device, sizeof(p.path) - 1);
            p.path[sizeof(p.path) - 1] = '\0';
            pthread_mutex_init(&p.mutex, nullptr);
            found = &p.mutex;
            break;
        }
    }
    pthread_mutex_unlock(&gTableMutex);
    return found != nullptr ? found : &gOverflowMutex;
}
