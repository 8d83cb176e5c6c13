// Frame of the LCD user interface; see DisplaySystem.h.
#include "ui/DisplaySystem.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/select.h>

#include "common/Log.h"
#include "common/Paths.h"
#include "common/Utils.h"
#include "status/StatusCodes.h"
#include "status/SysStatus.h"
#include "ui/LcdDriver.h"
#include "ui/MenuInputEditor.h"

// Moves work from any calling thread onto the display's own threads through three mutex-guarded
// queues, so that callers never wait for painting. Each entry point builds a heap node, and
// pushNode hands it to a queue and wakes the thread that sleeps on it. Prompts pass through two
// queues: handlePromptLoop decides whether and when a prompt counts, then calls refreshUi to queue
// the paint request. Keys are popped by dispInputEvLoop, filtered by age and status, and routed
// through a table to virtual handlers or to the field editor. initQueue has to succeed before
// anything is pushed, and the threads must have ended before the queues, the editor or the mutex
// go away.
int32_t gDisplayLanguage = 0;

// The pointers to virtual handlers resolve at the call, so a derived page's override runs although
// the rows name the base class. The ten digits share one handler, which reads the digit from the
// node's type.
const DisplayInputRow DISPLAY_INPUT_TABLE[DISPLAY_INPUT_TABLE_ROWS] = {
    {DISP_INPUT_DIGIT_0, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_1, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_2, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_3, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_4, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_5, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_6, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_7, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_8, &DisplaySystem::onDigitInput},
    {DISP_INPUT_DIGIT_9, &DisplaySystem::onDigitInput},
    {DISP_INPUT_UP, &DisplaySystem::onMoveUp},
    {DISP_INPUT_DOWN, &DisplaySystem::onMoveDown},
    {DISP_INPUT_LEFT, &DisplaySystem::onMoveLeft},
    {DISP_INPUT_RIGHT, &DisplaySystem::onMoveRight},
    {DISP_INPUT_CENTER, &DisplaySystem::onMoveCenter},
    {DISP_INPUT_ENTER, &DisplaySystem::onEnter},
    {DISP_INPUT_JOYSTICK_BUTTON, &DisplaySystem::onJoystickButton},
    {DISP_INPUT_BACK, &DisplaySystem::onBack},
    {DISP_INPUT_KEY34, &DisplaySystem::onKey34},
};

void freeRefreshNode(void *node)
{
    RefreshNode *n = static_cast<RefreshNode *>(node);
    if (n != nullptr) {
        free(n->data);
        free(n);
    }
}

void freePromptNode(void *node)
{
    PromptNode *n = static_cast<PromptNode *>(node);
    if (n != nullptr) {
        free(n->data);
        free(n);
    }
}

namespace {

// A heap copy of len bytes, or NULL (also for len 0).
void *copyData(const void *data, int len)
{
    // A negative length must stop here, because the cast to size_t would turn it into a huge
    // request.
    if (len <= 0) {
        return nullptr;
    }
    void *copy = malloc(static_cast<size_t>(len));
    if (copy != nullptr) {
        memcpy(copy, data, static_cast<size_t>(len));
    }
    return copy;
}

long long monotonicMs()
{
    struct timeval now;
    getMonotonicTime(&now);
    // The LL factor makes the sum 64-bit even where tv_sec is 32 bits wide. 12 s and 345678 us
    // give 12345.
    return now.tv_sec * 1000LL + now.tv_usec / 1000;
}

bool isNumberEntryPage(int page)
{
    // The range at the end covers pages 22 to 32, camera id through call pattern, so a page number
    // inserted there would take number entry too.
    return page == MENU_PAGE_NET_DEV_CAMERA || page == MENU_PAGE_NET_DEV_PORT || page == MENU_PAGE_ANALOG_DEV_CAMERA ||
           page == MENU_PAGE_ANALOG_DEV_ADDRESS || (page >= MENU_PAGE_CAM_ID && page <= MENU_PAGE_CALL_PATTERN);
}

bool isIpEntryPage(int page)
{
    return page == MENU_PAGE_NET_DEV_IP || page == MENU_PAGE_STATIC_IP || page == MENU_PAGE_STATIC_GATEWAY ||
           page == MENU_PAGE_STATIC_MASK;
}

bool isTextEntryPage(int page)
{
    return page == MENU_PAGE_NET_DEV_DOMAIN || page == MENU_PAGE_NET_DEV_USERNAME || page == MENU_PAGE_NET_DEV_PASSWORD;
}

// The editor's digit code of a key: the type itself for the digits, 1 for anything else.
int inputTypeToDigit(int type)
{
    // The codes are one above the digit: key 0 gives 1, key 7 gives 8.
    return type >= DISP_INPUT_DIGIT_0 && type <= DISP_INPUT_DIGIT_9 ? type : DISP_INPUT_DIGIT_0;
}

} // namespace

// No thread or queue exists after construction: the running bytes are 0 and the queue pointers
// NULL until initQueue fills them. The language goes into a process-wide variable, so the instance
// built last decides it.
DisplaySystem::DisplaySystem(SysStatus *status, int language)
    : mPromptPending(0), mStatus(status), mNumPanTimerRunning(0), mRefreshUiRunning(0), mHandlePromptRunning(0),
      mDispInputEvRunning(0), mRefreshQueue(nullptr), mPromptQueue(nullptr), mInputQueue(nullptr),
      mNumPanTimerThread(), mRefreshUiThread(), mHandlePromptThread(), mDispInputEvThread(),
      mEditor(new MenuInputEditor()), mLastDirection(0)
{
    gDisplayLanguage = language;
    pthread_mutex_init(&mMutex, nullptr);
}

// Frees only the editor and the mutex. The display threads use both, so they have to be joined
// first; the queues are released separately by freeQueues.
DisplaySystem::~DisplaySystem()
{
    pthread_mutex_lock(&mMutex);
    delete mEditor;
    mEditor = nullptr;
    pthread_mutex_unlock(&mMutex);
    pthread_mutex_destroy(&mMutex);
}

// The base lifecycle calls report failure, so only a derived class that overrides them can be
// started.
int DisplaySystem::init() { return -1; }
int DisplaySystem::deinit() { return -1; }
int DisplaySystem::run() { return -1; }
int DisplaySystem::stop() { return -1; }
// A key whose handler is not overridden still counts as handled: dispatchDisplayInput returns 0
// for it.
void DisplaySystem::onKey34(const DisplayInputNode *) {}
void DisplaySystem::onBack(const DisplayInputNode *) {}
void DisplaySystem::onEnter(const DisplayInputNode *) {}
void DisplaySystem::onMoveUp(const DisplayInputNode *) {}
void DisplaySystem::onMoveDown(const DisplayInputNode *) {}
void DisplaySystem::onMoveLeft(const DisplayInputNode *) {}
void DisplaySystem::onMoveRight(const DisplayInputNode *) {}
void DisplaySystem::onMoveCenter(const DisplayInputNode *) {}
void DisplaySystem::onJoystickButton(const DisplayInputNode *) {}

// Takes ownership of the node whether or not the push succeeds, so the caller must not touch it
// afterwards. The queue is passed by address so that its pointer is read under the mutex, not
// before it.
int DisplaySystem::pushNode(ListQueue *const *queue, WakeSignal *wake, void *node, void (*release)(void *))
{
    pthread_mutex_lock(&mMutex);
    int pushed = _pushListQueue(*queue, node);
    pthread_mutex_unlock(&mMutex);
    if (pushed != 0) {
        LOG_ERR("_pushListQueue fail");
        release(node);
        return -1;
    }
    // Posted after the unlock, so the woken thread can take the mutex and find the node already
    // queued.
    wake->post();
    return 0;
}

int DisplaySystem::refreshUi(RefreshCode code, const void *data, int len)
{
    if (len >= 1 && data == nullptr) {
        return -1;
    }
    // calloc leaves the link, data and dataLen at zero, which is a valid node without data. A len
    // of 0 or less therefore queues the code alone and ignores data.
    RefreshNode *node = static_cast<RefreshNode *>(calloc(1, sizeof(RefreshNode)));
    if (node == nullptr) {
        LOG_ERR("malloc fail");
        return -1;
    }
    node->code = code;
    if (len > 0) {
        if ((node->data = copyData(data, len)) == nullptr) {
            free(node);
            return -1;
        }
        node->dataLen = len;
    }
    return pushNode(&mRefreshQueue, &mRefreshWake, node, freeRefreshNode);
}

int DisplaySystem::setPromptMsg(RefreshCode code, PromptType type, const void *data, int len)
{
    if (len >= 1 && data == nullptr) {
        return -1;
    }
    PromptNode *node = static_cast<PromptNode *>(calloc(1, sizeof(PromptNode)));
    if (node == nullptr) {
        LOG_ERR("malloc fail");
        return -1;
    }
    // Type is stored unchecked; handlePromptLoop gives unknown values the show-on-change rule.
    node->code = code;
    node->type = type;
    if (len > 0) {
        if ((node->data = copyData(data, len)) == nullptr) {
            free(node);
            return -1;
        }
        node->dataLen = len;
    }
    return pushNode(&mPromptQueue, &mPromptWake, node, freePromptNode);
}

int DisplaySystem::forwardInputEventNode(const DisplayInputNode *node)
{
    if (node == nullptr) {
        return -1;
    }
    DisplayInputNode *copy = static_cast<DisplayInputNode *>(malloc(sizeof(DisplayInputNode)));
    if (copy == nullptr) {
        LOG_ERR("malloc fail");
        return -1;
    }
    *copy = *node;
    // The struct copy brought the caller's link along; it must not lead into another list.
    copy->next = nullptr;
    // The age test of DISP_INPUT_EV must not jump when the clock is set from a camera.
    getMonotonicTime(&copy->time);
    return pushNode(&mInputQueue, &mInputWake, copy, free);
}

void DisplaySystem::clearUiQueues()
{
    // Both queues are emptied under one lock, so no push can slip in between. A node already
    // popped by its thread is not recalled.
    pthread_mutex_lock(&mMutex);
    void *node;
    while ((node = _popListQueue(mPromptQueue)) != nullptr) {
        freePromptNode(node);
    }
    while ((node = _popListQueue(mRefreshQueue)) != nullptr) {
        freeRefreshNode(node);
    }
    pthread_mutex_unlock(&mMutex);
}

int DisplaySystem::initLcd()
{
    if (lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16) != 0) {
        LOG_ERR("open ili9340 fail");
        return -1;
    }
    return 0;
}

int DisplaySystem::initQueue()
{
    // The two arrays run in parallel, so their order must match. Input nodes carry no separate
    // data block and get no release function.
    ListQueue **slots[] = {&mRefreshQueue, &mPromptQueue, &mInputQueue};
    void (*release[])(void *) = {freeRefreshNode, freePromptNode, nullptr};
    for (int i = 0; i < 3; i++) {
        *slots[i] = _initListQueue(DISPLAY_QUEUE_MAX, 1);
        if (*slots[i] == nullptr) {
            LOG_ERR("_initListQueue fail");
            return -1;
        }
        // A node dropped from a full queue takes its data block with it.
        _setListQueueRelease(*slots[i], release[i]);
    }
    return 0;
}

// Takes no lock itself; the caller has to keep pushes and pops away. Each pointer is cleared so
// that it does not keep naming a destroyed list.
void DisplaySystem::freeQueues()
{
    _destroyListQueue(mInputQueue);
    mInputQueue = nullptr;
    _destroyListQueue(mPromptQueue);
    mPromptQueue = nullptr;
    _destroyListQueue(mRefreshQueue);
    mRefreshQueue = nullptr;
}

int DisplaySystem::dispatchDisplayInput(const DisplayInputNode *node)
{
    if (node == nullptr) {
        return -1;
    }
    for (const DisplayInputRow &row : DISPLAY_INPUT_TABLE) {
        if (row.type == node->type) {
            (this->*row.handler)(node);
            return 0;
        }
    }
    return -1;
}

// Picks the editor's entry mode from the current page; on a page outside the three groups the
// digit is ignored.
void DisplaySystem::onDigitInput(const DisplayInputNode *node)
{
    int page = mStatus->getPage();
    int digit = inputTypeToDigit(node->type);
    if (isNumberEntryPage(page)) {
        mEditor->inputNumberDigit(digit);
    } else if (isIpEntryPage(page)) {
        mEditor->inputIpDigit(digit);
    } else if (isTextEntryPage(page)) {
        mEditor->inputTextKey(digit);
    }
}

void *DisplaySystem::handlePromptThread(void *arg)
{
    prctl(PR_SET_NAME, "HANDLE_PROMPT");
    static_cast<DisplaySystem *>(arg)->handlePromptLoop();
    return nullptr;
}

void *DisplaySystem::dispInputEvThread(void *arg)
{
    prctl(PR_SET_NAME, "DISP_INPUT_EV");
    static_cast<DisplaySystem *>(arg)->dispInputEvLoop();
    return nullptr;
}

void *DisplaySystem::numPanTimerThread(void *arg)
{
    prctl(PR_SET_NAME, "NUM_PAN_TIMER");
    static_cast<DisplaySystem *>(arg)->numPanTimerLoop();
    return nullptr;
}

// Applies the timing rules and turns prompts into paint requests. lastType, lastCode and
// lastPromptMs describe the latest prompts, so a newer prompt restarts the 500 ms or, if it is of
// a lasting type, cancels the clearing.
void DisplaySystem::handlePromptLoop()
{
    int lastType = PROMPT_CLEAR_LATER;
    int lastCode = 0;
    long long lastPromptMs = 0;
    while (mHandlePromptRunning) {
        pthread_mutex_lock(&mMutex);
        PromptNode *node = static_cast<PromptNode *>(_popListQueue(mPromptQueue));
        // Unlocked before the node is handled, because refreshUi below locks the same
        // non-recursive mutex.
        pthread_mutex_unlock(&mMutex);
        if (node != nullptr) {
            lastType = node->type;
            lastPromptMs = monotonicMs();
            RefreshCode code = static_cast<RefreshCode>(node->code);
            if (node->type == PROMPT_CLEAR_LATER) {
                // only arms the clearing below
            } else if (node->type == PROMPT_SHOW_ALWAYS) {
                // lastCode is left alone here, so a later show-on-change prompt is still compared
                // with the code shown before this one.
                refreshUi(code, node->data, node->dataLen);
            } else if ((node->type == PROMPT_SHOW_TRANSIENT && node->dataLen > 0) || node->code != lastCode) {
                lastCode = node->code;
                refreshUi(code, node->data, node->dataLen);
            }
            mPromptPending = 1;
            // Safe to release now, since refreshUi queued its own copy of the data.
            freePromptNode(node);
        }
        // mPromptPending makes the clearing happen once per prompt and keeps it from firing at
        // start, when lastType is already PROMPT_CLEAR_LATER.
        bool clearing = (lastType == PROMPT_SHOW_TRANSIENT || lastType == PROMPT_CLEAR_LATER) && mPromptPending;
        if (clearing && monotonicMs() - lastPromptMs > PROMPT_CLEAR_AFTER_MS) {
            // 0 is no valid code, so the same prompt shows again after the clearing. This is reset
            // on every page, while the status row is cleared only on the control page.
            lastCode = 0;
            if (mStatus->getPage() == MENU_PAGE_CONTROL) {
                refreshUi(REFRESH_CLEAR_STATUS, nullptr, 0);
            }
            mPromptPending = 0;
            clearing = false;
        }
        // Waits only after an empty pop, so a backlog is worked off without a pause.
        if (node == nullptr) {
            // Until the next prompt, or until the clearing is due.
            long long wait = DISPLAY_IDLE_WAIT_MS;
            if (clearing) {
                // The extra 1 matches the strict comparison above: a prompt at 1000 ms is due at
                // 1501, so at 1200 the wait is 301. The lower bound of 1 keeps an overdue clearing
                // from giving a zero or negative wait.
                wait = std::max(1LL, std::min(wait, lastPromptMs + PROMPT_CLEAR_AFTER_MS + 1 - monotonicMs()));
            }
            mPromptWake.wait(static_cast<int>(wait));
        }
    }
}

void DisplaySystem::dispInputEvLoop()
{
    while (mDispInputEvRunning) {
        pthread_mutex_lock(&mMutex);
        DisplayInputNode *node = static_cast<DisplayInputNode *>(_popListQueue(mInputQueue));
        pthread_mutex_unlock(&mMutex);
        if (node == nullptr) {
            mInputWake.wait(DISPLAY_IDLE_WAIT_MS);
            continue;
        }
        struct timeval now;
        getMonotonicTime(&now);
        // Keys are discarded, not postponed, while the system is busy or connecting, or when they
        // waited too long, so old presses do not act on a later page.
        bool drop = mStatus->isBusy() || mStatus->getConnectStatus() == CONNECT_STATUS_CONNECTING ||
                    mStatus->isDisplayBusy() || isTimeElapsed(&now, &node->time, DISPLAY_INPUT_MAX_AGE_MS) ||
                    node->state == DISP_INPUT_RELEASED;
        // Types 11 to 15 are remembered, the centre included, and only after the handler has run;
        // a handler thus still sees the previous direction in mLastDirection.
        if (!drop && dispatchDisplayInput(node) == 0 && node->type >= DISP_INPUT_UP && node->type <= DISP_INPUT_CENTER) {
            mLastDirection = node->type;
        }
        free(node);
    }
}

void DisplaySystem::numPanTimerLoop()
{
    while (mNumPanTimerRunning) {
        // Set anew in each pass, because Linux select overwrites it with the time left. The 100 ms
        // period also bounds how long a stop goes unnoticed while sleeping.
        struct timeval timeout = {0, 100000};
        select(0, nullptr, nullptr, nullptr, &timeout);
        // tick stands first so that the editor's clock advances on every page; the cursor is drawn
        // only on text pages.
        if (mEditor->tick() == 1 && isTextEntryPage(mStatus->getPage())) {
            // The editor takes its own mutex and draws only while the line is not full.
            mEditor->drawTextCursor();
        }
    }
}
