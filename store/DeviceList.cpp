// The device list; see DeviceList.h.
#include "store/DeviceList.h"

#include <cstdlib>
#include <cstring>

namespace {
// Keeps device records in a doubly linked list behind a head that carries no record, so an empty
// list is a head alone. createDatabase comes first; insertion and counting then work from that
// head, and destroyDatabase empties the list through clearDevicesList before it frees the head.
// The list owns its nodes, and each holds its own copy of a record.
DeviceListNode *allocNode()
{
    // calloc: the node holds only plain values, and an all-zero node is an empty one.
    return static_cast<DeviceListNode *>(calloc(1, sizeof(DeviceListNode)));
}
} // namespace

int createDatabase(DeviceListNode **head)
{
    if (head == nullptr) {
        return -1;
    }
    DeviceListNode *node = allocNode();
    if (node == nullptr) {
        return -1;
    }
    *head = node;
    return 0;
}

int clearDevicesList(DeviceListNode **head)
{
    if (head == nullptr || *head == nullptr) {
        return -1;
    }
    DeviceListNode *node = (*head)->next;
    while (node != nullptr) {
        // Read before the free, since the node's memory is gone afterwards.
        DeviceListNode *next = node->next;
        free(node);
        node = next;
    }
    (*head)->next = nullptr;
    return 0;
}

int destroyDatabase(DeviceListNode **head)
{
    if (clearDevicesList(head) != 0) {
        return -1;
    }
    free(*head);
    *head = nullptr;
    return 0;
}

int getDevicesListSize(const DeviceListNode *head)
{
    int n = 0;
    for (const DeviceListNode *node = head != nullptr ? head->next : nullptr; node != nullptr; node = node->next) {
        n++;
    }
    return n;
}

int insertDeviceAfterHead(DeviceListNode *head, const DeviceInfo *info)
{
    if (head == nullptr || info == nullptr) {
        return -1;
    }
    DeviceListNode *node = allocNode();
    if (node == nullptr) {
        return -1;
    }
    memcpy(&node->info, info, sizeof(node->info));
    node->prev = head;
    node->next = head->next;
    // Skipped for the first insertion, when no old first node exists to point back.
    if (head->next != nullptr) {
        head->next->prev = node;
    }
    head->next = node;
    return 0;
}
