// Device database of the video-conference edition. (Stand-in: an empty camera list.)
#pragma once

#include "store/Database.h"

class DatabaseVideoConf : public Database {
public:
    int init() override;
    int getDeviceByChannel(int channel, DeviceInfo *out) override;
    int getDevice(DeviceInfo **list) override;
    static int fixTable(const char *path);
};
