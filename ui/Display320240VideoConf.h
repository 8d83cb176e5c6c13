// The LCD interface of the video-conference edition, the one the controller makes: start-up of the
// display and the control page (selected camera, its two interfaces, network and connection state).
// The settings menu and the device pages hook in through the page operations of Display320240.
#pragma once

#include "ui/Display320240.h"

class SysStatus;

class Display320240VideoConf : public Display320240 {
public:
    Display320240VideoConf(SysStatus *status, int language);
    ~Display320240VideoConf() override;

    // deinit; then under mMutex the LCD, the queues and the threads; -1 (after deinit) on a failure.
    int init() override;

    void showLongPressHint(int row, int column) override;
    void showControlPage(const DeviceInfo *device, bool clearScreen) override;
    void showInterfaceInfo(const DeviceInfo *device) override;

private:
    // Labels and values of rows 5..10 in the colours of the active interface, and row 11.
    void drawInterfaceBlocks(const DeviceInfo *device, int activeInterface);
};
