// The controller: owns every component, makes them at start-up in a fixed order, runs the input and
// display-event threads, reacts to network events and releases everything in a fixed order.
//
// Locking: mRwLock guards the component pointers. It is held for writing while components are made,
// replaced or released and while the thread flags change; for reading around every use of mDatabase,
// mProtocol and mInput. mStatus, mNetwork and mDisplay lock inside themselves and are used without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "common/AfUnixServer.h"
#include "store/DeviceInfo.h"

class Network;
class CgiServer;
class InputSystem;
class DisplaySystem;
class SysStatus;
class Database;
class ProtocolFactory;
struct InputEvent;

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

    // Camera connection with the record of the camera to reach.
    int connectDevice(const DeviceInfo *device);

    InputSystem *getInput();
    pthread_rwlock_t *getComponentLock();

    void doInputThreadBody();
    void doDispEvThreadBody();

protected:
    Network *mNetwork;
    CgiServer *mCgiServer;
    InputSystem *mInput;
    DisplaySystem *mDisplay;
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
};

void onNetworkEvent(int event, void *user);
void *inputThread(void *arg);
void *dispEvThread(void *arg);
int onDispSysEv(int clientFd, void *message, int totalLen, void *user);
int onCgiRequest(int clientFd, void *message, int totalLen, void *user);
