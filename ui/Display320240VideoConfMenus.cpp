// The settings menu of the video-conference edition, its pages, the camera-number and preset lines,
// and the Back and Enter tables; see Display320240VideoConf.h.
//
// A setting is only reported done when the controller says so: every row that sets something shows
// "Completed setup" after a successful answer and "Failed" otherwise, and the network changes restart
// the unit only once the controller has taken (and stored) them.
#include "ui/Display320240VideoConf.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

#include "common/Log.h"
#include "common/Utils.h"
#include "status/SysStatus.h"
#include "store/SettingsRecords.h"
// The preset requests carry a camera-command parameter block.
#include "common/CtrlParam.h"
#include "ui/DisplaySystemEvent.h"
#include "ui/LcdDriver.h"
#include "ui/MenuInputEditor.h"
#include "ui/MenuOption.h"
#include "ui/MenuTexts.h"

namespace {

// Screen columns: labels start at 1 and typed static addresses at 20. Code that erases an address
// starts one column earlier, at 19, so the label to its left stays up to there.
constexpr int CURSOR_COLUMN = 7;
constexpr int ITEM_COLUMN = 1;
constexpr int STATIC_ENTRY_COLUMN = 20;
constexpr int LINE_SIZE = 64;
// Keeps the restarting prompt on screen for a second before the signal is sent.
constexpr int RESTART_PAUSE_MS = 1000;

// The two values of each settings row that has options.
struct SettingsChoice {
    int row;
    int first;
    int second;
};

// Rows 3, 4, 9 and 10 are absent because they open a page and have no value to choose. A row
// missing here ignores Left and Right and gets no value redrawn when the cursor lands on it.
const SettingsChoice SETTINGS_CHOICES[] = {
    {5, OPT_LIST_INQUIRE, OPT_LIST_DELETE},
    {6, OPT_NET_DHCP, OPT_NET_STATIC},
    {7, OPT_LANGUAGE_CN, OPT_LANGUAGE_EN},
    {8, OPT_TONE_ON, OPT_TONE_OFF},
    {11, OPT_VISCA_RESPONSE_ENABLE, OPT_VISCA_RESPONSE_DISABLE},
    {12, OPT_INVERT_TILT_ENABLE, OPT_INVERT_TILT_DISABLE},
    {13, OPT_INVERT_PAN_ENABLE, OPT_INVERT_PAN_DISABLE},
    {14, OPT_JOYSTICK_BUTTON_ENABLE, OPT_JOYSTICK_BUTTON_DISABLE},
};

// Returns null for a row without options, which callers use as the test for whether the row can be
// toggled. The pointer refers to the static table, so it stays valid.
const SettingsChoice *choiceOfRow(int row)
{
    for (const SettingsChoice &choice : SETTINGS_CHOICES) {
        if (choice.row == row) {
            return &choice;
        }
    }
    return nullptr;
}

// The on/off rows: the request for the row's first (enable) option and for the other.
struct SwitchRow {
    int row;
    int onOption;
    DispEvType onType;
    DispEvType offType;
};

// Rows 5, 6 and 7 also have options but are left out, since onEnterSettings handles them in its
// switch before it scans this table. Each onOption has to equal the first option of the same row
// in SETTINGS_CHOICES, otherwise Enter would send the opposite request.
const SwitchRow SWITCH_ROWS[] = {
    {8, OPT_TONE_ON, DISP_EV_SOUND_ON, DISP_EV_SOUND_OFF},
    {11, OPT_VISCA_RESPONSE_ENABLE, DISP_EV_VISCA_RESPONSE_ON, DISP_EV_VISCA_RESPONSE_OFF},
    {12, OPT_INVERT_TILT_ENABLE, DISP_EV_INVERT_TILT_ON, DISP_EV_INVERT_TILT_OFF},
    {13, OPT_INVERT_PAN_ENABLE, DISP_EV_INVERT_PAN_ON, DISP_EV_INVERT_PAN_OFF},
    {14, OPT_JOYSTICK_BUTTON_ENABLE, DISP_EV_JOYSTICK_BUTTON_ON, DISP_EV_JOYSTICK_BUTTON_OFF},
};

// On these pages Left deletes a digit, and the other three directions are dropped.
bool isEntryLinePage(int page)
{
    return page == MENU_PAGE_CAM_ID || page == MENU_PAGE_SET_PRESET || page == MENU_PAGE_GOTO_PRESET ||
           page == MENU_PAGE_DELETE_PRESET;
}

// On these pages Left deletes a digit of the address and Right goes to its next part, while Up and
// Down are dropped.
bool isStaticPage(int page)
{
    return page == MENU_PAGE_STATIC_IP || page == MENU_PAGE_STATIC_MASK || page == MENU_PAGE_STATIC_GATEWAY;
}

// 10^digits - 1: the largest number a line of that many digits takes.
int largestOfDigits(int digits)
{
    // For 3 digits this grows 10, 100, 1000 and returns 999; zero digits give 0. Nine digits is
    // the most that fits a 32-bit int.
    int largest = 1;
    for (int i = 0; i < digits; i++) {
        largest *= 10;
    }
    return largest - 1;
}

} // namespace

int isContiguousMask(const char *mask)
{
    unsigned a, b, c, d;
    char tail;
    if (mask == nullptr || sscanf(mask, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 ||
        c > 255 || d > 255) {
        return 0;
    }
    // Each part is known to be at most 255 here, so the four shifted bytes can't overlap.
    uint32_t value = a << 24 | b << 16 | c << 8 | d;
    // A run of ones from the top: its two's complement is zero or a single bit.
    uint32_t negated = ~value + 1u;
    return (negated & (negated - 1u)) == 0 ? 1 : 0;
}

// Back does nothing on a page without a row here. The array size is a separate constant that must
// be changed together with the rows: too many rows won't compile, and too few leave null handlers
// at the end.
const MenuKeyRow BACK_KEY_PAGE_TABLE[BACK_KEY_PAGE_TABLE_ROWS] = {
    {MENU_PAGE_SETTINGS, &Display320240VideoConf::onBackSettings},
    {MENU_PAGE_CONFIRM_RESTORE, &Display320240VideoConf::onBackConfirm},
    {MENU_PAGE_CONFIRM_DHCP, &Display320240VideoConf::onBackConfirm},
    {MENU_PAGE_SYSTEM_INFO, &Display320240VideoConf::onBackSystemInfo},
    {MENU_PAGE_STATIC_IP, &Display320240VideoConf::onBackStaticIp},
    {MENU_PAGE_STATIC_GATEWAY, &Display320240VideoConf::onBackStaticGateway},
    {MENU_PAGE_STATIC_MASK, &Display320240VideoConf::onBackStaticMask},
    {MENU_PAGE_NET_DEV_CAMERA, &Display320240VideoConf::onBackNetDevice},
    {MENU_PAGE_NET_DEV_PROTOCOL, &Display320240VideoConf::onBackNetDevice},
    {MENU_PAGE_NET_DEV_IP, &Display320240VideoConf::onBackNetDevice},
    {MENU_PAGE_NET_DEV_PORT, &Display320240VideoConf::onBackNetDevice},
    {MENU_PAGE_NET_DEV_USERNAME, &Display320240VideoConf::onBackNetDevice},
    {MENU_PAGE_NET_DEV_PASSWORD, &Display320240VideoConf::onBackNetDevice},
    {MENU_PAGE_ANALOG_DEV_CAMERA, &Display320240VideoConf::onBackAnalogDevice},
    {MENU_PAGE_ANALOG_DEV_PROTOCOL, &Display320240VideoConf::onBackAnalogDevice},
    {MENU_PAGE_ANALOG_DEV_ADDRESS, &Display320240VideoConf::onBackAnalogDevice},
    {MENU_PAGE_ANALOG_DEV_BAUDRATE, &Display320240VideoConf::onBackAnalogDevice},
    {MENU_PAGE_CAM_ID, &Display320240VideoConf::onBackEntryLine},
    {MENU_PAGE_SET_PRESET, &Display320240VideoConf::onBackEntryLine},
    {MENU_PAGE_GOTO_PRESET, &Display320240VideoConf::onBackEntryLine},
    {MENU_PAGE_DELETE_PRESET, &Display320240VideoConf::onBackEntryLine},
    {MENU_PAGE_DEVICE_LIST_INQUIRE, &Display320240VideoConf::onBackDeviceList},
    {MENU_PAGE_DEVICE_LIST, &Display320240VideoConf::onBackDeviceList},
    {MENU_PAGE_DEVICE_LIST_DELETE, &Display320240VideoConf::onBackDeviceList},
    {MENU_PAGE_CONFIRM_DELETE, &Display320240VideoConf::onBackConfirmDelete},
};

// The system info page has a row in the Back table but none here, so Enter is ignored there. The
// size constant must match the rows, as for the Back table.
const MenuKeyRow ENTER_KEY_PAGE_TABLE[ENTER_KEY_PAGE_TABLE_ROWS] = {
    {MENU_PAGE_SETTINGS, &Display320240VideoConf::onEnterSettings},
    {MENU_PAGE_CONFIRM_RESTORE, &Display320240VideoConf::onEnterConfirmRestore},
    {MENU_PAGE_CONFIRM_DHCP, &Display320240VideoConf::onEnterConfirmDhcp},
    {MENU_PAGE_STATIC_IP, &Display320240VideoConf::onEnterStaticIp},
    {MENU_PAGE_STATIC_GATEWAY, &Display320240VideoConf::onEnterStaticGateway},
    {MENU_PAGE_STATIC_MASK, &Display320240VideoConf::onEnterStaticMask},
    {MENU_PAGE_NET_DEV_CAMERA, &Display320240VideoConf::onEnterNetDevice},
    {MENU_PAGE_NET_DEV_PROTOCOL, &Display320240VideoConf::onEnterNetDevice},
    {MENU_PAGE_NET_DEV_IP, &Display320240VideoConf::onEnterNetDevice},
    {MENU_PAGE_NET_DEV_PORT, &Display320240VideoConf::onEnterNetDevice},
    {MENU_PAGE_NET_DEV_USERNAME, &Display320240VideoConf::onEnterNetDevice},
    {MENU_PAGE_NET_DEV_PASSWORD, &Display320240VideoConf::onEnterNetDevice},
    {MENU_PAGE_ANALOG_DEV_CAMERA, &Display320240VideoConf::onEnterAnalogDevice},
    {MENU_PAGE_ANALOG_DEV_PROTOCOL, &Display320240VideoConf::onEnterAnalogDevice},
    {MENU_PAGE_ANALOG_DEV_ADDRESS, &Display320240VideoConf::onEnterAnalogDevice},
    {MENU_PAGE_ANALOG_DEV_BAUDRATE, &Display320240VideoConf::onEnterAnalogDevice},
    {MENU_PAGE_CAM_ID, &Display320240VideoConf::onEnterCamId},
    {MENU_PAGE_SET_PRESET, &Display320240VideoConf::onEnterPreset},
    {MENU_PAGE_GOTO_PRESET, &Display320240VideoConf::onEnterPreset},
    {MENU_PAGE_DELETE_PRESET, &Display320240VideoConf::onEnterPreset},
    {MENU_PAGE_DEVICE_LIST_INQUIRE, &Display320240VideoConf::onEnterDeviceList},
    {MENU_PAGE_DEVICE_LIST, &Display320240VideoConf::onEnterDeviceList},
    {MENU_PAGE_DEVICE_LIST_DELETE, &Display320240VideoConf::onEnterDeviceList},
    {MENU_PAGE_CONFIRM_DELETE, &Display320240VideoConf::onEnterConfirmDelete},
};

namespace {

// Runs the handler of the first row that matches the page; a page without a row is silently
// ignored.
void callPageHandler(Display320240VideoConf *display, const MenuKeyRow *table, int rows, int page,
                     const DisplayInputNode *node)
{
    for (int i = 0; i < rows; i++) {
        if (table[i].page == page) {
            // Read apart from the call, as the controller's dispatch does: GCC's bounds sanitizer
            // misreads the index of a member-pointer array used inside the call expression.
            MenuKeyHandler handler = table[i].handler;
            (display->*handler)(node);
            // Stops after one handler, so each key press triggers a single action even when the
            // handler switches to another page.
            return;
        }
    }
}

} // namespace

void Display320240VideoConf::onBack(const DisplayInputNode *node)
{
    // The page is read once, before the handler runs, so a page change made by the handler can't
    // send the same key on to the new page.
    callPageHandler(this, BACK_KEY_PAGE_TABLE, BACK_KEY_PAGE_TABLE_ROWS, mStatus->getPage(), node);
}

void Display320240VideoConf::onEnter(const DisplayInputNode *node)
{
    callPageHandler(this, ENTER_KEY_PAGE_TABLE, ENTER_KEY_PAGE_TABLE_ROWS, mStatus->getPage(), node);
}

// Every request to the controller in these menus passes through here. True means the controller's
// answer was good; an event that could not be built and a bad answer both come back as false, and
// the caller chooses the prompt.
bool Display320240VideoConf::sendDisplayEvent(DispEvType type, const void *payload, int len)
{
    DisplaySystemEvent event;
    if (event.set(type, payload, len) != 0) {
        return false;
    }
    return DisplaySystemEvent::isAckOk(event.onAck(DISP_EV_HEADER_LEN));
}

void Display320240VideoConf::requestRestart()
{
    // To the process: every thread blocks SIGUSR1 and the signal thread waits for it.
    kill(getpid(), SIGUSR1);
}

// Used for changes that only take effect after a restart. False means nothing was restarted and
// the failure prompt has been shown, so the caller only has to decide which page the user is left
// on.
bool Display320240VideoConf::restartAfter(DispEvType type, const void *payload, int len)
{
    if (!sendDisplayEvent(type, payload, len)) {
        promptFailed();
        return false;
    }
    // The prompt has to come before the pause and the pause before the signal, or the user would
    // not get to read why the unit goes down.
    promptRestarting();
    msleep(RESTART_PAUSE_MS);
    requestRestart();
    return true;
}

// ---- moves -------------------------------------------------------------------------------------

void Display320240VideoConf::onMoveUp(const DisplayInputNode *node)
{
    // An input of the same type as the last direction is dropped, so a direction that keeps being
    // reported gives one step and not a run of them. The other three move handlers start with the
    // same test.
    if (node->type == mLastDirection) {
        return;
    }
    int page = mStatus->getPage();
    if (page == MENU_PAGE_SETTINGS) {
        moveSettingsCursor(-1);
    } else if (!isEntryLinePage(page) && !isStaticPage(page)) {
        // The remaining pages share one handler for all four directions, so the node is passed on
        // for it to tell them apart.
        onDevicePageMove(node);
    }
}

void Display320240VideoConf::onMoveDown(const DisplayInputNode *node)
{
    if (node->type == mLastDirection) {
        return;
    }
    int page = mStatus->getPage();
    if (page == MENU_PAGE_SETTINGS) {
        moveSettingsCursor(1);
    } else if (!isEntryLinePage(page) && !isStaticPage(page)) {
        onDevicePageMove(node);
    }
}

void Display320240VideoConf::onMoveLeft(const DisplayInputNode *node)
{
    if (node->type == mLastDirection) {
        return;
    }
    int page = mStatus->getPage();
    if (page == MENU_PAGE_SETTINGS) {
        // Each row has just two options, so Left and Right do the same thing.
        toggleSettingsOption();
    } else if (isEntryLinePage(page)) {
        mEditor->deleteDigit();
    } else if (isStaticPage(page)) {
        mEditor->deleteIpDigit();
    } else {
        onDevicePageMove(node);
    }
}

void Display320240VideoConf::onMoveRight(const DisplayInputNode *node)
{
    if (node->type == mLastDirection) {
        return;
    }
    int page = mStatus->getPage();
    if (page == MENU_PAGE_SETTINGS) {
        toggleSettingsOption();
    } else if (isStaticPage(page)) {
        // Right only means something in an address, where it goes to the next of the four parts; a
        // plain number line ignores it.
        mEditor->nextIpPart();
    } else if (!isEntryLinePage(page)) {
        onDevicePageMove(node);
    }
}

// ---- settings menu -----------------------------------------------------------------------------

void Display320240VideoConf::showSettingsMenuEn() { showSettingsMenuIn(false); }
void Display320240VideoConf::showSettingsMenuCn() { showSettingsMenuIn(true); }

// Gives the option that matches the current setting, so a row starts from what is in force. Row 5
// has no stored setting and starts on inquire, and rows without options give 0.
int Display320240VideoConf::settingsOptionOf(int row)
{
    switch (row) {
    case 5:
        return OPT_LIST_INQUIRE;
    case 6:
        // Any network type other than static is shown as DHCP; likewise in row 8 any sound value
        // other than off is shown as on.
        return mStatus->getNetType() == NETWORK_TYPE_STATIC ? OPT_NET_STATIC : OPT_NET_DHCP;
    case 7:
        return gDisplayLanguage == 1 ? OPT_LANGUAGE_CN : OPT_LANGUAGE_EN;
    case 8:
        return mStatus->getSound() == SOUND_OFF ? OPT_TONE_OFF : OPT_TONE_ON;
    case 11:
        return mStatus->getViscaResponse() ? OPT_VISCA_RESPONSE_ENABLE : OPT_VISCA_RESPONSE_DISABLE;
    case 12:
        return mStatus->getInvertTilt() ? OPT_INVERT_TILT_ENABLE : OPT_INVERT_TILT_DISABLE;
    case 13:
        return mStatus->getInvertPan() ? OPT_INVERT_PAN_ENABLE : OPT_INVERT_PAN_DISABLE;
    case 14:
        return mStatus->getJoystickbuttom() ? OPT_JOYSTICK_BUTTON_ENABLE : OPT_JOYSTICK_BUTTON_DISABLE;
    default:
        return 0;
    }
}

void Display320240VideoConf::drawSettingsValue(int row, int option)
{
    const DisplayText *text = settingsValueText(option);
    // An option without a text draws nothing and leaves the row as it was.
    if (text != nullptr) {
        lcdDisplayString(row, gDisplayLanguage == 1 ? 30 : 31, pick(text->en, text->cn));
    }
}

// The flag picks the title and row labels, but the values follow gDisplayLanguage, so both must
// agree or the menu shows mixed languages. Nothing here clears the screen or sets the page; that
// is left to the caller.
void Display320240VideoConf::showSettingsMenuIn(bool chinese)
{
    mEditor->setOption(OPT_LIST_INQUIRE);
    drawSettingsValue(5, OPT_LIST_INQUIRE);
    drawCentered(2, chinese ? TEXT_SETTINGS_TITLE.cn : TEXT_SETTINGS_TITLE.en);
    for (int row = SETTINGS_FIRST_ROW; row <= SETTINGS_LAST_ROW; row++) {
        // The labels are indexed from the first row, so SETTINGS_ITEMS needs one entry for every
        // row from SETTINGS_FIRST_ROW to SETTINGS_LAST_ROW.
        const DisplayText &item = SETTINGS_ITEMS[row - SETTINGS_FIRST_ROW];
        lcdDisplayString(row, ITEM_COLUMN, chinese ? item.cn : item.en);
    }
    moveMenuCursor(SETTINGS_FIRST_ROW, CURSOR_COLUMN);
    // These are the rows whose value comes from the current settings; row 5 was drawn above with
    // its fixed start value.
    for (int row : {6, 7, 8, 11, 12, 13, 14}) {
        drawSettingsValue(row, settingsOptionOf(row));
    }
}

// Moves the cursor by one row and wraps at both ends, so going up from the first row lands on the
// last.
void Display320240VideoConf::moveSettingsCursor(int step)
{
    int row = mStatus->getMenuItem() + step;
    if (row < SETTINGS_FIRST_ROW) {
        row = SETTINGS_LAST_ROW;
    } else if (row > SETTINGS_LAST_ROW) {
        row = SETTINGS_FIRST_ROW;
    }
    // Reloading the option from the current setting discards a toggle that was not confirmed with
    // Enter. Without it, the option of the row just left would still be in the editor when Enter
    // is pressed here.
    int option = settingsOptionOf(row);
    mEditor->setOption(option);
    // Every row with options shows the value Enter would send, the last row included.
    if (choiceOfRow(row) != nullptr) {
        drawSettingsValue(row, option);
    }
    moveMenuCursor(row, CURSOR_COLUMN);
}

void Display320240VideoConf::toggleSettingsOption()
{
    int row = mStatus->getMenuItem();
    const SettingsChoice *choice = choiceOfRow(row);
    if (choice == nullptr) {
        return;
    }
    // Anything other than the first option switches to the first, so row 5 goes from inquire to
    // delete and back. The choice is only held in the editor and drawn; nothing is sent until
    // Enter.
    int option = mEditor->getOption() == choice->first ? choice->second : choice->first;
    mEditor->setOption(option);
    drawSettingsValue(row, option);
}

void Display320240VideoConf::onBackSettings(const DisplayInputNode *)
{
    // The controller reconnects the current camera, which brings the control page back.
    sendDisplayEvent(DISP_EV_RECONNECT, nullptr, 0);
}

// The cursor row picks the action and the option in the editor picks its variant. Rows 3 to 7, 9
// and 10 are finished inside the switch; the on/off rows drop through to the table below it.
void Display320240VideoConf::onEnterSettings(const DisplayInputNode *)
{
    int row = mStatus->getMenuItem();
    int option = mEditor->getOption();
    switch (row) {
    case 3:
        // Clears what earlier input left in the editor, so the new page starts with an empty
        // entry.
        mEditor->reset();
        openAddNetworkDevice();
        return;
    case 4:
        mEditor->reset();
        openAddAnalogDevice();
        return;
    case 5:
        // An empty list is answered as a failure; the list page says so itself.
        sendDisplayEvent(DISP_EV_RELOAD_DEVICE_LIST, nullptr, 0);
        showDeviceListPage(option == OPT_LIST_DELETE ? MENU_PAGE_DEVICE_LIST_DELETE : MENU_PAGE_DEVICE_LIST_INQUIRE);
        return;
    case 6:
        // Choosing static changes nothing yet: the address is only sent after the gateway has been
        // entered. DHCP needs no further input, so it asks for confirmation first.
        if (option == OPT_NET_STATIC) {
            mEditor->reset();
            showStaticPage();
            openStaticIpEntry();
        } else {
            showConfirmDhcpPage();
        }
        return;
    case 7: {
        // The request carries the same coding as gDisplayLanguage: 1 for Chinese and 0 for
        // English.
        int32_t language = option == OPT_LANGUAGE_CN ? 1 : 0;
        if (!sendDisplayEvent(DISP_EV_SET_LANGUAGE, &language, sizeof(language))) {
            promptFailed();
            return;
        }
        // Set only after the controller has agreed, and before the redraw, because the menu's
        // texts and value column depend on it.
        gDisplayLanguage = language;
        showSettingsMenu();
        return;
    }
    case 9:
        showConfirmRestorePage();
        return;
    case 10:
        showSystemInfoPage();
        return;
    default:
        break;
    }
    // With the cursor on row 12 and OPT_INVERT_TILT_DISABLE chosen, the request is
    // DISP_EV_INVERT_TILT_OFF. A row that is not in the table does nothing.
    for (const SwitchRow &sw : SWITCH_ROWS) {
        if (sw.row == row) {
            if (sendDisplayEvent(option == sw.onOption ? sw.onType : sw.offType, nullptr, 0)) {
                promptCompletedSetup();
            } else {
                promptFailed();
            }
            return;
        }
    }
}

// ---- DHCP, restore, system info ----------------------------------------------------------------

void Display320240VideoConf::showConfirmDhcpPage()
{
    // The question is written on the prompt row with the settings menu left standing, but the page
    // changes so that Enter and Back now answer the question.
    mStatus->setPage(MENU_PAGE_CONFIRM_DHCP);
    lcdClearRow(DISPLAY_PROMPT_ROW);
    drawCentered(DISPLAY_PROMPT_ROW, pick(TEXT_CONFIRM_DHCP.en, TEXT_CONFIRM_DHCP.cn));
}

void Display320240VideoConf::showConfirmRestorePage()
{
    mStatus->setPage(MENU_PAGE_CONFIRM_RESTORE);
    lcdClearRow(DISPLAY_PROMPT_ROW);
    drawCentered(DISPLAY_PROMPT_ROW, pick(TEXT_CONFIRM_RESTORE.en, TEXT_CONFIRM_RESTORE.cn));
}

void Display320240VideoConf::onBackConfirm(const DisplayInputNode *)
{
    // Only the prompt row was used for the question, so clearing it is enough and the menu needs
    // no redraw.
    mStatus->setPage(MENU_PAGE_SETTINGS);
    lcdClearRow(DISPLAY_PROMPT_ROW);
}

void Display320240VideoConf::onEnterConfirmDhcp(const DisplayInputNode *)
{
    // After a refusal the question is put up again, so Enter can retry and Back can leave.
    if (!restartAfter(DISP_EV_SET_DHCP, nullptr, 0)) {
        showConfirmDhcpPage();
    }
}

void Display320240VideoConf::onEnterConfirmRestore(const DisplayInputNode *)
{
    // The controller answers first, then restores the defaults and restarts the unit itself.
    if (sendDisplayEvent(DISP_EV_FACTORY_RESET, nullptr, 0)) {
        promptRestarting();
        return;
    }
    promptFailed();
    showConfirmRestorePage();
}

void Display320240VideoConf::showSystemInfoPage()
{
    clearForNewPage(true);
    mStatus->setPage(MENU_PAGE_SYSTEM_INFO);
    drawCentered(3, pick(TEXT_SYSTEM_INFO_TITLE.en, TEXT_SYSTEM_INFO_TITLE.cn));
    // Zeroed first, so a value that a getter leaves unwritten prints as an empty string.
    char values[6][LINE_SIZE] = {};
    mStatus->getSoftwareVersion(values[0], LINE_SIZE);
    mStatus->getHardwareVersion(values[1], LINE_SIZE);
    mStatus->getWebVersion(values[2], LINE_SIZE);
    mStatus->getNetMask(values[3], LINE_SIZE);
    mStatus->getNetGateway(values[4], LINE_SIZE);
    mStatus->getNetMac(values[5], LINE_SIZE);
    // The order of the values must match SYSTEM_INFO_FORMATS: software, hardware, web, mask,
    // gateway, MAC. They go on every second row, from 5 to 15.
    for (int i = 0; i < 6; i++) {
        char line[LINE_SIZE] = {0};
        const char *format = pick(SYSTEM_INFO_FORMATS[i].en, SYSTEM_INFO_FORMATS[i].cn);
        // The first format is given a second string. The formats are chosen at run time, so the
        // placeholders in both languages have to fit these arguments; text beyond 63 characters is
        // cut.
        if (i == 0) {
            snprintf(line, sizeof(line), format, values[0], "C");
        } else {
            snprintf(line, sizeof(line), format, values[i]);
        }
        lcdDisplayString(5 + 2 * i, ITEM_COLUMN, line);
    }
}

void Display320240VideoConf::onBackSystemInfo(const DisplayInputNode *)
{
    // The info page replaced the whole screen, so the menu is drawn again in full.
    showSettingsMenu();
}

// ---- static address ----------------------------------------------------------------------------

void Display320240VideoConf::showStaticPage()
{
    // Draws the title and labels only. The page number and the entry position are set by
    // openStaticIpEntry, which therefore has to follow.
    clearForNewPage(true);
    drawCentered(5, pick(TEXT_STATIC_TITLE.en, TEXT_STATIC_TITLE.cn));
    lcdDisplayString(7, ITEM_COLUMN, pick(TEXT_STATIC_IP_LABEL.en, TEXT_STATIC_IP_LABEL.cn));
    lcdDisplayString(9, ITEM_COLUMN, pick(TEXT_STATIC_MASK_LABEL.en, TEXT_STATIC_MASK_LABEL.cn));
    lcdDisplayString(11, ITEM_COLUMN, pick(TEXT_STATIC_GATEWAY_LABEL.en, TEXT_STATIC_GATEWAY_LABEL.cn));
}

// Makes one address line the active one and puts the blank template over any earlier value. It
// doesn't reset the part and digit position, so the editor must already stand at the first part:
// callers either reset it or have found through ipEntryTyped that nothing was typed.
void Display320240VideoConf::openStaticEntry(int page, int row, const DisplayText &label)
{
    mStatus->setPage(page);
    mEditor->setRow(row);
    mEditor->setColumn(STATIC_ENTRY_COLUMN);
    lcdDisplayString(row, ITEM_COLUMN, pick(label.en, label.cn));
    lcdDisplayString(row, STATIC_ENTRY_COLUMN, IPV4_TEMPLATE);
    moveMenuCursor(row, CURSOR_COLUMN);
}

void Display320240VideoConf::openStaticIpEntry() { openStaticEntry(MENU_PAGE_STATIC_IP, 7, TEXT_STATIC_IP_LABEL); }
void Display320240VideoConf::openStaticMaskEntry() { openStaticEntry(MENU_PAGE_STATIC_MASK, 9, TEXT_STATIC_MASK_LABEL); }
void Display320240VideoConf::openStaticGatewayEntry()
{
    openStaticEntry(MENU_PAGE_STATIC_GATEWAY, 11, TEXT_STATIC_GATEWAY_LABEL);
}

bool Display320240VideoConf::ipEntryTyped()
{
    // Parts count from 1 and digits from 0, so part 1 with digit 0 is an untouched line. Having
    // moved on to part 2 counts as typed even if no digit was entered.
    return mEditor->getIpPart() != 1 || mEditor->getIpDigit() != 0;
}

// True only when the address was accepted and stored. A result of -1 shows the illegal-input
// prompt; any other nonzero result leaves the user on the line without a message.
bool Display320240VideoConf::storeStaticPart(EditorField field)
{
    int rc = mEditor->checkIpAddress();
    if (rc == -1) {
        promptInputIllegal();
    } else if (rc == 0) {
        mEditor->storeField(field);
    }
    return rc == 0;
}

void Display320240VideoConf::onEnterStaticIp(const DisplayInputNode *)
{
    if (storeStaticPart(EDIT_FIELD_STATIC_IP)) {
        // The address has to be stored before this reset, which makes the mask line start at its
        // first part.
        mEditor->resetIpParts();
        openStaticMaskEntry();
    }
}

void Display320240VideoConf::onEnterStaticMask(const DisplayInputNode *)
{
    if (storeStaticPart(EDIT_FIELD_STATIC_MASK)) {
        mEditor->resetIpParts();
        openStaticGatewayEntry();
    }
}

// Last of the three steps: nothing reaches the controller until address, mask and gateway have all
// been stored.
void Display320240VideoConf::onEnterStaticGateway(const DisplayInputNode *)
{
    if (!storeStaticPart(EDIT_FIELD_STATIC_GATEWAY)) {
        return;
    }
    // Each part passed its own address check earlier, but that does not show whether the mask's
    // ones are contiguous, so it is tested here before anything is sent.
    if (!isContiguousMask(mEditor->getStaticMask())) {
        promptMaskIllegal();
        return;
    }
    DispEvStaticIp block;
    // The block is sent as raw bytes with its full size, so it is zeroed to keep stack leftovers
    // out of the unused ends of the strings and any padding.
    memset(&block, 0, sizeof(block));
    copyString(block.ip, mEditor->getStaticIp(), sizeof(block.ip));
    copyString(block.mask, mEditor->getStaticMask(), sizeof(block.mask));
    copyString(block.gateway, mEditor->getStaticGateway(), sizeof(block.gateway));
    // On a refusal the typed gateway stays on its line, to be sent again or changed.
    restartAfter(DISP_EV_SET_STATIC_IP, &block, sizeof(block));
}

void Display320240VideoConf::onBackStaticIp(const DisplayInputNode *)
{
    // Back works in two stages on all three address lines: with something typed it empties the
    // line, and on an untouched line it goes one step back.
    if (ipEntryTyped()) {
        mEditor->resetIpParts();
        openStaticIpEntry();
        return;
    }
    showSettingsMenu();
}

void Display320240VideoConf::onBackStaticMask(const DisplayInputNode *)
{
    if (ipEntryTyped()) {
        mEditor->resetIpParts();
        openStaticMaskEntry();
        return;
    }
    // Must run before the next line is opened, because that moves the editor's row from 9 to 7 and
    // the wrong line would be erased.
    eraseRowFrom(mEditor->getRow(), STATIC_ENTRY_COLUMN - 1);
    openStaticIpEntry();
}

void Display320240VideoConf::onBackStaticGateway(const DisplayInputNode *)
{
    if (ipEntryTyped()) {
        mEditor->resetIpParts();
        openStaticGatewayEntry();
        return;
    }
    // As on the mask line, the gateway's row 11 is erased while the editor still points at it; the
    // mask line is then opened with an empty template.
    eraseRowFrom(mEditor->getRow(), STATIC_ENTRY_COLUMN - 1);
    openStaticMaskEntry();
}

// ---- camera number and preset lines ------------------------------------------------------------

void Display320240VideoConf::onBackEntryLine(const DisplayInputNode *)
{
    sendDisplayEvent(DISP_EV_RECONNECT, nullptr, 0);
}

void Display320240VideoConf::onEnterCamId(const DisplayInputNode *)
{
    // Camera numbers run from 1 to 256. A result of -1 is reported to the user, while any other
    // nonzero result just leaves the line open.
    int rc = mEditor->checkRange(1, 256);
    if (rc == -1) {
        promptInputIllegal();
        return;
    }
    if (rc != 0) {
        return;
    }
    // Copied into a 32-bit integer so the request has a fixed payload size.
    int32_t channel = mEditor->getValue();
    // On success the controller connects and its control page replaces the line.
    if (!sendDisplayEvent(DISP_EV_CONNECT_CHANNEL, &channel, sizeof(channel))) {
        promptFailed();
    }
}

void Display320240VideoConf::onEnterPreset(const DisplayInputNode *)
{
    // Read before the page is set to control below, because it later decides which preset request
    // is sent.
    int page = mStatus->getPage();
    // The upper limit follows the length of the line: with three digits allowed, presets 0 to 999
    // are accepted.
    int rc = mEditor->checkRange(0, largestOfDigits(mEditor->getMaxLength()));
    if (rc == -1) {
        promptInputIllegal();
        return;
    }
    if (rc != 0) {
        return;
    }
    // The entry line is removed and the control page made current before the request goes out. A
    // refusal therefore doesn't bring the line back.
    clearRow13();
    mStatus->setPage(MENU_PAGE_CONTROL);
    CtrlParam param;
    // Only the preset number is filled in, so every other field goes out as zero. The cast to void
    // pointer keeps GCC from warning about clearing a class type with memset.
    memset(static_cast<void *>(&param), 0, sizeof(param));
    param.preset = mEditor->getValue();
    // This handler is registered for three pages only, so a page that is neither set nor delete is
    // the goto page and calls the preset.
    DispEvType type = DISP_EV_CALL_PRESET;
    if (page == MENU_PAGE_SET_PRESET) {
        type = DISP_EV_SET_PRESET;
    } else if (page == MENU_PAGE_DELETE_PRESET) {
        type = DISP_EV_CLEAR_PRESET;
    }
    // The camera's answer comes back as a status text of the controller's own.
    sendDisplayEvent(type, &param, sizeof(param));
}
