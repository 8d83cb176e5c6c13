// Stand-in display; see Display320240VideoConf.h.
#include "ui/Display320240VideoConf.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Paths.h"

Display320240VideoConf::Display320240VideoConf(SysStatus *status, int language) : DisplaySystem(status, language) {}

int Display320240VideoConf::init()
{
    int fd = open(PATH_LCD, O_RDWR);
    if (fd < 0) {
        LOG_ERR("open %s fail", PATH_LCD);
        return -1;
    }
    close(fd);
    return 0;
}
