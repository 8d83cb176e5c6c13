// What the twins ProtocolFactoryPelcoD and ProtocolFactoryPelcoP share: the same members, command
// table and control flow over the serial port; only the frame differs (chosen by the twin).
#pragma once

#include <pthread.h>

#include "camera/ProtocolFactory.h"
#include "common/Paths.h"

#define PELCO_SPEED_MAX 63.0f

// Threads: as ProtocolFactory. mLock guards mClient.uartFd (init, deinit and control calls take it
// for writing). Each command also holds the serial port's lock (common/SerialPortLock.h) while it
// writes its frames, so another writer on the port never cuts into them.
class ProtocolFactoryPelco : public ProtocolFactory {
public:
    ~ProtocolFactoryPelco() override;

    int init() override;
    int deinit() override;
    int ptzCtrl(int cmd, CtrlParam *param) override;
    int imageCtrl(int cmd, CtrlParam *param) override;
    int menuCtrl(int cmd, CtrlParam *param) override;
    int isPresetTourSupported() override;
    int isPatternSupported() override;
    int isAuxCommandSupported() override;
    int getMaxPresetTourNumber() override;
    int getMaxPresetNumber() override;
    int getMaxStayTime() override;
    int getMinStayTime() override;

protected:
    // frameProtocol: PROTOCOL_PELCOD or PROTOCOL_PELCOP, the twin's frame. info may be null (then only
    // uartFd is set). device: the serial port (tests pass a pty).
    ProtocolFactoryPelco(int frameProtocol, const ConnectInfo *info, const char *device);

private:
    int initProtocolFactoryUart(ProtocolClient *client);
    int closePort();
    int runPtzCmd(int cmd, CtrlParam *param);
    int runImageCmd(int cmd);
    int programTour(const PelcoTour *tour);

    const int mFrameProtocol;
    char mDevice[64];
    pthread_mutex_t *mPortLock; // the port's lock, shared with every other writer of the port
};
