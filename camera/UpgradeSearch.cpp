// Upgrade-device search; see UpgradeSearch.h.
#include "camera/UpgradeSearch.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "common/Log.h"
#include "common/Utils.h"

// Finds devices on the local network and hands them over as arrays sorted by address. The upgrade
// search creates a list, joins the multicast group, sends one request and passes each received
// datagram through the parser into the sorted insert; the ONVIF search fills its list through a
// callback. Overloads on the list type tie the shared list templates to a node type, a key
// function and a copy function. searchToArray runs the whole sequence of start, copy out and
// destroy. A node belongs to a list only once the insert has returned 0; otherwise its allocator
// frees it.
uint32_t ipToNumber(const char *ip)
{
    struct in_addr addr;
    if (ip == nullptr || inet_pton(AF_INET, ip, &addr) != 1) {
        return 0xFFFFFFFFu;
    }
    return ntohl(addr.s_addr);
}

namespace {

uint32_t deviceKey(const SearchDeviceNode *node)
{
    return ipToNumber(node->ip);
}

uint32_t addressKey(const AddressSearchNode *node)
{
    return ipToNumber(node->ip);
}

void copyDevice(SearchDeviceInfo *to, const SearchDeviceNode *from)
{
    copyString(to->ip, from->ip, sizeof(to->ip));
    copyString(to->version, from->version, sizeof(to->version));
    copyString(to->model, from->model, sizeof(to->model));
}

void copyAddress(AddressSearchInfo *to, const AddressSearchNode *from)
{
    to->value = from->value;
    copyString(to->ip, from->ip, sizeof(to->ip));
}

const char kLineEnd[] = "\r\n";

const char *findText(const char *from, const char *end, const char *text)
{
    // An empty range holds no match, and a negative end - from would turn into a huge length in
    // the cast below.
    if (from >= end) {
        return nullptr;
    }
    return static_cast<const char *>(memmem(from, static_cast<size_t>(end - from), text, strlen(text)));
}

// Copies [from, to) into a field of size bytes, cut to size - 1 and terminated.
void copyValue(char *field, size_t size, const char *from, const char *to)
{
    size_t n = static_cast<size_t>(to - from);
    // size must be at least 1, or size - 1 wraps around. A 20-character address for a 16-byte
    // field is cut to 15 characters, leaving room for the terminator.
    if (n > size - 1) {
        n = size - 1;
    }
    memcpy(field, from, n);
    field[n] = '\0';
}

// The value after key up to the next line end, or to the end of the datagram when none follows.
void copyKeyed(char *field, size_t size, const char *data, const char *end, const char *key)
{
    const char *at = findText(data, end, key);
    if (at == nullptr) {
        // A missing key leaves the field as it was, which is an empty string in a node fresh from
        // calloc.
        return;
    }
    const char *value = at + strlen(key);
    const char *stop = findText(value, end, kLineEnd);
    copyValue(field, size, value, stop != nullptr ? stop : end);
}

long monotonicSeconds()
{
    // The monotonic clock is unaffected by setting the system time, so a clock change cannot
    // stretch or cut short the collection.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec);
}

// Takes one received datagram into the list; the unit's own request and anything else that is not a
// reply is dropped here.
void takeReply(SearchDeviceList *list, const char *data, int len)
{
    SearchDeviceNode *node = static_cast<SearchDeviceNode *>(calloc(1, sizeof(SearchDeviceNode)));
    if (node == nullptr) {
        LOG_ERR("malloc fail");
        return;
    }
    // The insert is tried only for a parsed reply. A nonzero result from either call means the
    // list did not take the node, so it is freed here; with two replies from one address the first
    // is kept.
    if (parseUpgradeReply(data, len, node) != 0 || insertDeviceToSearchList(list, node) != 0) {
        free(node);
    }
}

int sendRequest(const struct sockaddr_in *group)
{
    // The request leaves from a socket of its own, on a port the system picks; replies are read
    // only from the bound socket in searchStart.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        perror("socket error ");
        return -1;
    }
    const size_t len = strlen(UPGRADE_SEARCH_REQUEST);
    ssize_t sent = sendto(fd, UPGRADE_SEARCH_REQUEST, len, 0, reinterpret_cast<const struct sockaddr *>(group),
                          sizeof(*group));
    int rc = 0;
    if (sent != static_cast<ssize_t>(len)) {
        // Without the request nobody answers: an empty result would look like an empty network.
        perror("sendto error ");
        rc = -1;
    }
    close(fd);
    return rc;
}

// The frame of every list kind's changeSearchListToArray: search, copy out, release the list.
template <class List, class Node, class Info> int searchToArray(Info **out, int *count, int maximum,
                                                                void (*copy)(Info *, const Node *),
                                                                int (*start)(List **))
{
    if (out == nullptr || count == nullptr) {
        return -1;
    }
    *out = nullptr;
    *count = 0;
    List *list = nullptr;
    int rc;
    if (start(&list) != 0) {
        LOG_ERR("searchStart fail");
        rc = -1;
    } else {
        rc = searchListToArray(list, out, count, maximum, copy);
    }
    // Runs after a failed start too, since the list may already exist by then; a null list is
    // ignored. The array holds copies, so it outlives the nodes.
    destroySearchList(&list);
    return rc;
}

} // namespace

int createSearchList(SearchDeviceList **list)
{
    return searchListCreate<SearchDeviceList, SearchDeviceNode>(list);
}

void destroySearchList(SearchDeviceList **list)
{
    searchListDestroy<SearchDeviceList, SearchDeviceNode>(list);
}

int insertDeviceToSearchList(SearchDeviceList *list, SearchDeviceNode *node)
{
    // The key is computed before the insert checks the node, so a null node must not reach
    // deviceKey. The 0 is never compared, because the insert rejects a null node first.
    return searchListInsert(list, node, node != nullptr ? deviceKey(node) : 0, deviceKey);
}

int parseUpgradeReply(const char *data, int len, SearchDeviceNode *node)
{
    if (data == nullptr || node == nullptr || len <= 0) {
        return -1;
    }
    // Read as text: nothing after a zero byte counts.
    const char *end = data + strnlen(data, static_cast<size_t>(len));
    const char *ip = findText(data, end, "IP=");
    if (ip == nullptr) {
        return -1;
    }
    ip += 3;
    const char *ipEnd = findText(ip, end, kLineEnd);
    if (ipEnd == nullptr) {
        return -1;
    }
    copyValue(node->ip, sizeof(node->ip), ip, ipEnd);
    // Both lookups start again at data, so the fields may come in any order.
    copyKeyed(node->version, sizeof(node->version), data, end, "VERSION:");
    copyKeyed(node->model, sizeof(node->model), data, end, "DEVICE_MODEL:");
    return 0;
}

int searchStart(SearchDeviceList **list)
{
    if (createSearchList(list) != 0) {
        return -1;
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        perror("socket error ");
        return -1;
    }
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(UPGRADE_SEARCH_PORT);
    // Binding and joining the group come before the request, so that early replies already queue
    // on this socket.
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&local), sizeof(local)) != 0) {
        perror("bind error ");
        close(fd);
        return -1;
    }
    int loop = 1;
    struct ip_mreq member;
    memset(&member, 0, sizeof(member));
    inet_pton(AF_INET, UPGRADE_SEARCH_GROUP, &member.imr_multiaddr);
    member.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &member, sizeof(member)) != 0) {
        perror("setsockopt error ");
        close(fd);
        return -1;
    }
    // 5000 microseconds, or 5 ms: the first recv of a round gives up after that, so the loop gets
    // back to its clock check on a silent network.
    struct timeval wait = {0, 5 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));

    struct sockaddr_in group;
    memset(&group, 0, sizeof(group));
    group.sin_family = AF_INET;
    group.sin_addr = member.imr_multiaddr;
    group.sin_port = htons(UPGRADE_SEARCH_PORT);
    // A failed request skips the loop but still leaves the group and closes the socket below.
    int rc = sendRequest(&group);

    long start = monotonicSeconds();
    while (rc == 0) {
        msleep(5);
        // Every reply queued since the last wake-up is taken now: a crowd of devices answering at
        // once would otherwise outlast the collection time or overflow the receive queue.
        int flags = 0;
        for (;;) {
            // One byte more than recv may fill, so a zero always follows the data.
            char buf[UPGRADE_SEARCH_REPLY_MAX + 1];
            memset(buf, 0, sizeof(buf));
            ssize_t n = recv(fd, buf, UPGRADE_SEARCH_REPLY_MAX, flags);
            // A time-out, an error or an empty datagram ends only this round; the outer loop goes
            // on until the time is up.
            if (n <= 0) {
                break;
            }
            takeReply(*list, buf, static_cast<int>(n));
            // Only the first recv of a round may wait; the later ones just empty the queue.
            flags = MSG_DONTWAIT;
        }
        // Whole seconds are compared, so the loop ends at a difference of 6: a start at 100.9
        // counts as 100 and ends at about 106.0, after 5.1 seconds. The collection thus lasts
        // between 5 and 6 seconds.
        if (monotonicSeconds() - start > UPGRADE_SEARCH_SECONDS) {
            break;
        }
    }
    setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &member, sizeof(member));
    close(fd);
    return rc;
}

int changeSearchListToArray(SearchDeviceInfo **out, int *count, int maximum)
{
    // searchStart is overloaded, and the cast names the variant for this list kind.
    return searchToArray<SearchDeviceList, SearchDeviceNode>(out, count, maximum, copyDevice,
                                                           static_cast<int (*)(SearchDeviceList **)>(searchStart));
}

int createSearchList(AddressSearchList **list)
{
    return searchListCreate<AddressSearchList, AddressSearchNode>(list);
}

void destroySearchList(AddressSearchList **list)
{
    searchListDestroy<AddressSearchList, AddressSearchNode>(list);
}

int insertDeviceToSearchList(AddressSearchList *list, AddressSearchNode *node)
{
    return searchListInsert(list, node, node != nullptr ? addressKey(node) : 0, addressKey);
}

int searchStart(AddressSearchList **list)
{
    return createSearchList(list);
}

int changeSearchListToArray(AddressSearchInfo **out, int *count, int maximum)
{
    // The start only creates the list, so a successful call gives count 0 and no array.
    return searchToArray<AddressSearchList, AddressSearchNode>(out, count, maximum, copyAddress,
                                                             static_cast<int (*)(AddressSearchList **)>(searchStart));
}

namespace {

uint32_t onvifKey(const OnvifSearchNode *node)
{
    return ipToNumber(node->result.ip);
}

void copyOnvif(OnvifProbeResult *to, const OnvifSearchNode *from)
{
    to->port = from->result.port;
    copyString(to->ip, from->result.ip, sizeof(to->ip));
    copyString(to->name, from->result.name, sizeof(to->name));
}

// Runs the broadcast search into list and waits for its end; 0 also when no probe could be sent.
int search(OnvifSearchList *list, OnvifSearchCallback callback)
{
    OnvifSearchParam param;
    memset(&param, 0, sizeof(param));
    param.timeout = 5;
    param.result = ONVIF_SEARCH_RESULT_NONE;
    param.state = ONVIF_SEARCH_RUNNING;
    param.callback = callback;
    // Handed to the callback as its user argument, which onvifSearchListAdd casts back to the
    // list.
    param.user = list;
    if (onvifSearchBroadcast(&param) != 0) {
        LOG_ERR("onvifSearchBroadcast fail");
        return -1;
    }
    // param lives in this stack frame and its state is polled here, so the function must not
    // return before the search is done.
    while (onvifSearchState(&param) != ONVIF_SEARCH_DONE) {
        msleep(5);
    }
    // An unsuccessful result is only logged; devices already filed stay in the list and reach the
    // caller.
    if (param.result != ONVIF_SEARCH_RESULT_SUCC) {
        LOG_ERR("search fail");
    }
    return 0;
}

// Gives the two-argument searchStart the one-argument form that searchToArray expects.
int startOnvifSearch(OnvifSearchList **list)
{
    return searchStart(list, onvifSearchListAdd);
}

} // namespace

int createSearchList(OnvifSearchList **list)
{
    return searchListCreate<OnvifSearchList, OnvifSearchNode>(list);
}

void destroySearchList(OnvifSearchList **list)
{
    searchListDestroy<OnvifSearchList, OnvifSearchNode>(list);
}

int insertDeviceToSearchList(OnvifSearchList *list, OnvifSearchNode *node)
{
    return searchListInsert(list, node, node != nullptr ? onvifKey(node) : 0, onvifKey);
}

void onvifSearchListAdd(const OnvifProbeResult *result, void *user)
{
    OnvifSearchList *list = static_cast<OnvifSearchList *>(user);
    if (result == nullptr || list == nullptr) {
        return;
    }
    OnvifSearchNode *node = static_cast<OnvifSearchNode *>(calloc(1, sizeof(OnvifSearchNode)));
    if (node == nullptr) {
        LOG_ERR("malloc fail");
        return;
    }
    // Copies the whole result by value; the links stay zero from calloc until the insert sets
    // them.
    node->result = *result;
    // A device answers both probes: its second report finds its address listed.
    if (insertDeviceToSearchList(list, node) != 0) {
        free(node);
    }
}

int searchStart(OnvifSearchList **list, OnvifSearchCallback callback)
{
    if (createSearchList(list) != 0) {
        return -1;
    }
    return search(*list, callback);
}

int changeSearchListToArray(OnvifProbeResult **out, int *count)
{
    // The largest 32-bit count, so the array is never cut short.
    return searchToArray<OnvifSearchList, OnvifSearchNode>(out, count, 0x7FFFFFFF, copyOnvif, startOnvifSearch);
}

int changeSearchListToArray(OnvifProbeResult **out, int *count, int maximum)
{
    return searchToArray<OnvifSearchList, OnvifSearchNode>(out, count, maximum, copyOnvif, startOnvifSearch);
}
