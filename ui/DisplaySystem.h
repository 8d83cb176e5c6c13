// Frame of the LCD user interface. The controller reaches it through three entry points that only
// queue a heap node and return (refreshUi, setPromptMsg, forwardInputEventNode) and clearUiQueues;
// four threads of the display take the nodes off: REFRESH_UI paints (Display320240), HANDLE_PROMPT
// applies the prompt timing, DISP_INPUT_EV runs the menu key handlers, NUM_PAN_TIMER is the
// multi-tap clock of the field editor.
//
// Threads: the entry points may be called from any thread. mMutex guards the three queue pointers,
// every push and pop, the init and deinit bodies and mEditor; it is held for nothing else (no
// painting, no sleep). The running bytes are written by the thread that calls run/stop and read by
// the display threads once per period. mLastDirection belongs to DISP_INPUT_EV.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "common/ListQueue.h"
#include "common/WakeSignal.h"
#include "ui/DisplayCodes.h"

class MenuInputEditor;
class SysStatus;

// The display language of the whole process: 0 English, 1 Chinese. Every painter picks its text by it.
extern int32_t gDisplayLanguage;

// A paint request; the consumer that pops it frees data and node (freeRefreshNode).
struct RefreshNode {
    ListQueueNode *next;
    int32_t dataLen; // 0: no data
    void *data;      // heap copy of the caller's bytes, or NULL
    int32_t code;    // RefreshCode
};

// A prompt waiting for its timing rule; freed like a RefreshNode (freePromptNode).
struct PromptNode {
    ListQueueNode *next;
    int32_t code; // RefreshCode
    int32_t type; // PromptType
    int32_t dataLen;
    void *data;
};

void freeRefreshNode(void *node);
void freePromptNode(void *node);

#define DISPLAY_QUEUE_MAX 16
#define DISPLAY_INPUT_MAX_AGE_MS 600
#define PROMPT_CLEAR_AFTER_MS 500
// How long an idle queue thread sleeps between two looks at its running byte when nothing posts.
#define DISPLAY_IDLE_WAIT_MS 1000

class DisplaySystem;
typedef void (DisplaySystem::*DisplayInputHandler)(const DisplayInputNode *node);
struct DisplayInputRow {
    int32_t type; // DisplayInputType
    DisplayInputHandler handler;
};
#define DISPLAY_INPUT_TABLE_ROWS 19
extern const DisplayInputRow DISPLAY_INPUT_TABLE[DISPLAY_INPUT_TABLE_ROWS];

class DisplaySystem {
public:
    // status: the controller's status store (not owned); language: 0 English, 1 Chinese (stored in
    // gDisplayLanguage).
    DisplaySystem(SysStatus *status, int language);
    virtual ~DisplaySystem();
    DisplaySystem(const DisplaySystem &) = delete;
    DisplaySystem &operator=(const DisplaySystem &) = delete;

    virtual int init();
    virtual int deinit();
    virtual int run();
    virtual int stop();
    // Menu keys; the base does nothing, the menu pages answer.
    virtual void onKey34(const DisplayInputNode *node);
    virtual void onBack(const DisplayInputNode *node);
    virtual void onEnter(const DisplayInputNode *node);
    virtual void onMoveUp(const DisplayInputNode *node);
    virtual void onMoveDown(const DisplayInputNode *node);
    virtual void onMoveLeft(const DisplayInputNode *node);
    virtual void onMoveRight(const DisplayInputNode *node);
    virtual void onMoveCenter(const DisplayInputNode *node);
    virtual void onJoystickButton(const DisplayInputNode *node);

    // Entry points of the controller: 0, or -1 when len >= 1 and data is NULL or the node cannot be
    // made or queued. The data is copied.
    int refreshUi(RefreshCode code, const void *data, int len);
    int setPromptMsg(RefreshCode code, PromptType type, const void *data, int len);
    // -1 for NULL; else a copy of the node, stamped now, is queued.
    int forwardInputEventNode(const DisplayInputNode *node);
    // Drops the waiting prompts and paint requests (the menus' keys stay), so a page change is not
    // painted over by stale status texts.
    void clearUiQueues();

    // Looks the node's type up in DISPLAY_INPUT_TABLE and calls its handler; 0, or -1 for no row.
    int dispatchDisplayInput(const DisplayInputNode *node);
    void onDigitInput(const DisplayInputNode *node);
    MenuInputEditor *editor() { return mEditor; }

protected:
    // Pushes a node under mMutex (the queue pointer is read under it too) and wakes the queue's
    // thread; on failure the node is released and -1 returned.
    int pushNode(ListQueue *const *queue, WakeSignal *wake, void *node, void (*release)(void *));
    int initLcd();
    int initQueue();
    void freeQueues();
    // The bodies of HANDLE_PROMPT, DISP_INPUT_EV and NUM_PAN_TIMER; Display320240::run starts them.
    static void *handlePromptThread(void *arg);
    static void *dispInputEvThread(void *arg);
    static void *numPanTimerThread(void *arg);
    void handlePromptLoop();
    void dispInputEvLoop();
    void numPanTimerLoop();

    uint8_t mPromptPending;
    SysStatus *mStatus; // not owned
    std::atomic<uint8_t> mNumPanTimerRunning;
    std::atomic<uint8_t> mRefreshUiRunning;
    std::atomic<uint8_t> mHandlePromptRunning;
    std::atomic<uint8_t> mDispInputEvRunning;
    ListQueue *mRefreshQueue;
    ListQueue *mPromptQueue;
    ListQueue *mInputQueue;
    // Posted for each node queued and by stop: the queue threads sleep on them while their queue is
    // empty, so a node is taken at once and the period is only the longest a node waits.
    WakeSignal mRefreshWake;
    WakeSignal mPromptWake;
    WakeSignal mInputWake;
    pthread_mutex_t mMutex;
    pthread_t mNumPanTimerThread;
    pthread_t mRefreshUiThread;
    pthread_t mHandlePromptThread;
    pthread_t mDispInputEvThread;
    MenuInputEditor *mEditor; // owned
    int32_t mLastDirection;
};
