// Bounded first-in-first-out queue between threads. A full queue drops its oldest node so producers
// never block; nodes are malloc'ed by the producer and freed by the consumer (or by the queue when
// it drops or destroys them). Every node starts with the link to the next one. A node that carries
// heap blocks of its own gets them freed too when the queue is given a release function.
#pragma once

#include <pthread.h>

struct ListQueueNode {
    ListQueueNode *next;
};

struct ListQueue {
    ListQueueNode *head;
    ListQueueNode *tail;
    int count;
    int maxCount;
    unsigned char locked;
    pthread_mutex_t mutex; // initialised only when locked is 1
    void (*release)(void *node); // frees a dropped or destroyed node; NULL: free()
};

// NULL when maxCount is below 2, or when allocation or the mutex fails.
ListQueue *_initListQueue(int maxCount, unsigned char locked);
// The function that frees a node the queue drops or destroys (node and what it carries); set it
// before the queue is shared.
void _setListQueueRelease(ListQueue *queue, void (*release)(void *node));
int _pushListQueue(ListQueue *queue, void *node);
// The same, but a full queue drops its oldest node for which keep(node, context) answers 0; only when
// it holds nothing else is its oldest node dropped. A NULL keep keeps nothing. keep runs under the
// queue's lock.
int _pushListQueueKeeping(ListQueue *queue, void *node, int (*keep)(const void *node, void *context), void *context);
void *_popListQueue(ListQueue *queue);
int _getListQueueCount(ListQueue *queue);
// Does not lock: only for a queue no other thread uses at the time.
void _foreachListQueue(ListQueue *queue, void (*fn)(void *node));
void _destroyListQueue(ListQueue *queue);
