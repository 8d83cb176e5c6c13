// The camera protocol object of every VISCA camera, whatever its transport (serial line, UDP, TCP,
// VISCA-over-IP, WebSocket): turns CtrlCmd commands into VISCA library calls, enforces the speed and
// preset limits, asks the camera for its exposure mode where a command depends on it, and maps the
// library's result codes onto CtrlResult.
#pragma once

#include <pthread.h>

#include "camera/ProtocolFactory.h"
#include "common/Paths.h"

#define VISCA_REPLY_TIMEOUT 5 // seconds one command may wait for its reply, on every transport
#define VISCA_PAN_SPEED_MAX 24.0f
#define VISCA_TILT_SPEED_MAX 20.0f
#define VISCA_ZOOM_SPEED_MAX 7.0f
#define VISCA_FOCUS_SPEED_MAX 7.0f
#define VISCA_PRESET_MAX 254
#define VISCA_PRESET_SPEED_MIN 1
#define VISCA_PRESET_SPEED_MAX 24

// Internal code of a command the camera's present mode does not allow.
#define VISCA_ERR_MODE (-2)

// Threads: as ProtocolFactory. mLock guards mClient.visca: control calls take it with a write
// try-lock, so the switching of the reply wait around an inquiry is never seen by another command;
// init, deinit and the destructor wait for it. A serial camera's commands also hold the serial port's
// lock (common/SerialPortLock.h) for the whole command, reply included.
class ProtocolFactoryVisca : public ProtocolFactory {
public:
    // Creates the client (the transport is open afterwards) with the reply timeout of 5 seconds. A
    // null info makes no client. device: the serial port of PROTOCOL_VISCA (tests pass a pty).
    explicit ProtocolFactoryVisca(const ConnectInfo *info, const char *device = PATH_TTY_CAMERA);
    ~ProtocolFactoryVisca() override;

    int init() override;
    int deinit() override;
    void setViscaResponse(uint8_t enable) override;
    int ptzCtrl(int cmd, CtrlParam *param) override;
    int imageCtrl(int cmd, CtrlParam *param) override;
    int menuCtrl(int cmd, CtrlParam *param) override;
    int otherCtrl(int cmd, CtrlParam *param) override;
    int getMaxPresetNumber() override;

private:
    int runPtz(int cmd, CtrlParam *param);
    int runImage(int cmd, CtrlParam *param);
    int runFocus(int cmd, CtrlParam *param);
    int runExposure(int cmd);
    int runWhiteBalance(int cmd);
    int runInquiry(int cmd, CtrlParam *param);
    int runMenu(int cmd, CtrlParam *param);
    int exposureGated(int allowedMode, int (*step)(VISCAClient_t *));
    int cameraBlock(CtrlParam *param);
    // Runs one command under the serial port's lock (serial cameras only) and maps its code.
    template <typename Fn> int command(Fn fn, int cmd = 0);

    pthread_mutex_t *mPortLock; // serial cameras: the port's lock, shared with every writer of the port
};

// The CtrlResult of an internal code: 0 success, VISCA_ERR_MODE not supported, VISCA_TIMEOUT time-out,
// anything else failure.
int viscaCtrlResult(int code);
