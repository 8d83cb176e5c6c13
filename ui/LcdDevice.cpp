// The board's LCD seam: every driver request is an ioctl on the descriptor of /dev/MyLcd.
#include "ui/LcdIoctl.h"

#include <sys/ioctl.h>

int lcdIoctl(int fd, unsigned long request, void *arg)
{
    return ioctl(fd, request, arg);
}
