// The video-conference edition of the LCD interface; see Display320240VideoConf.h.
#include "ui/Display320240VideoConf.h"

#include <cstdio>

#include "common/Log.h"
#include "status/SysStatus.h"
#include "store/DeviceInfo.h"
#include "store/SettingsRecords.h"
#include "ui/DisplayTexts.h"
#include "ui/LcdDriver.h"

namespace {
constexpr int LABEL_COLUMN = 7;
constexpr int NUMBER_SIZE = 64;

// Formats value into a local buffer that snprintf bounds and terminates, then draws it in the
// given colour. Nothing is padded, so a shorter number does not cover the tail of a longer one
// already on the row.
void drawNumber(int row, int column, int value, uint32_t color)
{
    char text[NUMBER_SIZE] = {0};
    snprintf(text, sizeof(text), "%d", value);
    lcdDisplayStringColor(row, column, text, color);
}
} // namespace

Display320240VideoConf::Display320240VideoConf(SysStatus *status, int language) : Display320240(status, language) {}

Display320240VideoConf::~Display320240VideoConf()
{
    // The threads stop before this part of the object goes: they call its page operations.
    deinit();
}

// The leading deinit lets init be called again on a running display. The short-circuit keeps
// initQueue from running after a failed LCD start, and run from starting threads without both. On
// a failure the clean-up waits until mMutex is released.
int Display320240VideoConf::init()
{
    deinit();
    pthread_mutex_lock(&mMutex);
    int result = 0;
    if (initLcd() != 0 || initQueue() != 0) {
        result = -1;
    } else if (run() != 0) {
        LOG_ERR("run fail");
        result = -1;
    }
    pthread_mutex_unlock(&mMutex);
    if (result != 0) {
        deinit();
    }
    return result;
}

// The hint names the interface that is not active: with the network active it offers analog,
// otherwise network. Row 15 is cleared whatever row the caller passes.
void Display320240VideoConf::showLongPressHint(int row, int column)
{
    lcdClearRow(DISPLAY_PROMPT_ROW);
    const DisplayText &text =
        mStatus->getActiveInterface() == ACTIVE_INTERFACE_NETWORK ? TEXT_LONG_PRESS_ANALOG : TEXT_LONG_PRESS_NETWORK;
    drawPadded(row, column, pick(text.en, text.cn), 37);
}

// CONTROL_LABELS starts at row 3, so row 5 takes entry 2 and row 10 entry 7. An active interface
// other than network lights the analog half. With a null device the labels are still drawn and the
// values are left untouched.
void Display320240VideoConf::drawInterfaceBlocks(const DeviceInfo *device, int activeInterface)
{
    bool network = activeInterface == ACTIVE_INTERFACE_NETWORK;
    uint32_t networkColor = network ? LCD_COLOR_WHITE : LCD_COLOR_GREY;
    uint32_t analogColor = network ? LCD_COLOR_GREY : LCD_COLOR_WHITE;
    for (int row = 5; row <= 10; row++) {
        const DisplayText &label = CONTROL_LABELS[row - 3];
        lcdDisplayStringColor(row, LABEL_COLUMN, pick(label.en, label.cn), row <= 7 ? networkColor : analogColor);
    }
    if (device != nullptr) {
        int column = gNativeIpColumn;
        lcdDisplayStringColor(5, column, networkProtocolName(device->networkProtocol), networkColor);
        lcdDisplayStringColor(6, column, device->ip, networkColor);
        drawNumber(7, column, device->ctrlPort, networkColor);
        lcdDisplayStringColor(8, column, analogProtocolName(device->analogProtocol), analogColor);
        drawNumber(9, column, device->baudrate, analogColor);
        drawNumber(10, column, device->address, analogColor);
    }
}

void Display320240VideoConf::showControlPage(const DeviceInfo *device, bool clearScreen)
{
    // The network state is drawn at gNativeIpRow and gNativeIpColumn, so both must be set before
    // showNetworkState runs. The column also places the values of drawInterfaceBlocks and depends
    // on the language, hence its assignment ahead of the drawing.
    gNativeIpRow = 3;
    clearForNewPage(clearScreen);
    mStatus->setPage(MENU_PAGE_CONTROL);
    gNativeIpColumn = gDisplayLanguage == 1 ? 18 : 21;
    for (int row = 3; row <= 4; row++) {
        const DisplayText &label = CONTROL_LABELS[row - 3];
        lcdDisplayString(row, LABEL_COLUMN, pick(label.en, label.cn));
    }
    int activeInterface = mStatus->getActiveInterface();
    drawInterfaceBlocks(device, activeInterface);
    lcdDisplayString(11, LABEL_COLUMN, pick(CONTROL_LABELS[8].en, CONTROL_LABELS[8].cn));
    showNetworkState();
    if (device != nullptr) {
        drawNumber(4, gNativeIpColumn, device->channel, LCD_COLOR_WHITE);
    }
    const DisplayText &active = activeInterface == ACTIVE_INTERFACE_NETWORK ? TEXT_INTERFACE_NETWORK : TEXT_INTERFACE_ANALOG;
    lcdDisplayString(11, gNativeIpColumn, pick(active.en, active.cn));
    showConnectState();
    showMatrixMode();
}

void Display320240VideoConf::showInterfaceInfo(const DeviceInfo *device)
{
    // A refresh request can arrive after the user has opened a menu; without this test it would
    // paint over that page.
    if (mStatus->getPage() != MENU_PAGE_CONTROL) {
        return;
    }
    int activeInterface = mStatus->getActiveInterface();
    drawInterfaceBlocks(device, activeInterface);
    // Unlike showControlPage, a value that is neither network nor analog is shown here as unknown.
    const DisplayText *active = &TEXT_INTERFACE_UNKNOWN;
    if (activeInterface == ACTIVE_INTERFACE_NETWORK) {
        active = &TEXT_INTERFACE_NETWORK;
    } else if (activeInterface == ACTIVE_INTERFACE_ANALOG) {
        active = &TEXT_INTERFACE_ANALOG;
    }
    lcdDisplayString(11, gNativeIpColumn, pick(active->en, active->cn));
}
