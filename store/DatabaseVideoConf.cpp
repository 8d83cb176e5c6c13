// Stand-in of the device database until the real one lands: no cameras are stored.
#include "store/DatabaseVideoConf.h"

int DatabaseVideoConf::init() { return 0; }
int DatabaseVideoConf::getDeviceByChannel(int, DeviceInfo *) { return 0; }
int DatabaseVideoConf::getDevice(DeviceInfo **list)
{
    if (list != nullptr) {
        *list = nullptr;
    }
    return 0;
}
int DatabaseVideoConf::fixTable(const char *) { return 0; }
