// The controller's forwarders to the LCD user interface: they queue a request on the display and
// never take a lock of the controller, so any thread may call them, also one that holds the
// component lock. They wait for the display while start-up has not made it yet.
#include "app/Keyboard.h"

#include "common/Log.h"
#include "common/Utils.h"
#include "ui/DisplaySystem.h"

namespace {

// Start-up makes the display within a few seconds of the first caller; a wait this long means it
// never came, and the request is dropped rather than holding its thread for ever.
constexpr int DISPLAY_WAIT_MAX_MS = 30000;

// The page changes that must not be painted over by texts still waiting in the display's queues.
bool clearsQueuesFirst(RefreshCode code)
{
    return code == REFRESH_SHOW_SETTINGS || code == REFRESH_SHOW_CONTROL_PAGE || code == REFRESH_CAM ||
           code == REFRESH_SEARCHING || code == REFRESH_SHOW_DEVICE_LIST;
}

} // namespace

DisplaySystem *Keyboard::waitForDisplay()
{
    for (int waited = 0; waited < DISPLAY_WAIT_MAX_MS; waited++) {
        DisplaySystem *display = mDisplay.load();
        if (display != nullptr) {
            return display;
        }
        if (mStopping) {
            return nullptr;
        }
        msleep(1);
    }
    LOG_ERR("no display after %d ms", DISPLAY_WAIT_MAX_MS);
    return nullptr;
}

void Keyboard::refreshUi(RefreshCode code, const void *data, int len)
{
    DisplaySystem *display = waitForDisplay();
    if (display == nullptr) {
        return;
    }
    if (clearsQueuesFirst(code)) {
        display->clearUiQueues();
    }
    if (code == REFRESH_DEVICE_LIST_RELOAD) {
        loadDeviceList();
    }
    display->refreshUi(code, data, len);
    if (code == REFRESH_SHOW_SETTINGS) {
        msleep(1000);
    }
}

int Keyboard::setPromptMsg(RefreshCode code, PromptType type, const void *data, int len)
{
    DisplaySystem *display = waitForDisplay();
    if (display == nullptr) {
        return -1;
    }
    return display->setPromptMsg(code, type, data, len);
}

void Keyboard::clearUiQueues()
{
    DisplaySystem *display = mDisplay.load();
    if (display != nullptr) {
        display->clearUiQueues();
    }
}
