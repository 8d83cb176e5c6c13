// Replies of the upgrade-device search ("IP=...", "VERSION:...", "DEVICE_MODEL:..." datagrams): the
// parser of one datagram, then the sorted list it goes into, as the search does with every reply.
// Input: datagrams, each behind a length byte.
#include "camera/UpgradeSearch.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    SearchDeviceList *list = nullptr;
    if (createSearchList(&list) != 0) {
        abort();
    }
    while (in.left() > 0) {
        size_t length = in.byte() * 4; // up to 1020: the reply buffer's size
        size_t got = 0;
        const uint8_t *datagram = in.take(length, &got);
        // The search reads a datagram into a zeroed buffer one byte larger than it takes.
        char buf[UPGRADE_SEARCH_REPLY_MAX + 1];
        memset(buf, 0, sizeof(buf));
        memcpy(buf, datagram, got < UPGRADE_SEARCH_REPLY_MAX ? got : UPGRADE_SEARCH_REPLY_MAX);
        SearchDeviceNode *node = static_cast<SearchDeviceNode *>(calloc(1, sizeof(SearchDeviceNode)));
        if (parseUpgradeReply(buf, static_cast<int>(got), node) != 0 || insertDeviceToSearchList(list, node) != 0) {
            free(node);
            continue;
        }
        if (memchr(node->ip, '\0', sizeof(node->ip)) == nullptr ||
            memchr(node->version, '\0', sizeof(node->version)) == nullptr ||
            memchr(node->model, '\0', sizeof(node->model)) == nullptr) {
            abort();
        }
    }
    destroySearchList(&list);
    return 0;
}
