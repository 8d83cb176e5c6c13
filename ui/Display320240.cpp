// The 320x240 panel layer: painter, status and prompt rows, entry lines; see Display320240.h.
#include "ui/Display320240.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>

#include "common/Log.h"
#include "common/Utils.h"
#include "status/StatusCodes.h"
#include "status/SysStatus.h"
#include "store/DeviceInfo.h"
#include "store/SettingsRecords.h"
// The result codes of a camera command only: REFRESH_CONTROL_RESULT carries one.
#include "common/CtrlCmd.h"
#include "ui/DisplayTexts.h"
#include "ui/LcdDriver.h"
#include "ui/MenuInputEditor.h"

// Paints the text panel and runs the threads behind it. The refresh thread pops requests from
// mRefreshQueue under mMutex and hands each to paintRefresh, which draws a status text, a
// formatted value, a prompt or a whole page in the language set by gDisplayLanguage. The page, the
// connection states and the busy flag live in SysStatus, and an entry line also sets up mEditor
// for its digits. The threads must be joined before the queues are freed and the panel is closed.
// Prompts with a pause sleep in the calling thread, so on the refresh thread later requests wait
// behind them.
int32_t gNativeIpRow = 3;
// The row and this column are read on every showNetworkState call, so changing them moves the
// address and the network error texts together.
int32_t gNativeIpColumn = 21;

namespace {

// Big enough for any padded text of a row (40 columns) plus slack for the widest format.
constexpr int TEXT_BUFFER_SIZE = 64;
constexpr int PROMPT_PAUSE_MS = 1000;

// displayBusy in the status while a page change clears the screen: no key acts on a half-cleared one.
class DisplayBusyGuard {
public:
    // The destructor drops the flag on every way out of the scope, so an early return can't leave
    // the display marked busy.
    explicit DisplayBusyGuard(SysStatus *status) : mStatus(status) { mStatus->setDisplayBusy(true); }
    ~DisplayBusyGuard() { mStatus->setDisplayBusy(false); }
    DisplayBusyGuard(const DisplayBusyGuard &) = delete;
    DisplayBusyGuard &operator=(const DisplayBusyGuard &) = delete;

private:
    SysStatus *mStatus;
};

// The first int32 of a request's data; false when the data is shorter than that.
bool readInt(const void *data, int len, int32_t *out, int index = 0)
{
    // index counts int32 slots, so index 1 needs at least 8 bytes; with 4 bytes slot 0 can be read
    // and slot 1 is refused. On false, *out keeps its old value.
    if (data == nullptr || len < static_cast<int>(sizeof(int32_t)) * (index + 1)) {
        return false;
    }
    // Copying bytes avoids reading an int32 through a pointer that may not be aligned for one.
    memcpy(out, static_cast<const uint8_t *>(data) + sizeof(int32_t) * index, sizeof(int32_t));
    return true;
}

// One row per number entry: the request code that opens it, the page it sets and the longest
// number the editor accepts.
struct EntryPage {
    int code;
    int page;
    int digits;
    const EntryPrompt *network; // the prompt on the network interface (and on both for most)
    const EntryPrompt *analog;  // NULL: as on the network interface
};

// The last row serves the network interface only, because openNumberEntry handles
// REFRESH_CALL_PATTERN on the other interface before it searches here.
const EntryPage ENTRY_PAGES[] = {
    {REFRESH_CAM_ID, MENU_PAGE_CAM_ID, 4, &ENTRY_CAM_ID, nullptr},
    {REFRESH_SET_PRESET, MENU_PAGE_SET_PRESET, 3, &ENTRY_SET_PRESET, nullptr},
    {REFRESH_GOTO_PRESET, MENU_PAGE_GOTO_PRESET, 3, &ENTRY_GOTO_PRESET, nullptr},
    {REFRESH_DELETE_PRESET, MENU_PAGE_DELETE_PRESET, 3, &ENTRY_DELETE_PRESET, nullptr},
    {REFRESH_SET_TOUR, MENU_PAGE_SET_TOUR, 2, &ENTRY_SET_TOUR_NETWORK, &ENTRY_SET_TOUR_ANALOG},
    {REFRESH_CALL_TOUR, MENU_PAGE_CALL_TOUR, 2, &ENTRY_CALL_TOUR_NETWORK, &ENTRY_CALL_TOUR_ANALOG},
    {REFRESH_SET_PATTERN, MENU_PAGE_SET_PATTERN, 1, &ENTRY_SET_PATTERN, nullptr},
    {REFRESH_CALL_PATTERN, MENU_PAGE_CALL_PATTERN, 1, &ENTRY_CALL_PATTERN, nullptr},
};

} // namespace

// The two baud tables are rings over 2 to 8 and each undoes the other: next of 8 is 2, previous of
// 2 is 8. A new value has to be linked into both.
Display320240::Display320240(SysStatus *status, int language)
    : DisplaySystem(status, language),
      mBaudPrev{{2, 8}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}},
      mBaudNext{{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 2}}
{
}

Display320240::~Display320240()
{
    // The qualified name fixes the call to this class's version; any subclass part is already
    // destroyed at this point.
    Display320240::deinit();
}

int Display320240::deinit()
{
    // The threads take mMutex on every pass: they are joined before it is taken here.
    Display320240::stop();
    pthread_mutex_lock(&mMutex);
    // mMutex guards the queues, and the refresh thread pops under it as well. Requests that were
    // still waiting when the threads stopped are released here unpainted.
    freeQueues();
    lcdClose();
    pthread_mutex_unlock(&mMutex);
    return 0;
}

// Starts the threads that aren't running yet, so calling it again after a failure retries only
// those that are missing. Returns 0 when all four run and -1 at the first one that can't be
// created; those started earlier keep running until stop.
int Display320240::run()
{
    struct Thread {
        std::atomic<uint8_t> *running;
        pthread_t *id;
        void *(*body)(void *);
    };
    Thread threads[] = {
        {&mRefreshUiRunning, &mRefreshUiThread, refreshUiThread},
        {&mNumPanTimerRunning, &mNumPanTimerThread, numPanTimerThread},
        {&mHandlePromptRunning, &mHandlePromptThread, handlePromptThread},
        {&mDispInputEvRunning, &mDispInputEvThread, dispInputEvThread},
    };
    for (Thread &t : threads) {
        // The flag is raised before pthread_create because the refresh loop tests it first and
        // would end at once on 0. It is lowered again on failure so that stop doesn't join a
        // thread that was never created.
        if (*t.running) {
            continue;
        }
        *t.running = 1;
        if (pthread_create(t.id, nullptr, t.body, this) != 0) {
            *t.running = 0;
            LOG_ERR("pthread_create fail");
            return -1;
        }
    }
    return 0;
}

// Ends the threads in the reverse of run's order, the painter last. Each join waits for the work
// in hand, including a prompt's pause. It must not be called from one of these threads, as a
// thread can't join itself.
int Display320240::stop()
{
    struct Thread {
        std::atomic<uint8_t> *running;
        pthread_t id;
        WakeSignal *wake; // NULL: the thread sleeps its period out
    };
    Thread threads[] = {
        {&mDispInputEvRunning, mDispInputEvThread, &mInputWake},
        {&mHandlePromptRunning, mHandlePromptThread, &mPromptWake},
        {&mNumPanTimerRunning, mNumPanTimerThread, nullptr},
        {&mRefreshUiRunning, mRefreshUiThread, &mRefreshWake},
    };
    for (Thread &t : threads) {
        // Clear the flag, wake, then join: woken before the flag is cleared, a thread could see it
        // still set and go back to sleep. A thread that isn't running is skipped, so a second stop
        // does nothing.
        if (*t.running) {
            *t.running = 0;
            if (t.wake != nullptr) {
                t.wake->post();
            }
            pthread_join(t.id, nullptr);
        }
    }
    return 0;
}

// On this panel the joystick button acts as Enter, with the node passed on unchanged.
void Display320240::onJoystickButton(const DisplayInputNode *node)
{
    onEnter(node);
}

// These page hooks draw nothing at this level. Their callers still do their own part, so
// showSettingsMenu sets the page and clears the screen even when the hook is empty.
void Display320240::onUiEvent93() {}
void Display320240::showLongPressHint(int, int) {}
void Display320240::onDeviceListReload() {}
void Display320240::showControlPage(const DeviceInfo *, bool) {}
void Display320240::showSettingsMenuEn() {}
void Display320240::showSettingsMenuCn() {}
void Display320240::showDeviceListEn(int) {}
void Display320240::showDeviceListCn(int) {}
void Display320240::showDeviceEntryEn(int, int) {}
void Display320240::showDeviceEntryCn(int, int) {}
void Display320240::onUiEvent91() {}
void Display320240::showInterfaceInfo(const DeviceInfo *) {}

void Display320240::showSettingsMenu()
{
    mStatus->setPage(MENU_PAGE_SETTINGS);
    clearForNewPage(true);
    if (gDisplayLanguage == 1) {
        showSettingsMenuCn();
    } else {
        showSettingsMenuEn();
    }
}

// The page number goes both to the status and to the drawing hook, so one routine can serve
// several list pages.
void Display320240::showDeviceListPage(int page)
{
    clearForNewPage(true);
    mStatus->setPage(page);
    if (gDisplayLanguage == 1) {
        showDeviceListCn(page);
    } else {
        showDeviceListEn(page);
    }
}

// Doesn't clear the screen, unlike the menu and list pages: the entry is drawn over what is there,
// and a caller that needs a blank screen clears it first.
void Display320240::showDeviceEntryPage(int page, int index)
{
    mStatus->setPage(page);
    if (gDisplayLanguage == 1) {
        showDeviceEntryCn(page, index);
    } else {
        showDeviceEntryEn(page, index);
    }
}

// The busy flag covers the clearing only and is down again on return, before the caller draws.
// With clearScreen false the flag is raised and dropped and the picture stays, which openEntryLine
// relies on.
void Display320240::clearForNewPage(bool clearScreen)
{
    DisplayBusyGuard busy(mStatus);
    if (clearScreen) {
        lcdClear();
    }
}

// Length is counted in bytes, which fits GB2312 where a Chinese character is two bytes and two
// columns wide. On 40 columns a 10-byte text starts at column 15; texts of 39 bytes or more start
// at 1. Nothing around the text is erased, so leftovers of a longer one must be cleared first.
void Display320240::drawCentered(int row, const char *text)
{
    if (text == nullptr) {
        return;
    }
    int column = (DISPLAY_COLUMNS - static_cast<int>(strlen(text))) / 2;
    lcdDisplayString(row, column < 1 ? 1 : column, text);
}

// column counts from 0 here, while the panel calls count from 1. Column 20 on a 40-column row
// blanks 20 places, from panel column 21 to 40. A negative column blanks the whole row, and one
// past the end does nothing.
void Display320240::eraseRowFrom(int row, int column)
{
    if (column >= DISPLAY_COLUMNS) {
        return;
    }
    char spaces[DISPLAY_COLUMNS + 1];
    int from = column < 0 ? 0 : column;
    int count = DISPLAY_COLUMNS - from;
    memset(spaces, ' ', static_cast<size_t>(count));
    spaces[count] = '\0';
    lcdDisplayString(row, from + 1, spaces);
}

void Display320240::eraseColumn(int column)
{
    for (int row = 1; row <= 15; row++) {
        lcdDisplayString(row, column, " ");
    }
}

// Wiping the whole column first removes the old mark without knowing its row, so the column must
// hold nothing but the cursor. The screen row itself is stored as the menu item.
void Display320240::moveMenuCursor(int row, int column)
{
    eraseColumn(column);
    lcdDisplayString(row, column, ">");
    mStatus->setMenuItem(row);
}

// Chinese needs both language 1 and a Chinese text; in all other cases the English one is used,
// even if language 1 is set.
const char *Display320240::pick(const char *en, const char *cn)
{
    return gDisplayLanguage == 1 && cn != nullptr ? cn : en;
}

void Display320240::drawPadded(int row, int column, const char *text, int width)
{
    drawPaddedColor(row, column, text, width, LCD_COLOR_WHITE);
}

// width is a minimum: a shorter text is filled with blanks that overwrite old characters, a longer
// one isn't cut to it. An empty text with width 26 thus erases 26 columns, and width 0 adds no
// blanks. The buffer limits the result to 63 bytes.
void Display320240::drawPaddedColor(int row, int column, const char *text, int width, uint32_t rgb565)
{
    char buffer[TEXT_BUFFER_SIZE] = {0};
    snprintf(buffer, sizeof(buffer), "%-*s", width, text != nullptr ? text : "");
    if (rgb565 == LCD_COLOR_WHITE) {
        lcdDisplayString(row, column, buffer);
    } else {
        lcdDisplayStringColor(row, column, buffer, rgb565);
    }
}

// The padding replaces the previous status text without a separate clear. The prompt row is
// emptied too, so an older message doesn't stay beside the new status.
void Display320240::drawStatusText(const char *text)
{
    lcdClearRow(DISPLAY_PROMPT_ROW);
    drawPadded(DISPLAY_STATUS_ROW, DISPLAY_STATUS_COLUMN, text, DISPLAY_COLUMNS);
}

// Shows either the address or a state text at the same place. LINK_UP leaves the old text
// standing, and a status without a case of its own counts as unavailable.
void Display320240::showNetworkState()
{
    const DisplayText *text = nullptr;
    switch (mStatus->getNetworkStatus()) {
    case NETWORK_STATUS_SETUP_START:
        text = &TEXT_NET_CONFIGURING;
        break;
    case NETWORK_STATUS_SETUP_FAIL:
        text = &TEXT_NET_SETUP_FAILED;
        break;
    case NETWORK_STATUS_SETUP_SUCC: {
        // The address is drawn without padding, so the old text has to go first. The 1 is
        // subtracted because eraseRowFrom counts columns from 0: 21 becomes 20, and blanking
        // starts at panel column 21.
        eraseRowFrom(gNativeIpRow, gNativeIpColumn - 1);
        char ip[TEXT_BUFFER_SIZE] = {0};
        mStatus->getNetIp(ip, sizeof(ip));
        lcdDisplayString(gNativeIpRow, gNativeIpColumn, ip);
        return;
    }
    case NETWORK_STATUS_LINK_UP:
        return;
    default:
        text = &TEXT_NET_UNAVAILABLE;
        break;
    }
    drawPadded(gNativeIpRow, gNativeIpColumn, pick(text->en, text->cn), 22);
}

void Display320240::showConnectState()
{
    // Row 12 is used for the connection only on the control page; on another page the state is not
    // drawn.
    if (mStatus->getPage() != MENU_PAGE_CONTROL) {
        return;
    }
    const DisplayText *text;
    switch (mStatus->getConnectStatus()) {
    // No connection state leaves row 12 as it is, whereas success blanks 26 columns of it to
    // remove an earlier message.
    case CONNECT_STATUS_NONE:
        return;
    case CONNECT_STATUS_AUTH_FAIL:
        text = &TEXT_CONNECT_AUTH_FAIL;
        break;
    case CONNECT_STATUS_TIMEOUT:
        text = &TEXT_CONNECT_TIMEOUT;
        break;
    case CONNECT_STATUS_UNAUTHORIZED:
        text = &TEXT_CONNECT_UNAUTHORIZED;
        break;
    case CONNECT_STATUS_CONNECTING:
        text = &TEXT_CONNECT_CONNECTING;
        break;
    case CONNECT_STATUS_SUCC:
        drawPadded(12, DISPLAY_STATUS_COLUMN, "", 26);
        return;
    default:
        text = &TEXT_CONNECT_FAILED;
        break;
    }
    drawPadded(12, DISPLAY_STATUS_COLUMN, pick(text->en, text->cn), 26);
}

namespace {
// mode indexes the text table unchecked, so callers must pass a valid one: showMatrixMode corrects
// its value first, and paintRefresh passes an offset from REFRESH_NORMAL.
void drawMatrixText(int mode)
{
    lcdClearRow(13);
    char buffer[TEXT_BUFFER_SIZE] = {0};
    snprintf(buffer, sizeof(buffer), "%-40s", MATRIX_MODE_TEXTS[mode]);
    lcdDisplayString(13, DISPLAY_STATUS_COLUMN, buffer);
}
} // namespace

void Display320240::showMatrixMode()
{
    if (mStatus->getPage() != MENU_PAGE_CONTROL) {
        return;
    }
    int mode = mStatus->getMatrixMode();
    // An unknown mode is replaced in the status as well as on screen, so both agree and the table
    // index stays in range.
    if (mode != MATRIX_MODE_NORMAL && mode != MATRIX_MODE_MATRIX && mode != MATRIX_MODE_BASIC) {
        mStatus->setMatrixMode(MATRIX_MODE_NORMAL);
        mode = MATRIX_MODE_NORMAL;
    }
    drawMatrixText(mode);
}

// With a pause the text is shown for that time and then erased, and the calling thread is blocked
// meanwhile. With 0 it returns at once and the text stays, as promptRestarting wants.
void Display320240::promptWithPause(const char *text, int pauseMs)
{
    lcdClearRow(DISPLAY_PROMPT_ROW);
    drawCentered(DISPLAY_PROMPT_ROW, text);
    if (pauseMs > 0) {
        msleep(pauseMs);
        lcdClearRow(DISPLAY_PROMPT_ROW);
    }
}

void Display320240::promptRestarting()
{
    promptWithPause(pick(TEXT_RESTARTING.en, TEXT_RESTARTING.cn), 0);
}

void Display320240::promptCompletedSetup()
{
    promptWithPause(pick(TEXT_COMPLETED_SETUP.en, TEXT_COMPLETED_SETUP.cn), PROMPT_PAUSE_MS);
}

void Display320240::promptInputIllegal()
{
    promptWithPause(pick(TEXT_INPUT_ILLEGAL.en, TEXT_INPUT_ILLEGAL.cn), PROMPT_PAUSE_MS);
}

void Display320240::promptMaskIllegal()
{
    promptWithPause(pick(TEXT_MASK_ILLEGAL.en, TEXT_MASK_ILLEGAL.cn), PROMPT_PAUSE_MS);
}

void Display320240::promptSuccessfully()
{
    promptWithPause(pick(TEXT_SUCCESSFULLY.en, TEXT_SUCCESSFULLY.cn), PROMPT_PAUSE_MS);
}

void Display320240::promptFailed()
{
    promptWithPause(pick(TEXT_FAILED.en, TEXT_FAILED.cn), PROMPT_PAUSE_MS);
}

void Display320240::promptDeviceNotSaved()
{
    promptWithPause(pick(TEXT_DEVICE_NOT_SAVED.en, TEXT_DEVICE_NOT_SAVED.cn), PROMPT_PAUSE_MS);
}

void Display320240::promptCameraIdExists()
{
    lcdClearRow(DISPLAY_PROMPT_ROW);
    drawCentered(DISPLAY_PROMPT_ROW, pick(TEXT_CAMERA_ID_EXISTS.en, TEXT_CAMERA_ID_EXISTS.cn));
    msleep(PROMPT_PAUSE_MS);
    // The blanks are centred like the text, so they cover it only while the text is no longer than
    // they are; a longer wording needs more blanks.
    drawCentered(DISPLAY_PROMPT_ROW, "                        ");
}

void Display320240::promptNoThisCameraId()
{
    lcdClearRow(DISPLAY_PROMPT_ROW);
    lcdDisplayString(DISPLAY_PROMPT_ROW, DISPLAY_STATUS_COLUMN, pick(TEXT_NO_THIS_CAMERA_ID.en, TEXT_NO_THIS_CAMERA_ID.cn));
    msleep(PROMPT_PAUSE_MS);
    // Erases only the prompt's own columns, so these blanks must be at least as long as the text
    // in either language.
    lcdDisplayString(DISPLAY_PROMPT_ROW, DISPLAY_STATUS_COLUMN, "                 ");
}

// Stays on screen: there is no pause and no erase, so the next drawing has to replace it.
void Display320240::promptNoDeviceFound()
{
    drawCentered(8, pick(TEXT_NO_DEVICE_FOUND.en, TEXT_NO_DEVICE_FOUND.cn));
}

void Display320240::clearRow13()
{
    lcdClearRow(13);
}

void Display320240::showNoValidDevice()
{
    drawCentered(7, pick(TEXT_NO_VALID_DEVICE_1.en, TEXT_NO_VALID_DEVICE_1.cn));
    drawCentered(8, pick(TEXT_NO_VALID_DEVICE_2.en, TEXT_NO_VALID_DEVICE_2.cn));
}

namespace {
// Opens an entry line: the page, the editor's row, digit column and length, rows 15 and 14 cleared,
// the prompt at column 7. The screen above stays.
void openEntryLine(Display320240 *display, SysStatus *status, MenuInputEditor *editor, int page, int row,
                   const char *prompt, int column, int digits)
{
    display->clearForNewPage(false);
    status->setPage(page);
    editor->setRow(row);
    editor->setColumn(column);
    editor->setMaxLength(digits);
    // Both rows are cleared before the prompt is drawn because the tour entries put their prompt
    // on the status row itself; clearing afterwards would wipe it.
    lcdClearRow(DISPLAY_PROMPT_ROW);
    lcdClearRow(DISPLAY_STATUS_ROW);
    lcdDisplayString(row, DISPLAY_STATUS_COLUMN, prompt);
}
} // namespace

// Finds the code in ENTRY_PAGES and opens its line on row 13. REFRESH_SET_TOUR off the network
// interface takes ENTRY_SET_TOUR_ANALOG, while REFRESH_CAM_ID has no second prompt and falls back
// to the network one. A code without a row changes nothing.
void Display320240::openNumberEntry(int code)
{
    bool network = mStatus->getActiveInterface() == ACTIVE_INTERFACE_NETWORK;
    // Off the network interface this code asks for no number: only a text is shown, and page and
    // editor stay as they were.
    if (code == REFRESH_CALL_PATTERN && !network) {
        lcdClearRow(DISPLAY_PROMPT_ROW);
        drawPadded(DISPLAY_STATUS_ROW, DISPLAY_STATUS_COLUMN, pick(TEXT_CALL_PATTERN.en, TEXT_CALL_PATTERN.cn), 0);
        return;
    }
    for (const EntryPage &entry : ENTRY_PAGES) {
        if (entry.code != code) {
            continue;
        }
        const EntryPrompt *prompt = !network && entry.analog != nullptr ? entry.analog : entry.network;
        bool chinese = gDisplayLanguage == 1;
        openEntryLine(this, mStatus, mEditor, entry.page, 13, chinese ? prompt->cn : prompt->en,
                      chinese ? prompt->cnColumn : prompt->enColumn, entry.digits);
        return;
    }
}

void Display320240::openTourAddPresetEntry()
{
    bool chinese = gDisplayLanguage == 1;
    openEntryLine(this, mStatus, mEditor, MENU_PAGE_TOUR_ADD_PRESET, DISPLAY_STATUS_ROW,
                  chinese ? ENTRY_TOUR_ADD_PRESET.cn : ENTRY_TOUR_ADD_PRESET.en,
                  chinese ? ENTRY_TOUR_ADD_PRESET.cnColumn : ENTRY_TOUR_ADD_PRESET.enColumn, 3);
}

void Display320240::openTourStayTimeEntry()
{
    bool chinese = gDisplayLanguage == 1;
    if (mStatus->getActiveInterface() == ACTIVE_INTERFACE_NETWORK) {
        char text[TEXT_BUFFER_SIZE] = {0};
        snprintf(text, sizeof(text), pick(ENTRY_TOUR_STAY_TIME_NETWORK_FORMAT.en, ENTRY_TOUR_STAY_TIME_NETWORK_FORMAT.cn),
                 mStatus->getMinStayTime(), mStatus->getMaxStayTime());
        // The limits in the text vary in length, so the column is computed instead of stored. It
        // is that of the last byte: a 30-byte text starting at column 7 ends at 36. A limit with
        // one more digit moves it by one.
        int column = DISPLAY_STATUS_COLUMN + static_cast<int>(strlen(text)) - 1;
        openEntryLine(this, mStatus, mEditor, MENU_PAGE_TOUR_STAY_TIME, DISPLAY_STATUS_ROW, text, column, 4);
        return;
    }
    // The prompt without limits has a fixed length, so its stored column holds, and it takes 3
    // digits instead of 4.
    openEntryLine(this, mStatus, mEditor, MENU_PAGE_TOUR_STAY_TIME, DISPLAY_STATUS_ROW,
                  chinese ? ENTRY_TOUR_STAY_TIME_ANALOG.cn : ENTRY_TOUR_STAY_TIME_ANALOG.en,
                  chinese ? ENTRY_TOUR_STAY_TIME_ANALOG.cnColumn : ENTRY_TOUR_STAY_TIME_ANALOG.enColumn, 3);
}

void Display320240::openTourSpeedEntry()
{
    bool chinese = gDisplayLanguage == 1;
    const EntryPrompt &prompt =
        mStatus->getActiveInterface() == ACTIVE_INTERFACE_NETWORK ? ENTRY_TOUR_SPEED_NETWORK : ENTRY_TOUR_SPEED_ANALOG;
    openEntryLine(this, mStatus, mEditor, MENU_PAGE_TOUR_SPEED, DISPLAY_STATUS_ROW, chinese ? prompt.cn : prompt.en,
                  chinese ? prompt.cnColumn : prompt.enColumn, 3);
}

// Entry point in the form pthread_create needs; arg is the object that run passed, which must
// outlive the thread. The name applies to this thread only.
void *Display320240::refreshUiThread(void *arg)
{
    prctl(PR_SET_NAME, "REFRESH_UI");
    static_cast<Display320240 *>(arg)->refreshUiThreadBody();
    return nullptr;
}

void Display320240::refreshUiThreadBody()
{
    while (mRefreshUiRunning) {
        // The lock covers the pop alone. Painting can sleep for a second, and holding mMutex that
        // long would block the other users of the queues.
        pthread_mutex_lock(&mMutex);
        RefreshNode *node = static_cast<RefreshNode *>(_popListQueue(mRefreshQueue));
        pthread_mutex_unlock(&mMutex);
        if (node == nullptr) {
            // Sleeps only when the queue is empty, and for a limited time, so a cleared running
            // flag is noticed even without a wake-up.
            mRefreshWake.wait(DISPLAY_IDLE_WAIT_MS);
            continue;
        }
        paintRefresh(node->code, node->data, node->dataLen);
        // The popped node belongs to this loop, and its data must stay valid until paintRefresh
        // returns, so it is freed last.
        freeRefreshNode(node);
    }
}

// Tries the code as a fixed status text, then as a value format, then in the switch. A code known
// to statusTextOf or valueFormatOf therefore never reaches the switch, and a case added there for
// such a code would not run.
void Display320240::paintRefresh(int code, const void *data, int len)
{
    if (code < REFRESH_CODE_MIN || code > REFRESH_CODE_MAX) {
        return;
    }
    // No data with length 0 is valid, since many codes carry none; a length without data is
    // refused before anything reads it.
    if (len < 0 || (len > 0 && data == nullptr)) {
        return;
    }
    const DisplayText *text = statusTextOf(code);
    if (text != nullptr) {
        drawStatusText(pick(text->en, text->cn));
        return;
    }
    int32_t value = 0;
    const DisplayText *format = valueFormatOf(code);
    if (format != nullptr) {
        // The value codes read one int32: shorter data paints nothing.
        if (!readInt(data, len, &value)) {
            return;
        }
        char buffer[TEXT_BUFFER_SIZE] = {0};
        // The format comes from a table, so each one, in both languages, must take exactly one
        // int.
        snprintf(buffer, sizeof(buffer), pick(format->en, format->cn), value);
        if (code == REFRESH_CAM) {
            // drawStatusText begins at the status column. Clearing the row first also removes what
            // stands to the left, such as a custom button text drawn from column 1.
            lcdClearRow(DISPLAY_STATUS_ROW);
        }
        drawStatusText(buffer);
        return;
    }
    switch (code) {
    case REFRESH_PT_STOP:
        lcdClearRow(DISPLAY_STATUS_ROW);
        lcdClearRow(DISPLAY_PROMPT_ROW);
        break;
    case REFRESH_DEVICE_NOT_SAVED:
        promptDeviceNotSaved();
        break;
    case REFRESH_SHOW_SETTINGS:
        showSettingsMenu();
        break;
    case REFRESH_SHOW_CONTROL_PAGE: {
        // The whole record or nothing: a shorter block would be read past its end.
        if (data == nullptr || len < static_cast<int>(sizeof(DeviceInfo))) {
            return;
        }
        DeviceInfo device;
        memcpy(&device, data, sizeof(device));
        showControlPage(&device, true);
        break;
    }
    case REFRESH_DEVICE_LIST_RELOAD:
        onDeviceListReload();
        break;
    case REFRESH_LONG_PRESS_HINT:
        showLongPressHint(DISPLAY_STATUS_ROW, DISPLAY_STATUS_COLUMN);
        break;
    case REFRESH_CLEAR_STATUS:
        lcdClearRow(DISPLAY_STATUS_ROW);
        break;
    case REFRESH_CONTROL_RESULT:
        if (!readInt(data, len, &value)) {
            return;
        }
        // Cleared for every result, so a success removes the error of the command before it and
        // shows nothing itself.
        lcdClearRow(DISPLAY_PROMPT_ROW);
        if (value == CTRL_RESULT_SUCC) {
            break;
        }
        if (value == CTRL_RESULT_TIMEOUT) {
            lcdDisplayString(DISPLAY_PROMPT_ROW, DISPLAY_STATUS_COLUMN, pick(TEXT_RESULT_TIMEOUT.en, TEXT_RESULT_TIMEOUT.cn));
        } else if (value == CTRL_RESULT_NOT_SUPPORT) {
            lcdDisplayString(DISPLAY_PROMPT_ROW, DISPLAY_STATUS_COLUMN,
                             pick(TEXT_RESULT_NOT_SUPPORT.en, TEXT_RESULT_NOT_SUPPORT.cn));
            // Holds the refresh thread for 100 ms, so the next queued request can't overwrite the
            // message sooner.
            msleep(100);
        } else {
            lcdDisplayString(DISPLAY_PROMPT_ROW, DISPLAY_STATUS_COLUMN, pick(TEXT_RESULT_FAILURE.en, TEXT_RESULT_FAILURE.cn));
        }
        break;
    case REFRESH_NETWORK_STATE:
        showNetworkState();
        break;
    case REFRESH_CONNECT_STATE:
        showConnectState();
        break;
    case REFRESH_ACTIVE_INTERFACE: {
        DeviceInfo device;
        // The device is taken from the status at painting time, not from the request, so a delayed
        // request shows the current one.
        mStatus->getCurrentDevice(&device);
        showInterfaceInfo(&device);
        break;
    }
    case REFRESH_PLEASE_RECONNECT_THE_DEVICE:
        lcdClearRow(12);
        lcdDisplayString(12, DISPLAY_STATUS_COLUMN, pick(TEXT_PLEASE_RECONNECT.en, TEXT_PLEASE_RECONNECT.cn));
        break;
    case REFRESH_DEV_HAS_BEEN_DELETED:
        lcdClearRow(12);
        lcdDisplayString(12, DISPLAY_STATUS_COLUMN, pick(TEXT_DEV_DELETED.en, TEXT_DEV_DELETED.cn));
        break;
    case REFRESH_SEARCHING:
        clearForNewPage(true);
        mStatus->setPage(MENU_PAGE_SEARCHING);
        drawCentered(7, pick(TEXT_SEARCHING.en, TEXT_SEARCHING.cn));
        drawCentered(8, pick(TEXT_PLEASE_WAIT.en, TEXT_PLEASE_WAIT.cn));
        break;
    case REFRESH_UI_EVENT_91:
        onUiEvent91();
        break;
    case REFRESH_SEARCH_FAILED:
        // Row 8 still holds the centred wait text of the search page, whose ends could stick out
        // beside a shorter message.
        lcdClearRow(8);
        drawCentered(8, pick(TEXT_SEARCH_FAILED.en, TEXT_SEARCH_FAILED.cn));
        break;
    case REFRESH_UI_EVENT_93:
        mEditor->reset();
        onUiEvent93();
        break;
    case REFRESH_SHOW_DEVICE_LIST:
        showDeviceListPage(MENU_PAGE_DEVICE_LIST);
        break;
    case REFRESH_CMD_NOT_SUPPORTED:
        lcdClearRow(DISPLAY_PROMPT_ROW);
        lcdDisplayString(DISPLAY_PROMPT_ROW, DISPLAY_STATUS_COLUMN, pick(TEXT_CMD_NOT_SUPPORTED.en, TEXT_CMD_NOT_SUPPORTED.cn));
        msleep(PROMPT_PAUSE_MS);
        lcdClearRow(DISPLAY_PROMPT_ROW);
        break;
    case REFRESH_CAM_ID:
    case REFRESH_SET_PRESET:
    case REFRESH_GOTO_PRESET:
    case REFRESH_DELETE_PRESET:
    case REFRESH_SET_TOUR:
    case REFRESH_CALL_TOUR:
    case REFRESH_SET_PATTERN:
    case REFRESH_CALL_PATTERN:
        // The reset comes before openNumberEntry, which then sets row, column and length; in the
        // other order it could undo them.
        mEditor->reset();
        openNumberEntry(code);
        break;
    case REFRESH_RECORDING_PATTERN:
        lcdClearRow(11);
        lcdDisplayString(11, DISPLAY_STATUS_COLUMN, pick(TEXT_RECORDING_PATTERN.en, TEXT_RECORDING_PATTERN.cn));
        break;
    case REFRESH_CLEAR_ROW_11:
        lcdClearRow(11);
        break;
    case REFRESH_NORMAL:
    case REFRESH_MATRIX:
    case REFRESH_BASIC:
        // The offset is the table index, so the three codes must stay consecutive and in the order
        // of MATRIX_MODE_TEXTS.
        drawMatrixText(code - REFRESH_NORMAL);
        break;
    case REFRESH_TILT_IS_DISABLED:
    case REFRESH_PAN_IS_DISABLED:
    case REFRESH_JOYSTICK_ZOOM_IS_DISABLED:
    case REFRESH_KNOB_ZOOM_IS_DISABLED:
    case REFRESH_FOCUS_IS_DISABLED:
        lcdClearRow(DISPLAY_STATUS_ROW);
        // The old status goes on any page, but the new text appears on the control page only. Its
        // index is again an offset, so these five codes must keep the order of DISABLED_TEXTS.
        if (mStatus->getPage() == MENU_PAGE_CONTROL) {
            drawPadded(DISPLAY_STATUS_ROW, DISPLAY_STATUS_COLUMN, DISABLED_TEXTS[code - REFRESH_TILT_IS_DISABLED], 41);
        }
        break;
    case REFRESH_CUSTOM_BUTTON_STATE: {
        if (mStatus->getPage() != MENU_PAGE_CONTROL) {
            return;
        }
        // An empty request is the order to blank the row, unlike a block that is merely too short.
        if (len == 0) {
            drawPadded(DISPLAY_STATUS_ROW, 1, "", 41);
            return;
        }
        int32_t button = 0;
        int32_t state = 0;
        // {button, state}: a shorter block paints nothing.
        if (!readInt(data, len, &button, 0) || !readInt(data, len, &state, 1)) {
            return;
        }
        char buffer[TEXT_BUFFER_SIZE] = {0};
        // Data {3, 1} prints button 3 with CUSTOM_BUTTON_FORMATS[1]. A state outside 0 to 2 has no
        // format, so the buffer stays empty and the row is blanked.
        if (state >= 0 && state <= 2) {
            snprintf(buffer, sizeof(buffer), CUSTOM_BUTTON_FORMATS[state], button);
        }
        drawPadded(DISPLAY_STATUS_ROW, 1, buffer, 41);
        break;
    }
    default:
        break;
    }
}
