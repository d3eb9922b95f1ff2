/*
 * Checks when and where posted work runs: in a parallel loop, on a serial queue, on the main queue
 * and from a repeating timer. Results are read only after the call that guarantees them, such as
 * flush or drain.
 */
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace tolvar::platform;

TEST(Dispatch, ParallelForRunsEveryIterationOnceBeforeReturning) {
    // With a count of 0 the body must not run at all, as hits has no element to touch.
    for (size_t count : {size_t{0}, size_t{1}, size_t{1000}}) {
        std::vector<std::atomic<int>> hits(count);
        parallelFor(count, [&](size_t i) { hits[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(hits[i].load(), 1) << i;
    }
}

TEST(Dispatch, SerialQueueRunsTasksInOrder) {
    std::vector<int> order;
    {
        SerialQueue queue;
        for (int i = 0; i < 100; ++i) queue.post([&order, i] { order.push_back(i); });
        queue.flush();
        EXPECT_EQ(order.size(), 100u);
        // Posted after the flush, so only the queue's destructor can make sure it runs; order is
        // declared outside the block to outlive it.
        queue.post([&order] { order.push_back(100); });
    }  // destruction runs what was posted
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(Dispatch, MainQueueRunsOnTheDrainingThread) {
    const auto self = std::this_thread::get_id();
    std::thread::id ranOn;
    MainQueue::instance().post([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(MainQueue::instance().drain(), 1u);
    EXPECT_EQ(ranOn, self);
    EXPECT_EQ(MainQueue::instance().drain(), 0u);
}

TEST(Dispatch, TimerTicksOnItsQueueUntilCancelled) {
    SerialQueue queue;
    std::atomic<int> ticks{0};
    RepeatingTimer timer(queue, std::chrono::milliseconds(5), [&] { ++ticks; });
    while (ticks.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timer.cancel();
    // A tick posted before the cancel may still be waiting; flushing first makes the count final
    // before it is read.
    queue.flush();
    const int stopped = ticks.load();
    // Six periods of 5 ms, enough for a timer still alive to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    queue.flush();
    EXPECT_EQ(ticks.load(), stopped);
}
