// Frame of the LCD user interface (stand-in); see DisplaySystem.h.
#include "ui/DisplaySystem.h"

#include "status/SysStatus.h"
#include "common/Log.h"

DisplaySystem::DisplaySystem(SysStatus *status, int language) : mStatus(status), mLanguage(language)
{
    pthread_mutex_init(&mMutex, nullptr);
}

DisplaySystem::~DisplaySystem()
{
    pthread_mutex_destroy(&mMutex);
}

int DisplaySystem::init() { return -1; }
int DisplaySystem::deinit() { return -1; }
int DisplaySystem::run() { return -1; }
int DisplaySystem::stop() { return -1; }

int DisplaySystem::refreshUi(RefreshCode code, const void *data, int len)
{
    if (len >= 1 && data == nullptr) {
        return -1;
    }
    DisplayRequest request{DISPLAY_REQUEST_REFRESH, code, 0, {}};
    if (len > 0) {
        const uint8_t *bytes = static_cast<const uint8_t *>(data);
        request.data.assign(bytes, bytes + len);
    }
    record(std::move(request));
    // The one page the stand-in shows: the controller routes the keys by it.
    if (code == REFRESH_SHOW_CONTROL_PAGE && mStatus != nullptr) {
        mStatus->setPage(MENU_PAGE_CONTROL);
    }
    return 0;
}

int DisplaySystem::setPromptMsg(RefreshCode code, PromptType type, const void *data, int len)
{
    if (len >= 1 && data == nullptr) {
        return -1;
    }
    DisplayRequest request{DISPLAY_REQUEST_PROMPT, code, type, {}};
    if (len > 0) {
        const uint8_t *bytes = static_cast<const uint8_t *>(data);
        request.data.assign(bytes, bytes + len);
    }
    record(std::move(request));
    return 0;
}

int DisplaySystem::forwardInputEventNode(const DisplayInputNode *node)
{
    if (node == nullptr) {
        return -1;
    }
    record(DisplayRequest{DISPLAY_REQUEST_INPUT, node->type, node->state, {}});
    return 0;
}

void DisplaySystem::clearUiQueues()
{
    record(DisplayRequest{DISPLAY_REQUEST_CLEAR, 0, 0, {}});
}

std::vector<DisplayRequest> DisplaySystem::requests()
{
    pthread_mutex_lock(&mMutex);
    std::vector<DisplayRequest> copy = mRequests;
    pthread_mutex_unlock(&mMutex);
    return copy;
}

void DisplaySystem::clearRequests()
{
    pthread_mutex_lock(&mMutex);
    mRequests.clear();
    pthread_mutex_unlock(&mMutex);
}

void DisplaySystem::record(DisplayRequest request)
{
    // The whole-program tests read the controller's requests from the log until the panel lands.
    LOG_INFO("display request %d code %d type %d len %d", request.kind, request.code, request.type,
             static_cast<int>(request.data.size()));
    pthread_mutex_lock(&mMutex);
    if (mRequests.size() >= DISPLAY_REQUEST_LOG_MAX) {
        mRequests.erase(mRequests.begin());
    }
    mRequests.push_back(std::move(request));
    pthread_mutex_unlock(&mMutex);
}
