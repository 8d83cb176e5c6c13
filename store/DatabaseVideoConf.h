// The device store of the video-conference edition: table VIDEO_CONFERENCE_DEVICES, one row per camera
// number (CHANNEL is the key a stored record replaces).
#pragma once

#include "store/Database.h"
#include "store/DeviceTableFix.h"

class DatabaseVideoConf : public Database {
public:
    explicit DatabaseVideoConf(const char *path = PATH_DEVICES_DB);
    ~DatabaseVideoConf() override;

    int addDevice(DeviceInfo *devList, unsigned listSize) override;
    int getDeviceByID(DeviceInfo *out, int id) override;
    int getDevice(DeviceInfo **out, int *count) override;
    int getDeviceByChannel(DeviceInfo *out, int channel) override;
    int deleteDevice(DeviceInfo *devList, unsigned listSize) override;

    // 0 when the record may be stored, else -1 after logging the first failed test.
    static int checkData(const DeviceInfo *info);
    // Row callback of every query: converts the row (columns in the table's order), checks it and
    // links it after the list head (user). Non-zero for a row that fails the check.
    static int selectDeviceCb(void *user, int argc, char **argv, char **names);
};
