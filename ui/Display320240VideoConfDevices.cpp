// Entry points of the device pages (add network / analog device, the device lists, delete): the
// settings rows 1..3, the rows of the Back and Enter tables and the moves of those pages land here.
// The forms and lists themselves are not built yet: the add rows open nothing, Enter on these pages
// does nothing, and Back leaves them the way the finished pages leave them, so that the device-list
// key of the controller never strands the operator on an empty page.
#include "ui/Display320240VideoConf.h"

#include "status/SysStatus.h"
#include "ui/LcdDriver.h"

void Display320240VideoConf::openAddNetworkDevice() {}
void Display320240VideoConf::openAddAnalogDevice() {}

void Display320240VideoConf::onBackNetDevice(const DisplayInputNode *) { showSettingsMenu(); }
void Display320240VideoConf::onEnterNetDevice(const DisplayInputNode *) {}
void Display320240VideoConf::onBackAnalogDevice(const DisplayInputNode *) { showSettingsMenu(); }
void Display320240VideoConf::onEnterAnalogDevice(const DisplayInputNode *) {}

void Display320240VideoConf::onBackDeviceList(const DisplayInputNode *)
{
    // The list the device-list key opened goes back to the camera; the settings' lists to the menu.
    if (mStatus->getPage() == MENU_PAGE_DEVICE_LIST) {
        sendDisplayEvent(DISP_EV_RECONNECT, nullptr, 0);
    } else {
        showSettingsMenu();
    }
}

void Display320240VideoConf::onEnterDeviceList(const DisplayInputNode *) {}

void Display320240VideoConf::onBackConfirmDelete(const DisplayInputNode *)
{
    mStatus->setPage(MENU_PAGE_DEVICE_LIST_DELETE);
    lcdClearRow(DISPLAY_PROMPT_ROW);
}

void Display320240VideoConf::onEnterConfirmDelete(const DisplayInputNode *) {}

void Display320240VideoConf::onDevicePageMove(const DisplayInputNode *) {}
