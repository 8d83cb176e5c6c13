// The edition main makes: start-up and release bodies, its database and display classes, and the
// handlers it overrides.
#pragma once

#include "app/Keyboard.h"

class KeyboardVideoConf : public Keyboard {
public:
    KeyboardVideoConf() = default;
    ~KeyboardVideoConf() override;

    int init() override;
    int deinit() override;
    int initDatabase() override;
    int initDisplaySystem() override;
    int containsCurrentDevice(const DeviceInfo *list, int count) override;
    int loadDeviceList() override;
    int reconnectCurrentDevice() override;
};
