// The one interface every camera is driven through, whatever its protocol. The controller holds one
// object at a time (the current camera's) and replaces it with createConnect (camera/Connect.h).
#pragma once

#include <cstdint>
#include <pthread.h>

#include "camera/ConnectInfo.h"
#include "common/CtrlCmd.h"
#include "common/CtrlParam.h"

// Defined by the VISCA library and the ONVIF client; both must be declared as `struct` of these names.
struct VISCAClient_t;
struct OnvifContext;

// The link block of a protocol object: zero after the base constructor; each class fills what its
// protocol uses.
struct ProtocolClient {
    int32_t protocol;       // DeviceProtocol; written by the ONVIF class only
    VISCAClient_t *visca;   // owned by ProtocolFactoryVisca
    OnvifContext *onvif;    // owned by ProtocolFactoryOnvif
    int32_t address;        // serial camera address (Pelco 0..255)
    int32_t baudrate;       // serial speed
    int32_t uartProtocol;   // PROTOCOL_PELCOD or PROTOCOL_PELCOP, set by the Pelco classes
    int32_t uartFd;         // open serial descriptor, -1 when closed
};

#define PROTOCOL_IMAGE_STATUS_COUNT 10
#define PROTOCOL_IMAGE_STATUS_WB 2
#define PROTOCOL_IMAGE_STATUS_AE 4

// Threads: control calls and capability queries may come from any thread. Every override of the four
// control calls takes mLock with a write try-lock (CommandLockGuard) and answers
// CTRL_RESULT_FAIL at once when it is held, so one object carries out one command at a time and
// nothing queues, except that a motion-ending command waits for the command in flight; init, deinit and the destructors take it for writing and wait. The object is never
// destroyed while a call runs: the controller makes calls under its component read lock and replaces
// the object under the write lock.
class ProtocolFactory {
public:
    ProtocolFactory();
    // Derived destructors release their link (taking mLock for writing) before this runs.
    virtual ~ProtocolFactory();

    ProtocolFactory(const ProtocolFactory &) = delete;
    ProtocolFactory &operator=(const ProtocolFactory &) = delete;

    // The virtual table order below is fixed; every derived class keeps it.
    virtual int init();   // 0 = link ready
    virtual int deinit();
    virtual void setViscaResponse(uint8_t enable);
    // cmd is a CtrlCmd; param may be null for commands that need none. Result: a CtrlResult.
    virtual int ptzCtrl(int cmd, CtrlParam *param);
    virtual int imageCtrl(int cmd, CtrlParam *param);
    virtual int menuCtrl(int cmd, CtrlParam *param);
    virtual int otherCtrl(int cmd, CtrlParam *param);
    virtual int isPresetTourSupported();
    virtual int isPatternSupported();
    virtual int isAuxCommandSupported();
    virtual int getCapabilityWord();
    virtual int getMaxPresetTourNumber();
    virtual int getMaxPresetNumber();
    virtual int getMaxStayTime(); // seconds
    virtual int getMinStayTime(); // seconds

    // White-balance and exposure modes (InquiryResult) of the last camera-block inquiry; no lock.
    int getWbMode();
    int getAeMode();

protected:
    // The menu call of a camera without an on-screen menu: busy as any command, else "not supported".
    int refuseMenuCommand();

    ProtocolClient mClient;
    pthread_rwlock_t mLock;
    int32_t mImageStatus[PROTOCOL_IMAGE_STATUS_COUNT]; // written by the VISCA class only
};

// The longest a motion-ending command waits for the command in flight: above the reply time-out of
// every protocol, so it is that command's own time-out that ends the wait.
#define COMMAND_STOP_WAIT_MS 10000

// True for the commands that end a motion (pan-tilt, zoom and focus stop). Such a command is never
// refused for a busy object: a refused stop would leave the camera moving.
bool isMotionStopCommand(int cmd);

// The first step of every control call: tries mLock for writing without waiting; held() is false when
// another command, init, deinit or a destructor has it (answer CTRL_RESULT_FAIL then, sending
// nothing). A motion-ending cmd instead waits for the lock, at most COMMAND_STOP_WAIT_MS. Releases
// only what it took.
class CommandLockGuard {
public:
    explicit CommandLockGuard(pthread_rwlock_t *lock, int cmd = 0);
    ~CommandLockGuard();
    CommandLockGuard(const CommandLockGuard &) = delete;
    CommandLockGuard &operator=(const CommandLockGuard &) = delete;
    bool held() const { return mHeld; }

private:
    pthread_rwlock_t *mLock;
    bool mHeld;
};
