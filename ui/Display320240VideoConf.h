// The LCD interface of the video-conference edition, the one the controller makes: start-up of the
// display, the control page (selected camera, its two interfaces, network and connection state), the
// "Keyboard Settings" menu and its pages (network connection, language, tone, restore, system info,
// the on/off settings, the static address lines), the camera-number and preset lines, and the key
// tables that decide what Back and Enter do on each page. Every change goes to the controller as a
// display-event request (DisplaySystemEvent); current values are read from the status.
//
// The device pages (add network / analog device, device lists, delete) are entered through the
// openers and table handlers declared under "Device pages" (Display320240VideoConfDevices.cpp).
//
// Threads: the key handlers and the pages they open run on DISP_INPUT_EV and block it for up to one
// display-event time-out; showControlPage, showInterfaceInfo, showLongPressHint and the settings
// menu also run on REFRESH_UI when the controller asks for them.
#pragma once

#include "common/DispEvMsg.h"
#include "ui/Display320240.h"
#include "ui/MenuInputEditor.h"

class SysStatus;
class Display320240VideoConf;
struct DisplayText;

typedef void (Display320240VideoConf::*MenuKeyHandler)(const DisplayInputNode *node);
struct MenuKeyRow {
    int32_t page; // MenuPage
    MenuKeyHandler handler;
};
#define BACK_KEY_PAGE_TABLE_ROWS 25
#define ENTER_KEY_PAGE_TABLE_ROWS 24
extern const MenuKeyRow BACK_KEY_PAGE_TABLE[BACK_KEY_PAGE_TABLE_ROWS];
extern const MenuKeyRow ENTER_KEY_PAGE_TABLE[ENTER_KEY_PAGE_TABLE_ROWS];

// 1 when the dotted mask's one bits form a single run from the top bit down (0.0.0.0 and
// 255.255.255.255 included), else 0; 0 for a text that is not four numbers.
int isContiguousMask(const char *mask);

class Display320240VideoConf : public Display320240 {
public:
    Display320240VideoConf(SysStatus *status, int language);
    ~Display320240VideoConf() override;

    // deinit; then under mMutex the LCD, the queues and the threads; -1 (after deinit) on a failure.
    int init() override;

    void onBack(const DisplayInputNode *node) override;
    void onEnter(const DisplayInputNode *node) override;
    void onMoveUp(const DisplayInputNode *node) override;
    void onMoveDown(const DisplayInputNode *node) override;
    void onMoveLeft(const DisplayInputNode *node) override;
    void onMoveRight(const DisplayInputNode *node) override;

    void showLongPressHint(int row, int column) override;
    void showControlPage(const DeviceInfo *device, bool clearScreen) override;
    void showSettingsMenuEn() override;
    void showSettingsMenuCn() override;
    void showInterfaceInfo(const DeviceInfo *device) override;

    // Pages of the settings menu.
    void showConfirmDhcpPage();
    void showConfirmRestorePage();
    void showSystemInfoPage();
    void showStaticPage();
    void openStaticIpEntry();
    void openStaticMaskEntry();
    void openStaticGatewayEntry();

    // Page handlers of the key tables.
    void onBackSettings(const DisplayInputNode *node);
    void onEnterSettings(const DisplayInputNode *node);
    void onBackConfirm(const DisplayInputNode *node); // DHCP and restore
    void onEnterConfirmDhcp(const DisplayInputNode *node);
    void onEnterConfirmRestore(const DisplayInputNode *node);
    void onBackSystemInfo(const DisplayInputNode *node);
    void onBackStaticIp(const DisplayInputNode *node);
    void onBackStaticMask(const DisplayInputNode *node);
    void onBackStaticGateway(const DisplayInputNode *node);
    void onEnterStaticIp(const DisplayInputNode *node);
    void onEnterStaticMask(const DisplayInputNode *node);
    void onEnterStaticGateway(const DisplayInputNode *node);
    void onBackEntryLine(const DisplayInputNode *node); // camera number and presets
    void onEnterCamId(const DisplayInputNode *node);
    void onEnterPreset(const DisplayInputNode *node);

    // Device pages: the settings rows 1..3 open them, the key tables and the moves reach them here.
    void openAddNetworkDevice();
    void openAddAnalogDevice();
    void onBackNetDevice(const DisplayInputNode *node);
    void onEnterNetDevice(const DisplayInputNode *node);
    void onBackAnalogDevice(const DisplayInputNode *node);
    void onEnterAnalogDevice(const DisplayInputNode *node);
    void onBackDeviceList(const DisplayInputNode *node);
    void onEnterDeviceList(const DisplayInputNode *node);
    void onBackConfirmDelete(const DisplayInputNode *node);
    void onEnterConfirmDelete(const DisplayInputNode *node);
    void onDevicePageMove(const DisplayInputNode *node);
    void showDeviceListEn(int page) override;
    void showDeviceListCn(int page) override;
    void showDeviceEntryEn(int page, int index) override;
    void showDeviceEntryCn(int page, int index) override;
    void showNetworkDevicePage();
    void showAnalogDevicePage();
    void openNetCameraEntry();
    void openNetProtocolChoice();
    void openNetIpEntry();
    void openNetPortEntry();
    void openNetUsernameEntry();
    void openNetPasswordEntry();
    void openAnalogCameraEntry();
    void openAnalogProtocolChoice();
    void openAnalogAddressEntry(int protocol); // DeviceProtocol: 3 digits for Pelco, else 1
    void openAnalogBaudChoice();
    // The choice texts, at the editor's row and column.
    void showNetProtocolOption(int option);
    void showAnalogProtocolOption(int option);
    void showBaudOption(int option);
    void showAddressTypeOption(int option);
    void showConfirmDeletePage();
    void promptCannotDeleteCamera();

protected:
    // One display-event exchange with a bare acknowledgement: true when the controller answered
    // success.
    bool sendDisplayEvent(DispEvType type, const void *payload, int len);
    // The restart after a network change: SIGUSR1 to the process (the signal thread reboots).
    virtual void requestRestart();

private:
    // Labels and values of rows 5..10 in the colours of the active interface, and row 11.
    void drawInterfaceBlocks(const DeviceInfo *device, int activeInterface);
    void showSettingsMenuIn(bool chinese);
    // The option a settings row starts with, from the current settings (0 for rows without one).
    int settingsOptionOf(int row);
    void drawSettingsValue(int row, int option);
    void moveSettingsCursor(int step);
    void toggleSettingsOption();
    // Static address lines: page, editor row and column, label, template, cursor.
    void openStaticEntry(int page, int row, const DisplayText &label);
    bool ipEntryTyped();
    // The checked address of a static line into its field: true when stored; an invalid one is
    // prompted, an incomplete one ignored.
    bool storeStaticPart(EditorField field);
    // Restart when the controller took the request; otherwise the failed prompt and false.
    bool restartAfter(DispEvType type, const void *payload, int len);
    // Device pages (Display320240VideoConfDevices.cpp).
    // Page, editor row, column and length, label, the field blanked with "-" at its start (or drawn
    // from a template) and the row cursor.
    void openDeviceEntry(int page, int row, const DisplayText &label, int column, int length,
                         const char *fieldTemplate = nullptr);
    // Page, editor row and column, label and the row cursor of a choice line.
    void openDeviceChoice(int page, int row, const DisplayText &label);
    // A number typed within min..max; one out of range is prompted, an empty line ignored.
    bool numberInRange(int min, int max);
    // Whether digits were typed; the number is cleared either way.
    bool clearTypedNumber();
    void blankNumberCursor();
    void blankTextCursor();
    // Erases the value part of a form row (after the label).
    void eraseDeviceValue(int row, bool ipRow = false);
    void onEnterNetCamera();
    void onEnterNetIp();
    void onEnterNetPort();
    void onEnterNetUsername();
    void onEnterNetPassword();
    void onBackNetIp();
    void onBackNetUsername();
    void onBackNetPassword();
    void onEnterAnalogCamera();
    void onEnterAnalogAddress();
    // Looks the typed camera up, writes the edited half over it and stores it; port is the control
    // port of the network half.
    void storeDevice(bool network, int port);
    // Camera channel from the controller: false (after the failed prompt) when the look-up did not
    // come back whole; *found tells whether the camera is stored.
    bool lookUpChannel(int channel, DeviceInfo *out, bool *found);
    void drawDeviceEntry(int page, int index, bool chinese);
    void moveInDeviceList(int direction);
    void moveOnDeviceForm(int direction);
    void deleteShownDevice();
};
