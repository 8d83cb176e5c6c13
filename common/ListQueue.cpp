// Bounded queue; see ListQueue.h.
#include "common/ListQueue.h"

#include <cstdlib>

#include "common/Log.h"

// Keeps nodes in a singly linked list threaded through the link at their start, so a push
// allocates nothing. Pushes append at the tail and pops take the head, under the mutex if the
// queue was created locked. The queue owns a pushed node until a pop hands it to the caller, or a
// drop or the destruction passes it to the release function. Plain pushes go through the keeping
// push, and destruction drains through pop.
ListQueue *_initListQueue(int maxCount, unsigned char locked)
{
    // One slot would make every push drop the node just before it; the queues need at least two.
    if (maxCount < 2) {
        LOG_ERR("maxCount %d < 2", maxCount);
        return nullptr;
    }
    ListQueue *queue = static_cast<ListQueue *>(malloc(sizeof(ListQueue)));
    if (queue == nullptr) {
        return nullptr;
    }
    queue->head = nullptr;
    queue->tail = nullptr;
    queue->count = 0;
    queue->maxCount = maxCount;
    queue->locked = locked ? 1 : 0;
    queue->release = nullptr;
    if (queue->locked && pthread_mutex_init(&queue->mutex, nullptr) != 0) {
        free(queue);
        return nullptr;
    }
    return queue;
}

namespace {
void releaseNode(ListQueue *queue, void *node)
{
    if (queue->release != nullptr) {
        queue->release(node);
    } else {
        free(node);
    }
}

void lockQueue(ListQueue *queue)
{
    if (queue->locked) {
        pthread_mutex_lock(&queue->mutex);
    }
}

void unlockQueue(ListQueue *queue)
{
    if (queue->locked) {
        pthread_mutex_unlock(&queue->mutex);
    }
}
} // namespace

void _setListQueueRelease(ListQueue *queue, void (*release)(void *node))
{
    if (queue != nullptr) {
        queue->release = release;
    }
}

int _pushListQueue(ListQueue *queue, void *n)
{
    return _pushListQueueKeeping(queue, n, nullptr, nullptr);
}

// Drop and append happen under one hold of the lock. On -1 the node was not taken and stays the
// caller's; after 0 a consumer may already have popped and freed it, so the caller must not touch
// it again.
int _pushListQueueKeeping(ListQueue *queue, void *n, int (*keep)(const void *node, void *context), void *context)
{
    if (queue == nullptr || n == nullptr) {
        return -1;
    }
    ListQueueNode *node = static_cast<ListQueueNode *>(n);
    node->next = nullptr;
    lockQueue(queue);
    if (queue->count == 0) {
        queue->head = node;
        queue->tail = node;
        queue->count = 1;
    } else {
        if (queue->count >= queue->maxCount) {
            ListQueueNode *before = nullptr;
            ListQueueNode *victim = queue->head;
            // With maxCount 2, nodes A then B, and a keep that answers 1 for A only, victim ends
            // as B and before as A: A becomes the tail and the new node follows it.
            while (keep != nullptr && victim != nullptr && keep(victim, context) != 0) {
                before = victim;
                victim = victim->next;
            }
            // Every node is to be kept, so the head goes after all; before is cleared because the
            // head has no predecessor to relink.
            if (victim == nullptr) {
                before = nullptr;
                victim = queue->head;
            }
            if (before == nullptr) {
                queue->head = victim->next;
            } else {
                before->next = victim->next;
            }
            if (queue->tail == victim) {
                queue->tail = before;
            }
            // The lock is still held here, so a release function must not call back into a locked
            // queue.
            releaseNode(queue, victim);
            queue->count--;
        }
        if (queue->tail == nullptr) {
            queue->head = node;
        } else {
            queue->tail->next = node;
        }
        queue->tail = node;
        queue->count++;
    }
    unlockQueue(queue);
    return 0;
}

// Does not wait: an empty queue gives NULL at once, as does a NULL queue.
void *_popListQueue(ListQueue *queue)
{
    if (queue == nullptr) {
        return nullptr;
    }
    lockQueue(queue);
    ListQueueNode *node = nullptr;
    if (queue->count > 0) {
        node = queue->head;
        if (node == queue->tail) {
            queue->head = nullptr;
            queue->tail = nullptr;
        } else {
            queue->head = node->next;
        }
        queue->count--;
        node->next = nullptr;
    }
    unlockQueue(queue);
    return node;
}

int _getListQueueCount(ListQueue *queue)
{
    if (queue == nullptr) {
        return -1;
    }
    lockQueue(queue);
    int count = queue->count;
    unlockQueue(queue);
    return count;
}

void _foreachListQueue(ListQueue *queue, void (*fn)(void *node))
{
    if (queue == nullptr || fn == nullptr) {
        return;
    }
    ListQueueNode *node = queue->head;
    for (int i = 0; i < queue->count && node != nullptr; i++) {
        ListQueueNode *next = node->next;
        fn(node);
        node = next;
    }
}

// No other thread may use the queue from here on, since its mutex and memory go too.
void _destroyListQueue(ListQueue *queue)
{
    if (queue == nullptr) {
        return;
    }
    void *node;
    while ((node = _popListQueue(queue)) != nullptr) {
        releaseNode(queue, node);
    }
    if (queue->locked) {
        pthread_mutex_destroy(&queue->mutex);
    }
    free(queue);
}
