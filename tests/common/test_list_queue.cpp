// Bounded queue: drop-oldest, ownership and refusal cases, and concurrent use of a locked queue.
#include "common/ListQueue.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {
struct Node {
    ListQueueNode link;
    int value;
};

Node *makeNode(int value)
{
    Node *n = static_cast<Node *>(malloc(sizeof(Node)));
    n->value = value;
    return n;
}
} // namespace

TEST(ListQueue, RefusesFewerThanTwoEntries)
{
    EXPECT_EQ(_initListQueue(1, 1), nullptr);
    EXPECT_EQ(_initListQueue(0, 0), nullptr);
    EXPECT_EQ(_initListQueue(-5, 1), nullptr);
    ListQueue *q = _initListQueue(2, 0);
    ASSERT_NE(q, nullptr);
    _destroyListQueue(q);
}

TEST(ListQueue, SeventeenthPushDropsTheOldest)
{
    ListQueue *q = _initListQueue(16, 1);
    ASSERT_NE(q, nullptr);
    for (int i = 1; i <= 17; i++) {
        ASSERT_EQ(_pushListQueue(q, makeNode(i)), 0);
    }
    EXPECT_EQ(_getListQueueCount(q), 16);
    for (int expected = 2; expected <= 17; expected++) {
        Node *n = static_cast<Node *>(_popListQueue(q));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->value, expected);
        free(n);
    }
    EXPECT_EQ(_popListQueue(q), nullptr);
    EXPECT_EQ(_getListQueueCount(q), 0);
    // Still usable after running empty.
    ASSERT_EQ(_pushListQueue(q, makeNode(99)), 0);
    Node *n = static_cast<Node *>(_popListQueue(q));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->value, 99);
    free(n);
    _destroyListQueue(q);
}

TEST(ListQueue, NullArgumentsChangeNothing)
{
    ListQueue *q = _initListQueue(4, 0);
    EXPECT_EQ(_pushListQueue(q, nullptr), -1);
    Node *orphan = makeNode(1);
    EXPECT_EQ(_pushListQueue(nullptr, orphan), -1);
    free(orphan);
    EXPECT_EQ(_getListQueueCount(q), 0);
    EXPECT_EQ(_getListQueueCount(nullptr), -1);
    EXPECT_EQ(_popListQueue(nullptr), nullptr);
    _destroyListQueue(nullptr);
    _destroyListQueue(q);
}

TEST(ListQueue, DestroyFreesQueuedNodes)
{
    // ASan's leak check fails this test if the queue does not free what it holds.
    ListQueue *q = _initListQueue(16, 1);
    for (int i = 0; i < 10; i++) {
        _pushListQueue(q, makeNode(i));
    }
    _destroyListQueue(q);
}

TEST(ListQueue, ConcurrentProducersKeepTheirOrder)
{
    // Nodes may be dropped by the bound, but never reordered, duplicated or lost from the count.
    ListQueue *q = _initListQueue(16, 1);
    constexpr int kPerProducer = 20000;
    std::atomic<int> running{2};
    std::thread producers[2];
    for (int p = 0; p < 2; p++) {
        producers[p] = std::thread([q, p, &running] {
            for (int i = 0; i < kPerProducer; i++) {
                _pushListQueue(q, makeNode(p * 1000000 + i));
            }
            running--;
        });
    }
    int last[2] = {-1, -1};
    bool ordered = true;
    auto drain = [&] {
        while (Node *n = static_cast<Node *>(_popListQueue(q))) {
            int p = n->value / 1000000;
            int i = n->value % 1000000;
            ordered = ordered && i > last[p];
            last[p] = i;
            free(n);
        }
    };
    while (running > 0) {
        drain();
    }
    for (auto &t : producers) {
        t.join();
    }
    drain();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(_getListQueueCount(q), 0);
    _destroyListQueue(q);
}

TEST(ListQueue, ForeachVisitsHeadToTailWithoutTakingNodes)
{
    static std::vector<int> seen;
    seen.clear();
    ListQueue *q = _initListQueue(4, 1);
    for (int i = 1; i <= 5; i++) { // the fifth push drops node 1
        _pushListQueue(q, makeNode(i));
    }
    _foreachListQueue(q, [](void *node) { seen.push_back(static_cast<Node *>(node)->value); });
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(_getListQueueCount(q), 4);
    _foreachListQueue(q, nullptr);
    _foreachListQueue(nullptr, [](void *) { seen.push_back(-1); });
    EXPECT_EQ(seen.size(), 4u);
    _destroyListQueue(q);
}

// A full queue with a keep rule drops its oldest node that the rule lets go, head, middle or tail
// alike; a queue of nothing but kept nodes drops its oldest.
TEST(ListQueue, KeepRuleChoosesWhatAFullQueueDrops)
{
    static std::vector<int> seen;
    auto keepOdd = [](const void *node, void *) -> int { return static_cast<const Node *>(node)->value % 2; };
    struct Case {
        const char *label;
        std::vector<int> queued; // pushed into a queue of 4, in order, before the push of 100
        std::vector<int> after;
    };
    const Case cases[] = {
        {"drops the head", {2, 3, 5, 7}, {3, 5, 7, 100}},
        {"drops past kept nodes", {1, 3, 4, 5}, {1, 3, 5, 100}},
        {"drops the tail", {1, 3, 5, 6}, {1, 3, 5, 100}},
        {"all kept: the oldest goes", {1, 3, 5, 7}, {3, 5, 7, 100}},
    };
    for (const Case &c : cases) {
        ListQueue *q = _initListQueue(4, 1);
        for (int v : c.queued) {
            ASSERT_EQ(_pushListQueueKeeping(q, makeNode(v), keepOdd, nullptr), 0);
        }
        ASSERT_EQ(_pushListQueueKeeping(q, makeNode(100), keepOdd, nullptr), 0);
        seen.clear();
        _foreachListQueue(q, [](void *node) { seen.push_back(static_cast<Node *>(node)->value); });
        EXPECT_EQ(seen, c.after) << c.label;
        // The tail stays right for the next push.
        ASSERT_EQ(_pushListQueueKeeping(q, makeNode(200), keepOdd, nullptr), 0);
        seen.clear();
        _foreachListQueue(q, [](void *node) { seen.push_back(static_cast<Node *>(node)->value); });
        EXPECT_EQ(seen.back(), 200) << c.label;
        EXPECT_EQ(_getListQueueCount(q), 4) << c.label;
        _destroyListQueue(q);
    }
}

namespace {
// A node that carries a heap block of its own, as the display's nodes do.
struct CarryNode {
    ListQueueNode link;
    int value;
    char *data;
};

std::vector<int> gReleased;

void releaseCarryNode(void *node)
{
    CarryNode *n = static_cast<CarryNode *>(node);
    gReleased.push_back(n->value);
    free(n->data);
    free(n);
}
} // namespace

// Under ASan a block left behind by a drop or a destroy fails the run as a leak.
TEST(ListQueue, ReleaseFunctionFreesWhatDroppedAndDestroyedNodesCarry)
{
    gReleased.clear();
    ListQueue *q = _initListQueue(2, 1);
    ASSERT_NE(q, nullptr);
    _setListQueueRelease(q, releaseCarryNode);
    for (int i = 1; i <= 4; i++) {
        CarryNode *n = static_cast<CarryNode *>(malloc(sizeof(CarryNode)));
        n->value = i;
        n->data = static_cast<char *>(malloc(64));
        ASSERT_EQ(_pushListQueue(q, n), 0);
    }
    EXPECT_EQ(gReleased, (std::vector<int>{1, 2})) << "the two oldest were dropped through the release function";
    CarryNode *popped = static_cast<CarryNode *>(_popListQueue(q));
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->value, 3) << "a popped node belongs to the consumer, not to the release function";
    releaseCarryNode(popped);
    _destroyListQueue(q);
    EXPECT_EQ(gReleased, (std::vector<int>{1, 2, 3, 4}));
}
