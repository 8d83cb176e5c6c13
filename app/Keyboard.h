// The controller: owns every component, makes them at start-up in a fixed order, runs the input and
// display-event threads, reacts to network events and releases everything in a fixed order.
//
// Locking: mRwLock guards the component pointers. It is held for writing while components are made,
// replaced or released and while the thread flags change; for reading around every use of mDatabase,
// mProtocol and mInput. mStatus, mNetwork and mDisplay lock inside themselves and are used without it;
// mDisplay is atomic because the display forwarders read it on any thread without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "common/AfUnixServer.h"
#include "store/DeviceInfo.h"
#include "ui/DisplayCodes.h"

class Network;
class CgiServer;
class InputSystem;
class DisplaySystem;
class SysStatus;
class Database;
class ProtocolFactory;
struct InputEvent;
struct ConnectInfo;
struct CtrlParam;

// The connection factory's signature (createConnect, camera/Connect.h); tests hand in a stand-in.
typedef int (*CreateConnectFn)(ProtocolFactory **slot, ConnectInfo *info, uint8_t viscaResponse);

// The software and hardware version texts of this build, and the product identifier.
#define APP_SOFTWARE_VERSION "V4.1.8_231102"
#define APP_HARDWARE_VERSION "V0.0.1_190823"
#define APP_PRODUCT_MODEL "K7_KELVARINE"
#define DEFAULT_MAC_ADDRESS "00:84:12:23:34:45"

#define KEYBOARD_CUSTOM_BUTTON_MAX 32

class Keyboard {
public:
    Keyboard();
    virtual ~Keyboard();
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;

    virtual int init();
    virtual int deinit();
    virtual int initDatabase();
    virtual int initDisplaySystem();

    // Web-request handlers: (client connection, whole request, total length).
    virtual int onCgiGetDevices(int clientFd, void *message, int len);
    virtual int onCgiGetDevicesByIP(int clientFd, void *message, int len);
    virtual int onCgiGetDevicesByChannel(int clientFd, void *message, int len);
    virtual int onCgiReserved17(int clientFd, void *message, int len);
    virtual int onCgiAddOnvifDevices(int clientFd, void *message, int len);
    virtual int onCgiStartSearch(int clientFd, void *message, int len);
    virtual int onCgiGetSearchStatus(int clientFd, void *message, int len);
    virtual int onCgiGetSearchResults(int clientFd, void *message, int len);
    virtual int onCgiReserved22(int clientFd, void *message, int len);
    virtual int onCgiSetDevices(int clientFd, void *message, int len);

    virtual int containsCurrentDevice(const DeviceInfo *list, int count);
    virtual int loadDeviceList();
    virtual int reconnectCurrentDevice();

    // Key handlers.
    virtual void onKeyPressEvent(InputEvent *event);
    virtual void onKeyReleaseEvent(InputEvent *event);
    virtual void onJoystickEvent(InputEvent *event);
    virtual void onJoystickZoomEvent(InputEvent *event);
    virtual void onJoystickButtonPressEvent(InputEvent *event);
    virtual void onJoystickButtonReleaseEvent(InputEvent *event);
    virtual void onKnobRotateEvent(InputEvent *event);
    virtual void onKnobPressEvent(InputEvent *event);
    virtual void onKnobReleaseEvent(InputEvent *event);
    virtual void onZoomSpeedEvent(InputEvent *event);
    virtual void onZoomEvent(InputEvent *event);
    virtual void onFocusEvent(InputEvent *event);
    virtual void onSpeedItemUp(InputEvent *event);
    virtual void onSpeedItemDown(InputEvent *event);
    virtual void onKey34(InputEvent *event);
    virtual void onKey35(InputEvent *event);
    virtual void onKey36(InputEvent *event);
    virtual void onKey37(InputEvent *event);
    virtual void onKey38(InputEvent *event);
    virtual void onKey39(InputEvent *event);
    virtual void onCameraKey(InputEvent *event);
    virtual void toggleActiveInterface(InputEvent *event);
    virtual void onKey95(InputEvent *event);
    virtual void onKey106(InputEvent *event);
    virtual void onKey107(InputEvent *event);
    virtual void onKey108(InputEvent *event);
    virtual void onViscaAddressKey(InputEvent *event);
    virtual void onKey110(InputEvent *event);

    int run();
    int stopThreads();
    // Asks the run loop to return; the caller then releases the controller (main does, after init
    // returns). Safe from any thread; the signal thread uses it for SIGINT.
    void requestRelease();
    bool isReleaseRequested() const;

    void doUpgradeMcu(bool showOnLcd);
    int initStatus();
    int updateSysStatus();
    int setDefaultStatus();
    int initNetwork();
    int initInputSystem();
    int initIPC();
    int initCgiServer();

    void setNetworkStatus(int status);
    void onNetworkSetupSucc();

    // Camera connection. connectDevice makes the record the current camera and returns the factory's
    // result (0 connected) or -1; onConnectDev is 0 when the channel has a record, whatever the
    // connection gave; connectMatrixChannel keeps the current camera and returns the result. None
    // may be called while the caller holds the component lock for reading.
    int connectDevice(const DeviceInfo *device);
    int onConnectDev(int channel);
    int connectMatrixChannel(int channel);
    void prepareConnect(const DeviceInfo *device);
    int connectByInterface(const DeviceInfo *device);
    int connectByInterfaceKeepCurrent(const DeviceInfo *device);
    int connectProtocol(int protocol, const DeviceInfo *device);
    int connectProtocolKeepCurrent(int protocol, const DeviceInfo *device);
    void fillConnectInfo(int protocol, const DeviceInfo *device, ConnectInfo *info);
    void setConnectResult(int result);
    void showConnectState();
    void readCameraModes();
    // The connection factory used from now on (createConnect by default; tests pass a stand-in).
    void setConnectFactory(CreateConnectFn fn);

    // Command gate: 0 when the camera carried the command out, -1 otherwise. cmd is a CtrlCmd.
    bool ifCmdCanBeSent();
    int ptzCtrl(int cmd, CtrlParam *param, bool showResult);
    int imageCtrl(int cmd, CtrlParam *param, bool showResult);
    int menuCtrl(int cmd, int value, bool showResult);
    int otherCtrl(int cmd, CtrlParam *param, bool showResult);
    // An inquiry without the gate and without display: 0 with the answer in param->result, or -1.
    int inquireImage(int cmd, CtrlParam *param);

    // Display forwarders: any thread, no controller lock. They wait for the display while start-up
    // has not made it yet, and give up once the controller is being released.
    void refreshUi(RefreshCode code, const void *data, int len);
    int setPromptMsg(RefreshCode code, PromptType type, const void *data, int len);
    void clearUiQueues();

    // Key lights (keyCode is a KeyCode): only on the keypad link, and only for codes with a key.
    void setKeyLedOn(int keyCode, int value, bool commit);
    void setKeyLedOff(int keyCode, int value, bool commit);
    int updateFocusLed();
    int updateExposureLed();
    int updateWhiteBalanceLed();
    void updateLedsForCommand(int cmd);

    // Custom buttons (stand-ins until custom buttons land): the run of a button number for a key.
    int startCustomButton(int key, int number);
    int onJoystickButtonShortPress(const InputEvent *event);

    InputSystem *getInput();
    pthread_rwlock_t *getComponentLock();

    void doInputThreadBody();
    void doDispEvThreadBody();

protected:
    // The steps of connectDevice (keepCurrent false) and connectMatrixChannel (true).
    int connectDeviceSteps(const DeviceInfo *device, bool keepCurrent);
    // The record of a channel under the read lock into out: 0, or -1 when there is none.
    int lookupChannel(int channel, DeviceInfo *out);
    // The display once it exists; NULL when the release has started or it never came.
    DisplaySystem *waitForDisplay();
    // One command through the gate: op on the protocol object under the read lock; a failure shown
    // on the control page when showResult is set. 0 or -1.
    int sendThroughGate(int (ProtocolFactory::*op)(int, CtrlParam *), int cmd, CtrlParam *param, bool showResult);
    void setKeyLed(int keyCode, bool on, int value, bool commit);

    Network *mNetwork;
    CgiServer *mCgiServer;
    InputSystem *mInput;
    std::atomic<DisplaySystem *> mDisplay;
    SysStatus *mStatus;
    Database *mDatabase;
    ProtocolFactory *mProtocol;
    unsigned char mServicesStarted;
    std::atomic<unsigned char> mRunning;
    std::atomic<unsigned char> mInputRunning;
    unsigned char mCustomRunning;
    pthread_mutex_t mSpareMutex;
    pthread_mutex_t mUpgradeMutex;
    pthread_mutex_t mExportMutex;
    pthread_mutex_t mCustomMutex;
    pthread_t mInputThread;
    pthread_t mCustomThread;
    pthread_rwlock_t mRwLock;
    AfUnixServer mDispEvServer;
    int32_t mCustomToggle[KEYBOARD_CUSTOM_BUTTON_MAX];
    int32_t mCustomNumber;
    struct {
        int32_t number;
        int32_t state;
    } mCustomState;
    std::atomic<bool> mReleaseRequested;
    // Set when the release starts (stopThreads), cleared when a start begins: ends the forwarders'
    // wait for a display that will not come.
    std::atomic<bool> mStopping;
    CreateConnectFn mCreateConnect; // set before the threads start; tests replace it
};

void onNetworkEvent(int event, void *user);
void *inputThread(void *arg);
void *dispEvThread(void *arg);
int onDispSysEv(int clientFd, void *message, int totalLen, void *user);
int onCgiRequest(int clientFd, void *message, int totalLen, void *user);
