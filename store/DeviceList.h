// The in-memory device list that query results pass through: a head node without a record, then one
// node per row. Row callbacks insert right after the head, so the list holds the rows in reverse.
#pragma once

#include "store/DeviceInfo.h"

struct DeviceListNode {
    DeviceListNode *prev; // the head for the first node
    DeviceListNode *next; // null at the end
    DeviceInfo info;      // no record in the head
};

// Allocates a head node into *head. 0, or -1 when the allocation fails.
int createDatabase(DeviceListNode **head);
// Frees every node and the head, *head := null. 0, or -1 when there was no list.
int destroyDatabase(DeviceListNode **head);
// Frees every node after the head and keeps the head. 0, or -1 when there is no list.
int clearDevicesList(DeviceListNode **head);
// The number of nodes after the head; 0 for null.
int getDevicesListSize(const DeviceListNode *head);
// Links a copy of info directly after the head. 0, or -1 when there is no list or no memory.
int insertDeviceAfterHead(DeviceListNode *head, const DeviceInfo *info);
