#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "support/SpscQueue.h"

namespace {

// Full and empty are told apart across many laps of the slots, and what
// goes in comes out in order.
TEST(SpscQueue, HoldsItsCapacityInOrderLapAfterLap)
{
    SpscQueue<int> queue(3);
    int next = 0;
    int expected = 0;
    for (int lap = 0; lap < 5; ++lap) {
        while (queue.push(next))
            ++next;
        EXPECT_EQ(next - expected, 3) << "lap " << lap;
        int item = -1;
        ASSERT_TRUE(queue.pop(item));
        EXPECT_EQ(item, expected++);
        ASSERT_TRUE(queue.pop(item));
        EXPECT_EQ(item, expected++);
    }
    int item = -1;
    while (queue.pop(item))
        EXPECT_EQ(item, expected++);
    EXPECT_EQ(expected, next);
    EXPECT_FALSE(queue.pop(item));
    EXPECT_EQ(item, next - 1) << "an empty queue leaves the item alone";
}

// One thread pushes a count up while the other pops: every number arrives
// once, in order, however the two threads interleave.
TEST(SpscQueue, PassesEveryItemBetweenTwoThreads)
{
    constexpr uint64_t count = 200000;
    SpscQueue<uint64_t> queue(64);
    std::thread producer([&queue] {
        for (uint64_t n = 0; n < count;)
            if (queue.push(n))
                ++n;
    });
    uint64_t expected = 0;
    uint64_t item = 0;
    while (expected < count) {
        if (!queue.pop(item))
            continue;
        if (item != expected)
            break;
        ++expected;
    }
    producer.join();
    EXPECT_EQ(expected, count) << "got " << item;
}

}  // namespace
