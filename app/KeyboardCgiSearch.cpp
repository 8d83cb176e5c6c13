// The upgrade-device search of the web pages: a start request runs the search on a detached thread,
// the state request reports it, the results request hands the found devices over once. The search
// itself runs without any lock; its results go into the status under the status's lock once it ends.
#include "app/Keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/CgiServer.h"
#include "camera/UpgradeSearch.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "status/SysStatus.h"

namespace {

// How long a start waits to see the thread running: six looks, 20 ms apart.
const int kStartLooks = 6;
const int kStartLookMs = 20;
// Each text of a result is cut to this many bytes, its zero included.
const size_t kResultTextMax = 32;

void copyBounded(char *to, const char *from, size_t fromWidth)
{
    size_t n = strnlen(from, fromWidth);
    if (n > kResultTextMax - 1) {
        n = kResultTextMax - 1;
    }
    memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

void *searchThread(void *arg)
{
    if (arg != nullptr) {
        static_cast<Keyboard *>(arg)->doSearchThreadBody();
    }
    return nullptr;
}

int Keyboard::onCgiStartSearch(int clientFd, void *message, int len)
{
    (void)len;
    if (mStatus->getSearchStatus() == SEARCH_STATUS_RUNNING) {
        return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
    }
    int32_t type;
    memcpy(&type, message, sizeof(type));
    if (type == CGI_MSG_START_SEARCH) {
        pthread_t thread;
        mSearchThreads++;
        if (createDetachedThread(&thread, this, searchThread) != 0) {
            mSearchThreads--;
            mStatus->setSearchStatus(SEARCH_STATUS_IDLE);
            return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
        }
    }
    // The other search of this type's family does not exist in this edition: nothing starts, and the
    // wait below fails.
    for (int i = 0; i < kStartLooks; i++) {
        if (mStatus->getSearchStatus() == SEARCH_STATUS_RUNNING) {
            return replyCgiMessage(clientFd, message, true, 0);
        }
        msleep(kStartLookMs);
    }
    mStatus->setSearchStatus(SEARCH_STATUS_IDLE);
    return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
}

void Keyboard::doSearchThreadBody()
{
    mStatus->setSearchStatus(SEARCH_STATUS_RUNNING);
    SearchDeviceInfo *found = nullptr;
    int count = 0;
    if (changeSearchListToArray(&found, &count, SEARCH_RESULT_MAX) == 0) {
        if (found == nullptr || count < 0) {
            count = 0;
        }
        if (count > SEARCH_RESULT_MAX) {
            count = SEARCH_RESULT_MAX;
        }
        std::vector<SearchResultInfo> results(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) {
            SearchResultInfo *r = &results[static_cast<size_t>(i)];
            memset(r, 0, sizeof(*r));
            copyBounded(r->ip, found[i].ip, sizeof(found[i].ip));
            copyBounded(r->version, found[i].version, sizeof(found[i].version));
            copyBounded(r->model, found[i].model, sizeof(found[i].model));
        }
        mStatus->storeSearchResults(results.data(), count);
        mStatus->setSearchStatus(SEARCH_STATUS_DONE);
    } else {
        // A failed search leaves no results of an earlier one behind, and its state request answers
        // the search failure rather than a success with nothing found.
        mStatus->storeSearchResults(nullptr, 0);
        mStatus->setSearchStatus(SEARCH_STATUS_IDLE);
    }
    free(found);
    printf("Search finish...\r");
    fflush(stdout);
    mSearchThreads--;
}

void Keyboard::waitForSearchThread()
{
    // A search lasts about five seconds and cannot be cut short; it ends on its own.
    while (mSearchThreads > 0) {
        msleep(10);
    }
}

int Keyboard::onCgiGetSearchStatus(int clientFd, void *message, int len)
{
    (void)len;
    switch (mStatus->getSearchStatus()) {
    case SEARCH_STATUS_DONE:
        mStatus->setSearchStatus(SEARCH_STATUS_IDLE);
        return replyCgiMessage(clientFd, message, true, 0);
    case SEARCH_STATUS_RUNNING:
        return replyCgiMessage(clientFd, message, false, CGI_ERR_SEARCH_IN_PROGRESS);
    default:
        return replyCgiMessage(clientFd, message, false, CGI_ERR_SEARCH_FAILED);
    }
}

int Keyboard::onCgiGetSearchResults(int clientFd, void *message, int len)
{
    (void)len;
    std::vector<SearchResultInfo> results(SEARCH_RESULT_MAX);
    int count = mStatus->takeSearchResults(results.data(), SEARCH_RESULT_MAX);
    return replyCgiMessage(clientFd, message, true, 0, results.data(),
                           count * static_cast<int>(sizeof(SearchResultInfo)));
}
