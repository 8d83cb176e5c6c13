// The shape every device-search list shares: a zeroed head node that carries no data, then data nodes
// doubly linked in ascending order of their numeric IPv4 address, each address at most once. The
// list kinds differ only in what a node carries; these templates serve all of them.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common/Log.h"

// The address in host byte order; a text that is not a dotted IPv4 address gives FFFFFFFF, so such
// entries sort after all others and count as one address among themselves.
uint32_t ipToNumber(const char *ip);

// List: { Node *head; int32_t count; }. Node: { Node *prev; Node *next; ... }.
template <class List, class Node> void searchListDestroy(List **list)
{
    if (list == nullptr || *list == nullptr) {
        return;
    }
    Node *node = (*list)->head;
    while (node != nullptr) {
        Node *next = node->next;
        free(node);
        node = next;
    }
    free(*list);
    *list = nullptr;
}

template <class List, class Node> int searchListCreate(List **list)
{
    if (list == nullptr) {
        return -1;
    }
    searchListDestroy<List, Node>(list);
    List *made = static_cast<List *>(calloc(1, sizeof(List)));
    if (made == nullptr) {
        return -1;
    }
    made->head = static_cast<Node *>(calloc(1, sizeof(Node)));
    if (made->head == nullptr) {
        free(made);
        return -1;
    }
    made->count = 0;
    *list = made;
    return 0;
}

// 0 inserted, 1 an equal address is already listed (the node is not taken), -1 no list.
template <class List, class Node> int searchListInsert(List *list, Node *node, uint32_t key,
                                                       uint32_t (*keyOf)(const Node *))
{
    if (list == nullptr || list->head == nullptr) {
        LOG_ERR("list == NULL || list->head == NULL");
        return -1;
    }
    if (node == nullptr) {
        return -1;
    }
    Node *prev = list->head;
    for (Node *at = prev->next; at != nullptr; prev = at, at = at->next) {
        uint32_t atKey = keyOf(at);
        if (atKey == key) {
            return 1;
        }
        if (atKey > key) {
            break;
        }
    }
    node->prev = prev;
    node->next = prev->next;
    if (prev->next != nullptr) {
        prev->next->prev = node;
    }
    prev->next = node;
    list->count++;
    return 0;
}

// The first maximum data nodes copied into a new array that the caller frees; *count 0 and no array
// for an empty list. 0, or -1 with "malloc fail".
template <class List, class Node, class Info> int searchListToArray(const List *list, Info **out, int *count,
                                                                    int maximum, void (*copy)(Info *, const Node *))
{
    *out = nullptr;
    *count = 0;
    int n = (list == nullptr) ? 0 : list->count;
    if (n > maximum) {
        n = maximum;
    }
    if (n <= 0) {
        return 0;
    }
    Info *array = static_cast<Info *>(calloc(static_cast<size_t>(n), sizeof(Info)));
    if (array == nullptr) {
        LOG_ERR("malloc fail");
        return -1;
    }
    const Node *node = list->head->next;
    for (int i = 0; i < n && node != nullptr; i++, node = node->next) {
        copy(&array[i], node);
    }
    *out = array;
    *count = n;
    return 0;
}
