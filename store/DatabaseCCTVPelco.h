// The device store of serial cameras on the CCTV table: rows of CCTV_DEVICES with DEVICE_TYPE "pelcod"
// or "pelcop", keyed by their serial address (which is also their camera number).
#pragma once

#include "store/Database.h"

class DatabaseCCTVPelco : public Database {
public:
    explicit DatabaseCCTVPelco(const char *path = PATH_DEVICES_DB);
    ~DatabaseCCTVPelco() override;

    int addDevice(DeviceInfo *devList, unsigned listSize) override;
    // Rows of any DEVICE_TYPE with this ID.
    int getDeviceByID(DeviceInfo *out, int id) override;
    int getDevice(DeviceInfo **out, int *count) override;
    int getDeviceByAddress(DeviceInfo *out, int address) override;
    int deleteDevice(DeviceInfo *devList, unsigned listSize) override;

    // 0 for a serial speed of the list and an address 0..255, else -1 after logging the failed test.
    static int checkData(const DeviceInfo *info);
    static int selectDeviceCb(void *user, int argc, char **argv, char **names);
};
