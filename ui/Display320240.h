// The layer of the LCD interface that knows the 320x240 colour panel: its grid of 15 rows by 40
// columns, what each row of the control page carries, and how each RefreshCode is painted (thread
// REFRESH_UI), the status row (14), the prompt row (15), the prompts and the number-entry lines.
// It starts and stops the four display threads. The page operations are hooks the edition fills in.
//
// Rows of the control page: 3 native IP and network state, 4 camera, 5..7 network interface, 8..10
// analog interface, 11 active interface, 12 connection state and device notices, 13 matrix mode and
// the number-entry line, 14 status of the last camera command, 15 prompts.
//
// Threads: the painter runs on REFRESH_UI, the menu handlers call the same drawing operations on
// DISP_INPUT_EV; neither takes mMutex while drawing.
#pragma once

#include "ui/DisplaySystem.h"
#include "ui/LcdIoctl.h"

struct DeviceInfo;

#define DISPLAY_STATUS_ROW 14
#define DISPLAY_PROMPT_ROW 15
#define DISPLAY_STATUS_COLUMN 7
#define DISPLAY_COLUMNS 40
#define LCD_COLOR_GREY 0x31A6

// Where the network state is written; the control page puts it behind its "Native IP" label.
extern int32_t gNativeIpRow;
extern int32_t gNativeIpColumn;

struct BaudStep {
    int32_t option;
    int32_t other; // the previous or the next option
};

class Display320240 : public DisplaySystem {
public:
    Display320240(SysStatus *status, int language);
    ~Display320240() override;

    int deinit() override;
    int run() override;
    int stop() override;
    // The joystick button confirms like Enter.
    void onJoystickButton(const DisplayInputNode *node) override;

    // Page operations; here they do nothing (showSettingsMenu sets the page and clears first).
    virtual void onUiEvent93();
    virtual void showLongPressHint(int row, int column);
    virtual void onDeviceListReload();
    virtual void showControlPage(const DeviceInfo *device, bool clearScreen);
    virtual void showSettingsMenuEn();
    virtual void showSettingsMenuCn();
    virtual void showSettingsMenu();
    virtual void showDeviceListEn(int page);
    virtual void showDeviceListCn(int page);
    virtual void showDeviceEntryEn(int page, int index);
    virtual void showDeviceEntryCn(int page, int index);
    virtual void onUiEvent91();
    virtual void showInterfaceInfo(const DeviceInfo *device);

    void showDeviceListPage(int page);
    void showDeviceEntryPage(int page, int index);
    // Holds displayBusy in the status for its length, and clears the whole screen when asked.
    void clearForNewPage(bool clearScreen);
    void drawCentered(int row, const char *text);
    void eraseRowFrom(int row, int column);
    void eraseColumn(int column);
    void moveMenuCursor(int row, int column);
    void showNetworkState();
    void showConnectState();
    void showMatrixMode();

    // Prompts of row 15; those with a pause sleep 1 s on the calling thread and clear the row again.
    void promptRestarting();
    void promptCompletedSetup();
    void promptInputIllegal();
    void promptMaskIllegal();
    void promptSuccessfully();
    void promptFailed();
    void promptDeviceNotSaved();
    void promptCameraIdExists();
    void promptNoThisCameraId();
    void promptNoDeviceFound();
    void clearRow13();
    void showNoValidDevice();

    // Number-entry lines: codes 96..103 (REFRESH_CAM_ID .. REFRESH_CALL_PATTERN), and the tour-point
    // lines at row 14.
    void openNumberEntry(int code);
    void openTourAddPresetEntry();
    void openTourStayTimeEntry();
    void openTourSpeedEntry();

    // Paints one request as REFRESH_UI does; data may be NULL with len 0.
    void paintRefresh(int code, const void *data, int len);

    const BaudStep *baudPrev() const { return mBaudPrev; }
    const BaudStep *baudNext() const { return mBaudNext; }

protected:
    static void *refreshUiThread(void *arg);
    void refreshUiThreadBody();

    // The text of the display language (English where there is no Chinese one).
    static const char *pick(const char *en, const char *cn);
    // Draws text padded with spaces to width bytes (bounded), in white or in a colour.
    static void drawPadded(int row, int column, const char *text, int width);
    static void drawPaddedColor(int row, int column, const char *text, int width, uint32_t rgb565);
    // The status row: clears row 15 and draws text at row 14, column 7, padded to 40 bytes.
    static void drawStatusText(const char *text);
    void promptWithPause(const char *text, int pauseMs);

    BaudStep mBaudPrev[7];
    BaudStep mBaudNext[7];
};
