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

#include "app/InputBacklog.h"
#include "app/LoginCache.h"
#include "common/AfUnixServer.h"
#include "common/WakeSignal.h"
#include "store/CustomButton.h"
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

class Keyboard;

// A row of a page's key table: the key code and the handler it runs, a plain member or a virtual
// slot (a virtual slot reaches the edition's override).
typedef void (Keyboard::*KeyHandler)(const InputEvent *event);
struct KeyTableRow {
    int keyCode;
    KeyHandler handler;
};
#define KEY_TABLE_CONTROL_ROWS 107
#define KEY_TABLE_RESERVED_ROWS 20

// How a press-pattern key acts besides on key presses and releases.
#define KEY_ACTS_ON_PRESS 0
#define KEY_ACTS_ON_TURN 1 // a knob turn acts as a key press
#define KEY_ACTS_ON_PUSH 2 // a knob push acts as a key press, its release as a key release

// The camera speeds a speed step changes.
enum DeviceSpeed { DEVICE_SPEED_PAN, DEVICE_SPEED_TILT, DEVICE_SPEED_ZOOM };

// The software and hardware version texts of this build, and the product identifier.
#define APP_SOFTWARE_VERSION "V4.1.8_231102"
#define APP_HARDWARE_VERSION "V0.0.1_190823"
#define APP_PRODUCT_MODEL "K7_KELVARINE"
#define DEFAULT_MAC_ADDRESS "00:84:12:23:34:45"

#define KEYBOARD_CUSTOM_BUTTON_MAX 32

// The screen while the keypad firmware is written: one centred row of the 40-column panel.
#define MCU_UPGRADE_LCD_ROW 8
#define MCU_UPGRADE_LCD_TEXT "             Upgrading MCU              "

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
    int onCgiLogin(int clientFd, void *message, int len);
    int onCgiNoop(int clientFd, void *message, int len);
    // Device store, search and camera control (KeyboardCgiDevices.cpp, KeyboardCgiControl.cpp).
    int onCgiDelDev(int clientFd, void *message, int len);
    int onCgiSelectCamera(int clientFd, void *message, int len);
    int onCgiGetSelectedCamera(int clientFd, void *message, int len);
    int onCgiSetWebPage(int clientFd, void *message, int len);
    int onCgiCallPreset(int clientFd, void *message, int len);
    int onCgiPressMatrixKey(int clientFd, void *message, int len);
    int onJoyCtrlDirectPresets(int clientFd, void *message, int len);
    int onJoyCtrlPresets(int clientFd, void *message, int len);
    int onJoyCtrlInquiry(int clientFd, void *message, int len);
    // Custom buttons (KeyboardCgiCustom.cpp): saved and read through custom_button.xml only.
    int onSetCustom(int clientFd, void *message, int len);
    int onGetCustom(int clientFd, void *message, int len);
    int onSetTotalButton(int clientFd, void *message, int len);
    // The upgrade-device search, detached (searchThread): its results into the status, read once by
    // the web. The release waits for a running search (waitForSearchThread) before the status goes.
    void doSearchThreadBody();
    void waitForSearchThread();
    // True when one id is the current camera's.
    bool containsCurrentDeviceId(const int32_t *ids, int count);
    // True when the store holds at least one camera at ip (nothing calls it in this edition).
    bool isDeviceIpStored(const char *ip);
    // The unit's own requests (KeyboardCgiSystem.cpp).
    int onCgiPrepareUpload(int clientFd, void *message, int len);
    int onCgiClearUpload(int clientFd, void *message, int len);
    int onCgiImportConfig(int clientFd, void *message, int len);
    int onCgiFactoryReset(int clientFd, void *message, int len);
    int onCgiReboot(int clientFd, void *message, int len);
    int onCgiGetExportStatus(int clientFd, void *message, int len);
    int onCgiUpgrade(int clientFd, void *message, int len);
    int onCgiGetUpgradeStatus(int clientFd, void *message, int len);
    int onCgiGetNetwork(int clientFd, void *message, int len);
    int onCgiSetNetwork(int clientFd, void *message, int len);
    int onCgiGetVersion(int clientFd, void *message, int len);
    int onCgiGetFixedValue(int clientFd, void *message, int len);
    int onCgiGetSystemSettings(int clientFd, void *message, int len);
    int onCgiSetSystemSettings(int clientFd, void *message, int len);
    int onCgiSetMac(int clientFd, void *message, int len);
    int onCgiSetSerialnumber(int clientFd, void *message, int len);
    int onCgiSetDisableFunc(int clientFd, void *message, int len);
    int onCgiGetDisableFunc(int clientFd, void *message, int len);
    int onCgiGetInvertTiltPan(int clientFd, void *message, int len);
    int onCgiSetInvertTiltPan(int clientFd, void *message, int len);
    int onCgiGetJoystickX(int clientFd, void *message, int len);
    int onCgiGetJoystickY(int clientFd, void *message, int len);
    int onCgiGetJoystickZ(int clientFd, void *message, int len);
    int onCgiGetRockerSwitch(int clientFd, void *message, int len);
    int onCgiGetUser(int clientFd, void *message, int len);
    int onCgiAddUser(int clientFd, void *message, int len);
    int onCgiModifyUser(int clientFd, void *message, int len);
    int onCgiDelUser(int clientFd, void *message, int len);
    // Job threads of the export and the upgrade; each sets only its job state.
    void doExportThreadBody();
    void doUpgradeThreadBody();

    virtual int containsCurrentDevice(const DeviceInfo *list, int count);
    virtual int loadDeviceList();
    virtual int reconnectCurrentDevice();

    // Virtual key operations (KeyboardKeyTables.cpp; the edition overrides some). Every handler takes
    // the event it acts on; the hooks may be called with nullptr and then do nothing.
    virtual void onKeyPressEvent(const InputEvent *event);
    virtual void onKeyReleaseEvent(const InputEvent *event);
    virtual void onJoystickEvent(const InputEvent *event);
    virtual void onJoystickZoomEvent(const InputEvent *event);
    virtual void onJoystickButtonPressEvent(const InputEvent *event);
    virtual void onJoystickButtonReleaseEvent(const InputEvent *event);
    virtual void onKnobRotateEvent(const InputEvent *event);
    virtual void onKnobPressEvent(const InputEvent *event);
    virtual void onKnobReleaseEvent(const InputEvent *event);
    virtual void onZoomSpeedEvent(const InputEvent *event);
    virtual void onZoomEvent(const InputEvent *event);
    virtual void onFocusEvent(const InputEvent *event);
    virtual void onSpeedItemUp(const InputEvent *event);
    virtual void onSpeedItemDown(const InputEvent *event);
    virtual void onKey34(const InputEvent *event);
    virtual void onKey35(const InputEvent *event);
    virtual void onKey36(const InputEvent *event);
    virtual void onKey37(const InputEvent *event);
    virtual void onKey38(const InputEvent *event);
    virtual void onKey39(const InputEvent *event);
    virtual void onCameraKey(const InputEvent *event);
    // flag: non-null (a call through a key table) does nothing; the joystick button's long press
    // passes nullptr.
    virtual void toggleActiveInterface(const InputEvent *flag);
    virtual void onKey95(const InputEvent *event);
    virtual void onKey106(const InputEvent *event);
    virtual void onKey107(const InputEvent *event);
    virtual void onKey108(const InputEvent *event);
    virtual void onViscaAddressKey(const InputEvent *event);
    virtual void onKey110(const InputEvent *event);

    // Control-page handlers (KeyboardKeys.cpp, KeyboardImageKeys.cpp, KeyboardSpeedSteps.cpp). They
    // run on MAIN_INPUT_EV without the component lock and reach the camera only through the gate.
    void onDigitKey(const InputEvent *event);
    void onJoyUp(const InputEvent *event);
    void onJoyDown(const InputEvent *event);
    void onJoyLeft(const InputEvent *event);
    void onJoyRight(const InputEvent *event);
    void onJoyUpLeft(const InputEvent *event);
    void onJoyUpRight(const InputEvent *event);
    void onJoyDownLeft(const InputEvent *event);
    void onJoyDownRight(const InputEvent *event);
    void onJoyCenter(const InputEvent *event);
    void onPtSpeedGradeUp(const InputEvent *event);
    void onPtSpeedGradeDown(const InputEvent *event);
    void onZoomSpeedUp(const InputEvent *event);
    void onZoomSpeedDown(const InputEvent *event);
    void onTele(const InputEvent *event);
    void onWide(const InputEvent *event);
    void onZoomStop(const InputEvent *event);
    void onHome(const InputEvent *event);
    void onSetPresetKey(const InputEvent *event);
    void onGotoPresetKey(const InputEvent *event);
    void onDeletePresetKey(const InputEvent *event);
    void onAutoFocus(const InputEvent *event);
    void onManualFocus(const InputEvent *event);
    void onOnePushAf(const InputEvent *event);
    void onFocusFar(const InputEvent *event);
    void onFocusNear(const InputEvent *event);
    void onFocusStop(const InputEvent *event);
    void onAeAuto(const InputEvent *event);
    void onAeManual(const InputEvent *event);
    void onAeShutterPriority(const InputEvent *event);
    void onAeIrisPriority(const InputEvent *event);
    void onAeBrightPriority(const InputEvent *event);
    void onIrisOpen(const InputEvent *event);
    void onIrisClose(const InputEvent *event);
    void onExposureItemUp(const InputEvent *event);
    void onExposureItemDown(const InputEvent *event);
    void onShutterFast(const InputEvent *event);
    void onShutterSlow(const InputEvent *event);
    void onBrightUp(const InputEvent *event);
    void onBrightDown(const InputEvent *event);
    void onExpCompUp(const InputEvent *event);
    void onExpCompDown(const InputEvent *event);
    void onExpCompOn(const InputEvent *event);
    void onExpCompOff(const InputEvent *event);
    void onGainUp(const InputEvent *event);
    void onGainDown(const InputEvent *event);
    void onWbAuto(const InputEvent *event);
    void onWbManual(const InputEvent *event);
    void onWbIndoor(const InputEvent *event);
    void onWbOutdoor(const InputEvent *event);
    void onWbOnePush(const InputEvent *event);
    void onWbOnePushTrigger(const InputEvent *event);
    void onBGainUp(const InputEvent *event);
    void onBGainDown(const InputEvent *event);
    void onRGainUp(const InputEvent *event);
    void onRGainDown(const InputEvent *event);
    void onColorGainUp(const InputEvent *event);
    void onColorGainDown(const InputEvent *event);
    void onCamMenuOn(const InputEvent *event);
    void onCamMenuOff(const InputEvent *event);
    void onCamMenu(const InputEvent *event);
    void onCamMenuEnter(const InputEvent *event);
    void onCamMenuBack(const InputEvent *event);
    void onCamIdKey(const InputEvent *event);
    void onSetupKey(const InputEvent *event);
    void onDeviceListKey(const InputEvent *event);
    void onWbModeKey(const InputEvent *event);
    void onAeModeKey(const InputEvent *event);
    void onBacklightKey(const InputEvent *event);
    void onAfLockKey(const InputEvent *event);
    void onBacklightOn(const InputEvent *event);
    void onBacklightOff(const InputEvent *event);
    void onColorGainSelect(const InputEvent *event);
    void onSpeedSelect(const InputEvent *event);
    void onExposureSelect(const InputEvent *event);
    void onFocusModeKey(const InputEvent *event);
    // Reserved-page handlers: they act only while that page is shown.
    void onEnterKey(const InputEvent *event);
    void onBackKey(const InputEvent *event);

    // Speed and grade steps of knob 1: the value moves by one within its bounds and is shown.
    void panTiltSpeedGradeUp(const InputEvent *event);
    void panTiltSpeedGradeDown(const InputEvent *event);
    void zoomSpeedUp(const InputEvent *event);
    void zoomSpeedDown(const InputEvent *event);
    void panSpeedUp(const InputEvent *event);
    void panSpeedDown(const InputEvent *event);
    void tiltSpeedUp(const InputEvent *event);
    void tiltSpeedDown(const InputEvent *event);
    void presetSpeedGradeUp(const InputEvent *event);
    void presetSpeedGradeDown(const InputEvent *event);

    // Long press of Back on the control page: normal, matrix, basic, normal ...
    void cycleMatrixMode();
    // The prompt type the event's kind asks for.
    PromptType getPromptType(const InputEvent *event);
    // Fills the speeds of the speed-table row of the event's key code into param (zero-filled by the
    // caller) for the current camera's protocol; writes nothing for a code outside the table.
    void computeSpeeds(const InputEvent *event, CtrlParam *param);

    // The key table of a page (control or reserved) and its row count; nullptr and 0 for any other
    // page. findKeyRow: the first row of the code, or nullptr.
    static const KeyTableRow *keyTableOf(int page, int *count);
    static const KeyTableRow *findKeyRow(int page, int keyCode);

    int run();
    int stopThreads();
    // Asks the run loop to return; the caller then releases the controller (main does, after init
    // returns). Safe from any thread; the signal thread uses it for SIGINT.
    void requestRelease();
    bool isReleaseRequested() const;

    // Updates the keypad firmware when an image waits (before the keypad link opens the port); the
    // image is deleted only after the new application was written and started.
    void doUpgradeMcu(bool showOnLcd);
    int initStatus();
    // Removes the temporaries that interrupted saves left beside the settings files.
    void removeInterruptedSettingsWrites();
    int updateSysStatus();
    int setDefaultStatus();
    int initNetwork();
    int initInputSystem();
    int initIPC();
    int initCgiServer();

    void setNetworkStatus(int status);
    void onNetworkSetupSucc();
    // The services that need the network, started once per process by the first successful set-up.
    void startNetworkServices();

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

    // Custom buttons (KeyboardCustomButton.cpp). Starts and stops are serialised by
    // mCustomControlMutex; the runner CUSTOM_BUTTON reads mCustomRunning without a lock and takes
    // mCustomMutex only to clear it at its end. startCustomButton: 1 when the call only stopped a
    // run, 0 when a run started or no usable button was found, -1 when the start was refused or the
    // runner could not start. None may be called while holding the component lock (a stop joins the
    // runner, which takes it for reading).
    int startCustomButton(int key, int number);
    int onJoystickButtonShortPress(const InputEvent *event);
    // 0 when no run was active; else the run is stopped and joined, and the display row blanked: 1
    // when key differs from the key that started the run, 0 when it is the same.
    int stopCustomButton(int key);
    // Stops a run without any prompt (the release uses it).
    void stopCustomButtonQuietly();
    void clearCustomRunning();
    void doCustomButtonThreadBody();
    // The preset-recall URLs of a "supprehttp" button from the device store: every command but the
    // last gets "http://<ip of the camera of its camid>/cgi-bin/ptzctrl.cgi?ptzcmd&poscall&<preset>".
    // 0, or -1 for a null button or a totalCommand outside 0..10 (nothing changed).
    int buildSuppreHttpCommands(CustomButton *button);
    // One HTTP GET over libcurl (3 s, http and https only, the body read and dropped): 0 or -1.
    static int curlHttpGet(const char *url);

    InputSystem *getInput();
    pthread_rwlock_t *getComponentLock();

    void doDispEvThreadBody();

    // Display-event handlers (KeyboardDispEv.cpp), on DISP_SYS_EV: (client connection, whole request,
    // bytes received). Each answers exactly once; 0 after a successful answer, -1 after a failed one.
    int onDispEvRunTour(int clientFd, void *message, int len);
    int onDispEvSetTour(int clientFd, void *message, int len);
    int onDispEvStartPatternRecord(int clientFd, void *message, int len);
    int onDispEvRunPattern(int clientFd, void *message, int len);
    int onDispEvSetPreset(int clientFd, void *message, int len);
    int onDispEvCallPreset(int clientFd, void *message, int len);
    int onDispEvClearPreset(int clientFd, void *message, int len);
    int onDispEvFactoryReset(int clientFd, void *message, int len);
    int onDispEvConnectDevice(int clientFd, void *message, int len);
    int onDispEvConnectChannel(int clientFd, void *message, int len);
    int onDispEvReconnect(int clientFd, void *message, int len);
    int onDispEvReloadDeviceList(int clientFd, void *message, int len);
    int onDispEvGetDeviceByIp(int clientFd, void *message, int len);
    int onDispEvGetDeviceByChannel(int clientFd, void *message, int len);
    int onDispEvGetDeviceByAddress(int clientFd, void *message, int len);
    int onDispEvAddDevice(int clientFd, void *message, int len);
    int onDispEvSetAllAddresses(int clientFd, void *message, int len);
    int onDispEvDeleteDevice(int clientFd, void *message, int len);
    int onDispEvSwitchInterface(int clientFd, void *message, int len);
    int onDispEvSound(int clientFd, void *message, int len);
    int onDispEvSetLanguage(int clientFd, void *message, int len);
    int onDispEvSetStaticIp(int clientFd, void *message, int len);
    int onDispEvSetDhcp(int clientFd, void *message, int len);
    int onDispEvViscaResponse(int clientFd, void *message, int len);
    int onDispEvInvertTilt(int clientFd, void *message, int len);
    int onDispEvInvertPan(int clientFd, void *message, int len);
    int onDispEvJoystickButton(int clientFd, void *message, int len);

    // Input loop of MAIN_INPUT_EV (only that thread calls these). Stop events reach the camera
    // whatever the age, busy and connecting rules say (one that comes while a connection is being
    // made waits for its end); the long-press wait takes only the release of the held key and keeps
    // every other event for the loop, in order.
    void doInputThreadBody();
    // 0 lets the event through, -1 drops it (the matrix mode's filter on the current page).
    int filterMatrixMode(const InputEvent *event);
    bool isLongPressKey(int keyCode);
    void showPressPrompt(int keyCode);
    // 1 for a long press of the held key, 0 for a short one, -1 when the loop is being stopped;
    // timed from the press's own stamp.
    int waitLongPress(const InputEvent *press);
    void handleShortOrLongPress(bool longPress, const InputEvent *event);
    // The matrix keys: 0 when the preset call was made, -1 otherwise.
    int onMatrixKey(int keyCode);
    // 0 when a handler of the page's key table was called, -1 when the page or the key has none.
    int dispatchKey(int page, const InputEvent *event);
    void rememberJoystickKey(const InputEvent *event);
    void forwardKeyToDisplay(const InputEvent *event);
    // The per-kind hooks (nothing calls it): 0 when the event's kind has a hook.
    int dispatchByKind(const InputEvent *event);

protected:
    // Custom-button start under mCustomMutex: 0 also when nothing started for lack of a usable button,
    // -1 for a refused key or number, or a runner that cannot start.
    int handleCustomStart(int key, int number);
    // Joins a runner that has not been joined yet (under mCustomControlMutex).
    void joinCustomThread();
    // One command of the running button with the current camera's address: 0 to go on, -1 ends the run.
    int runCustomCommand(CustomCommand *command, const char *cameraIp);

    // The steps of connectDevice (keepCurrent false) and connectMatrixChannel (true).
    int connectDeviceSteps(const DeviceInfo *device, bool keepCurrent);
    // The steps of connectByInterface (keepCurrent false) and connectByInterfaceKeepCurrent (true).
    int connectByInterfaceSteps(const DeviceInfo *device, bool keepCurrent);
    // The record of a channel under the read lock into out: 0, or -1 when there is none.
    int lookupChannel(int channel, DeviceInfo *out);
    // The display once it exists; NULL when the release has started or it never came.
    DisplaySystem *waitForDisplay();
    // One command through the gate: op on the protocol object under the read lock; a failure shown
    // on the control page when showResult is set. 0 or -1.
    int sendThroughGate(int (ProtocolFactory::*op)(int, CtrlParam *), int cmd, CtrlParam *param, bool showResult);
    void setKeyLed(int keyCode, bool on, int value, bool commit);
    // Shared steps of the key handlers.
    void promptFor(const InputEvent *event, RefreshCode code);
    void clearStatusLater();
    int sendCameraCommand(int cmd, CtrlParam *param);
    // The common press pattern: a key press (and, by acts, a knob turn or push) prompts and sends
    // cmd without parameters; a key release (or knob release with KEY_ACTS_ON_PUSH) clears.
    void pressPattern(const InputEvent *event, int acts, RefreshCode prompt, int cmd);
    void knobTurnCommand(const InputEvent *event, RefreshCode prompt, int cmd);
    void onJoyDirection(const InputEvent *event);
    void onJoyDiagonal(const InputEvent *event);
    void moveJoystick(const InputEvent *event);
    void onZoomKey(const InputEvent *event, bool tele);
    void onFocusKey(const InputEvent *event, bool far);
    void setCamMenu(const InputEvent *event, bool on);
    void runModeKey(int keyCode, const InputEvent *event);
    void showGrade(const InputEvent *event, RefreshCode prompt, int value);
    void stepPanTiltSpeedGrade(const InputEvent *event, int delta);
    void stepPresetSpeedGrade(const InputEvent *event, int delta);
    void stepDeviceSpeed(const InputEvent *event, int speed, int delta);
    int storeDeviceSpeed(int channel, int speed, int value);
    // One poll of the input loop: the next event to act on (held stops first once no connection is
    // being made, then the backlog, then the input system's queue), or NULL after a wait of up to
    // waitMs in which nothing came. *held is true for a held stop, which skips the drop rules.
    InputEvent *nextInputEvent(bool *held, int waitMs);
    // The drop rules, the matrix filter and the routing of one event (which the caller frees).
    void handleInputEvent(InputEvent *event, bool held);
    // Display-event steps: the device lookup of types 12 to 14, answered.
    int dispEvLookup(int clientFd, void *message, int len);
    // The record of a request of types 15 and 17 through op under the read lock.
    // The four calibration requests: the value by the request's type.
    int onCgiGetCalibration(int clientFd, void *message, int len);
    int dispEvStoreDevice(int clientFd, void *message, int len, int (Database::*op)(DeviceInfo *, unsigned));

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
    std::atomic<unsigned char> mCustomRunning;
    pthread_mutex_t mSpareMutex;
    pthread_mutex_t mUpgradeMutex;
    pthread_mutex_t mExportMutex;
    pthread_mutex_t mCustomMutex;
    pthread_t mInputThread;
    pthread_t mCustomThread;
    bool mCustomJoinable;                 // mCustomThread started and not yet joined
    pthread_mutex_t mCustomControlMutex; // recursive: a start holds it across its stop
    pthread_rwlock_t mRwLock;
    AfUnixServer mDispEvServer;
    int32_t mCustomToggle[KEYBOARD_CUSTOM_BUTTON_MAX];
    // MAIN_INPUT_EV only: events taken during a long-press wait, and stops held during a connection.
    InputBacklog mInputBacklog;
    InputBacklog mHeldStops;
    // Posted by the input system for each event it queues and by stopThreads: MAIN_INPUT_EV sleeps on
    // it while it has nothing to do.
    WakeSignal mInputWake;
    // Posted by requestRelease and stopThreads: ends the run loop's sleep.
    WakeSignal mRunWake;
    int32_t mCustomNumber;
    CustomButton mCustomButton; // written by a start only while no runner exists
    struct {
        int32_t number;
        int32_t state;
    } mCustomState;
    std::atomic<bool> mReleaseRequested;
    // Set when the release starts (stopThreads), cleared when a start begins: ends the forwarders'
    // wait for a display that will not come.
    std::atomic<bool> mStopping;
    CreateConnectFn mCreateConnect; // set before the threads start; tests replace it
    // CGI_SERVER only: web logins verified lately; a change of the web users empties it (clear()).
    LoginCache mLoginCache;
    std::atomic<int> mSearchThreads{0}; // search threads started and not yet at their end
};

void onNetworkEvent(int event, void *user);
void *inputThread(void *arg);
void *dispEvThread(void *arg);
int onDispSysEv(int clientFd, void *message, int totalLen, void *user);
int onCgiRequest(int clientFd, void *message, int totalLen, void *user);
// Deletes the cameras of count ids: 0; CGI_ERR_GENERAL for no database, no ids or count <= 0;
// CGI_ERR_DEL_DEVICE ("delete fail") when the store refused.
int delDev(Database *database, int count, const int32_t *ids);
void *searchThread(void *arg);
void *exportThread(void *arg);
void *upgradeThread(void *arg);
