// Frame of the LCD user interface as the controller sees it: three entry points that only queue a
// request and return (refreshUi, setPromptMsg, forwardInputEventNode) and clearUiQueues.
// (Stand-in until the display lands: every request is recorded in order, up to
// DISPLAY_REQUEST_LOG_MAX with the oldest dropped, so tests can read what the controller asked for;
// nothing is painted, and the only page it "shows" is the control page, once asked for it.)
//
// Threads: every entry point may be called from any thread; mMutex guards mRequests.
#pragma once

#include <cstdint>
#include <pthread.h>
#include <vector>

#include "ui/DisplayCodes.h"

class SysStatus;

enum DisplayRequestKind {
    DISPLAY_REQUEST_REFRESH = 1,
    DISPLAY_REQUEST_PROMPT = 2,
    DISPLAY_REQUEST_INPUT = 3,
    DISPLAY_REQUEST_CLEAR = 4, // clearUiQueues
};

// One recorded request: the refresh or prompt code (or the input type), the prompt type (or the
// input state) and a copy of the data.
struct DisplayRequest {
    int kind;
    int code;
    int type;
    std::vector<uint8_t> data;
};

#define DISPLAY_REQUEST_LOG_MAX 512

class DisplaySystem {
public:
    // status: the controller's status store (not owned); language: 0 English, 1 Chinese.
    DisplaySystem(SysStatus *status, int language);
    virtual ~DisplaySystem();
    DisplaySystem(const DisplaySystem &) = delete;
    DisplaySystem &operator=(const DisplaySystem &) = delete;

    virtual int init();
    virtual int deinit();
    virtual int run();
    virtual int stop();

    // -1 when len >= 1 and data is NULL; else the request is taken (data copied) and 0.
    int refreshUi(RefreshCode code, const void *data, int len);
    int setPromptMsg(RefreshCode code, PromptType type, const void *data, int len);
    // -1 for NULL; else a copy of the node is taken and 0.
    int forwardInputEventNode(const DisplayInputNode *node);
    // Drops the waiting prompt and refresh requests (the menus' keys stay).
    void clearUiQueues();

    // Stand-in only: a copy of the requests recorded so far, oldest first; and forgetting them.
    std::vector<DisplayRequest> requests();
    void clearRequests();

protected:
    SysStatus *mStatus; // not owned
    int mLanguage;

private:
    void record(DisplayRequest request);

    pthread_mutex_t mMutex;
    std::vector<DisplayRequest> mRequests; // guarded by mMutex
};
