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
    int onCgiGetDevices(int clientFd, void *message, int len) override;
    int onCgiSetDevices(int clientFd, void *message, int len) override;
    int containsCurrentDevice(const DeviceInfo *list, int count) override;
    int loadDeviceList() override;
    int reconnectCurrentDevice() override;

    // Key operations of this edition (KeyboardVideoConfKeys.cpp).
    void onSpeedItemUp(const InputEvent *event) override;
    void onSpeedItemDown(const InputEvent *event) override;
    void onCameraKey(const InputEvent *event) override;
    void toggleActiveInterface(const InputEvent *flag) override;
    void onViscaAddressKey(const InputEvent *event) override;

private:
    // Knob 1 turned: the step of the selected speed item, by delta.
    void stepSpeedItem(const InputEvent *event, int delta);
};
