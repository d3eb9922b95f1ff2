#include "processor/BufferPool.h"

#include <gtest/gtest.h>

using namespace tolvar;

TEST(BufferPool, TheNextFrameGetsTheBlockOfTheLastWhenItFits) {
    void* first = takeBuffer(100'000);
    ASSERT_NE(first, nullptr);
    giveBackBuffer(first);
    void* again = takeBuffer(90'000);
    EXPECT_EQ(again, first) << "a kept block close in size is lent again";
    void* small = takeBuffer(10'000);
    EXPECT_NE(small, first);
    giveBackBuffer(small);
    giveBackBuffer(again);
}

TEST(BufferPool, KeepsNoMoreThanItsBound) {
    // Two blocks of more than half the bound each (address space only, never touched): the first is freed
    // when the second comes back, so the second is the one lent again.
    const size_t large = kPooledBytes / 2 + 4096;
    void* first = takeBuffer(large);
    void* second = takeBuffer(large);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    giveBackBuffer(first);
    giveBackBuffer(second);
    EXPECT_EQ(takeBuffer(large), second);
    giveBackBuffer(second);
    releasePooledBuffers();
}
