// The device store of network cameras on the CCTV table: rows of CCTV_DEVICES with DEVICE_TYPE "onvif",
// keyed by their IP text.
#pragma once

#include "store/Database.h"

class DatabaseCCTVOnvif : public Database {
public:
    explicit DatabaseCCTVOnvif(const char *path = PATH_DEVICES_DB);
    ~DatabaseCCTVOnvif() override;

    int addDevice(DeviceInfo *devList, unsigned listSize) override;
    // Rows of any DEVICE_TYPE with this ID.
    int getDeviceByID(DeviceInfo *out, int id) override;
    int getDevice(DeviceInfo **out, int *count) override;
    int getDeviceByIP(DeviceInfo *out, const char *ip) override;
    int getDeviceByIPAndPort(DeviceInfo *out, const char *ip, int port) override;
    int getDeviceByChannel(DeviceInfo *out, int channel) override;
    int deleteDevice(DeviceInfo *devList, unsigned listSize) override;

    // 0 for a dotted IPv4 address and a port 0..65535, else -1 after logging the failed test.
    static int checkData(const DeviceInfo *info);
    static int selectDeviceCb(void *user, int argc, char **argv, char **names);
};
