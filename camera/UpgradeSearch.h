// Upgrade-device search: one "SEARCH * UPGRADE" request to 239.255.255.251:8005, the text replies
// of about five seconds collected into a list sorted by numeric IPv4 address without duplicates, and
// handed to the controller as an array. Also the ONVIF list kind, filled by a WS-Discovery search, and
// the address list kind, which no search fills.
#pragma once

#include <cstdint>

#include "camera/SearchList.h"
#include "camera/onvif/OnvifDiscovery.h"

#define UPGRADE_SEARCH_GROUP "239.255.255.251"
#define UPGRADE_SEARCH_PORT 8005
#define UPGRADE_SEARCH_REQUEST "SEARCH * UPGRADE"
#define UPGRADE_SEARCH_SECONDS 5
// A reply datagram is read whole up to this size; the rest of a longer one is cut off.
#define UPGRADE_SEARCH_REPLY_MAX 1023

// One found device as the controller receives it.
struct SearchDeviceInfo {
    char ip[16];
    char version[32];
    char model[32];
};
static_assert(sizeof(SearchDeviceInfo) == 80, "SearchDeviceInfo layout");

struct SearchDeviceNode {
    SearchDeviceNode *prev;
    SearchDeviceNode *next;
    char ip[16];
    char version[32];
    char model[32];
};

struct SearchDeviceList {
    SearchDeviceNode *head; // carries no data
    int32_t count;          // data nodes
};

int createSearchList(SearchDeviceList **list);
void destroySearchList(SearchDeviceList **list);
// 0 inserted, 1 the address is already listed (the node is not taken: the caller frees it), -1 no list.
int insertDeviceToSearchList(SearchDeviceList *list, SearchDeviceNode *node);

// Fills node from one reply datagram of len bytes (read up to its first zero byte): 0, or -1 when the
// datagram holds no "IP=" with a later "\r\n" and is not a reply. A VERSION: or DEVICE_MODEL: value
// without a line end runs to the end of the datagram; every value is cut to its field.
int parseUpgradeReply(const char *data, int len, SearchDeviceNode *node);

// Creates the list into *list and runs the search; 0, or -1 when the list, the sockets, the group
// membership or the request failed. The caller destroys the list either way.
int searchStart(SearchDeviceList **list);

// Runs the search and gives a newly allocated array of at most maximum devices in ascending address
// order, which the caller frees with free(); 0 (no device: count 0 and no array), or -1 with
// "searchStart fail" or "malloc fail" (no array).
int changeSearchListToArray(SearchDeviceInfo **out, int *count, int maximum);

// The address list: a value and an address per node. Its search only makes the list, which stays
// empty; nothing in the system calls it.
struct AddressSearchInfo {
    int32_t value;
    char ip[16];
};
static_assert(sizeof(AddressSearchInfo) == 20, "AddressSearchInfo layout");

struct AddressSearchNode {
    AddressSearchNode *prev;
    AddressSearchNode *next;
    int32_t value;
    char ip[16];
};

struct AddressSearchList {
    AddressSearchNode *head;
    int32_t count;
};

int createSearchList(AddressSearchList **list);
void destroySearchList(AddressSearchList **list);
int insertDeviceToSearchList(AddressSearchList *list, AddressSearchNode *node);
int searchStart(AddressSearchList **list);
int changeSearchListToArray(AddressSearchInfo **out, int *count, int maximum);

// The ONVIF list: the devices a WS-Discovery search reports, one per address. Its searchStart runs
// the broadcast search with a time-out of 5 s and waits for it; onvifSearchListAdd is the callback
// that files each report into the list. Nothing in the system calls it.

struct OnvifSearchNode {
    OnvifSearchNode *prev;
    OnvifSearchNode *next;
    OnvifProbeResult result;
};

struct OnvifSearchList {
    OnvifSearchNode *head;
    int32_t count;
};

int createSearchList(OnvifSearchList **list);
void destroySearchList(OnvifSearchList **list);
int insertDeviceToSearchList(OnvifSearchList *list, OnvifSearchNode *node);
// user: the OnvifSearchList.
void onvifSearchListAdd(const OnvifProbeResult *result, void *user);
int searchStart(OnvifSearchList **list, OnvifSearchCallback callback);
// Port, address and name of every device, or of the first maximum.
int changeSearchListToArray(OnvifProbeResult **out, int *count);
int changeSearchListToArray(OnvifProbeResult **out, int *count, int maximum);
