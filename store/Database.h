// Device database: the camera list in SQLite. (Stand-in interface until the real database lands.)
#pragma once

#include "store/DeviceInfo.h"

class Database {
public:
    virtual ~Database() = default;
    virtual int init() = 0;
    // Fills *out with the camera of this channel; the number of rows found (below 1: none).
    virtual int getDeviceByChannel(int channel, DeviceInfo *out) = 0;
    // Allocates an array of every camera into *list (caller frees); the count, or -1.
    virtual int getDevice(DeviceInfo **list) = 0;
};
