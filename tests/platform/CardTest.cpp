/*
 * Drives a compute device with two small C++ kernels, from source text to a library, a named
 * function and a pipeline, then through an encoder to a committed command buffer. Encoders take
 * the pipeline and the buffers before the dispatch. Work runs after commit, so outputs, status and
 * handler effects are read only once waitUntilCompleted has returned. Each test builds its own
 * Device, so the counters start afresh.
 */
#include "platform/card/Card.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

using namespace tolvar::card;

namespace {

// out[x] = 2 x in[x] for the threads inside the buffer's count (binding 2).
void doubleIt(const KernelArguments& a, const ThreadPlace& place) {
    const auto* in = reinterpret_cast<const float*>(a.at[0]);
    auto* out = reinterpret_cast<float*>(a.at[1]);
    const auto count = *reinterpret_cast<const uint32_t*>(a.at[2]);
    // Whole groups can cover more threads than there are values: 2 groups of 4 make 8 threads for
    // 5 values, and threads 5 to 7 must write nothing.
    if (place.grid[0] < count) out[place.grid[0]] = 2 * in[place.grid[0]];
}

// Each group reverses its 4 values through group memory: round 0 loads, round 1 reads a neighbour's load.
void reverseInGroup(const KernelArguments& a, const ThreadPlace& place) {
    // Static so that what round 0 stored is still there in round 1. This relies on one host thread
    // running the whole group, with round 0 done for all four places before round 1 starts.
    static thread_local float shared[4];
    const auto* in = reinterpret_cast<const float*>(a.at[0]);
    auto* out = reinterpret_cast<float*>(a.at[1]);
    shared[place.inGroup[0]] = in[place.grid[0]];
    if (place.round == 0) return;  // the barrier
    // With the values 0 to 7, thread 5 is place 1 of the second group; it reads shared[2], which
    // thread 6 loaded, so out[5] = 6.
    out[place.grid[0]] = shared[3 - place.inGroup[0]];
}

// Each entry gives a function's name, its body and the binding indices it needs. Only "reverse"
// has the last flag set, and it is the one that works in two rounds.
std::shared_ptr<const Program> testProgram() {
    return std::make_shared<Program>(Program{
        "kernel void twice(...)", {{"twice", doubleIt, {0, 1, 2}, false}, {"reverse", reverseInGroup, {0, 1}, true}}});
}

// The device must hold testProgram, whose source text is repeated here exactly: with any other
// program newLibrary gives null and there is no library to take the function from.
std::shared_ptr<ComputePipelineState const> pipeline(Device& device, const char* name) {
    Error error;
    auto library = device.newLibrary("kernel void twice(...)", &error);
    return device.newComputePipelineState(library->newFunction(name), &error);
}

TEST(Card, CompilesOnlyTheSourceItWasBuiltWith) {
    Device device({testProgram()});
    Error error;
    // One trailing space already makes this a different source.
    EXPECT_EQ(device.newLibrary("kernel void twice(...) ", &error), nullptr);
    EXPECT_FALSE(error.description.empty());
    const auto library = device.newLibrary("kernel void twice(...)", &error);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->newFunction("twice"), nullptr);
    EXPECT_EQ(library->newFunction("thrice"), nullptr);
    EXPECT_EQ(device.newComputePipelineState(nullptr, &error), nullptr);
    // The refused request counts as well as the successful one.
    EXPECT_EQ(device.librariesAsked(), 2u);
}

TEST(Card, BuffersKeepTheirStorageModes) {
    // With a limit of 100 bytes, 101 is the smallest length refused for being too long.
    Device device({testProgram()}, {.maxBufferLength = 100});
    EXPECT_EQ(device.newBuffer(16, StorageMode::Private)->contents(), nullptr);
    EXPECT_NE(device.newBuffer(16, StorageMode::Managed)->contents(), nullptr);
    EXPECT_EQ(device.newBuffer(0, StorageMode::Shared), nullptr);
    EXPECT_EQ(device.newBuffer(101, StorageMode::Shared), nullptr);
}

// Step 0 doubles in into middle and step 1 doubles middle into out, so 1 becomes 2 and then 4. The
// expected output appears only if the first buffer has finished before the second reads.
TEST(Card, CommandBuffersRunInCommitOrderAndHandlersRunBeforeWaitersWake) {
    Device device({testProgram()});
    const auto queue = device.newCommandQueue();
    const float values[5] = {1, 2, 3, 4, 5};
    const uint32_t count = 5;
    auto in = device.newBuffer(values, sizeof values, StorageMode::Shared);
    auto middle = device.newBuffer(sizeof values, StorageMode::Private);
    auto out = device.newBuffer(sizeof values, StorageMode::Shared);
    auto size = device.newBuffer(&count, sizeof count, StorageMode::Shared);
    std::mutex lock;
    std::vector<int> order;

    std::vector<std::shared_ptr<CommandBuffer>> buffers;
    for (int step = 0; step < 2; ++step) {
        auto commands = queue->commandBuffer();
        auto encoder = commands->computeCommandEncoder();
        encoder->setComputePipelineState(pipeline(device, "twice"));
        encoder->setBuffer(step == 0 ? in : middle, 0, 0);
        encoder->setBuffer(step == 0 ? middle : out, 0, 1);
        encoder->setBuffer(size, 0, 2);
        encoder->dispatchThreadgroups({2, 1, 1}, {4, 1, 1});
        encoder->endEncoding();
        // step is captured by value because the loop variable is gone when the handler runs. order
        // and lock are captured by reference and outlive the handlers, since the test waits first.
        // The lock is there because handlers may run on another thread.
        commands->addCompletedHandler([&, step](CommandBuffer&) {
            std::lock_guard guard(lock);
            order.push_back(step);
        });
        buffers.push_back(commands);
    }
    for (auto& commands : buffers) commands->commit();
    // Waiting for the second buffer alone is enough: commit order puts the first one's handler
    // before it, and its own handler runs before this call returns.
    buffers[1]->waitUntilCompleted();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(buffers[1]->status(), CommandBufferStatus::Completed);
    EXPECT_LE(buffers[1]->gpuStartTime(), buffers[1]->gpuEndTime());
    const float expected[5] = {4, 8, 12, 16, 20};
    EXPECT_EQ(std::memcmp(out->contents(), expected, sizeof expected), 0);
    EXPECT_EQ(device.dispatches("twice"), 2u);
}

TEST(Card, GroupsShareMemoryAcrossTheBarrier) {
    Device device({testProgram()});
    const auto queue = device.newCommandQueue();
    const float values[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    auto in = device.newBuffer(values, sizeof values, StorageMode::Shared);
    auto out = device.newBuffer(sizeof values, StorageMode::Shared);
    auto commands = queue->commandBuffer();
    auto encoder = commands->computeCommandEncoder();
    encoder->setComputePipelineState(pipeline(device, "reverse"));
    encoder->setBuffer(in, 0, 0);
    encoder->setBuffer(out, 0, 1);
    encoder->dispatchThreadgroups({2, 1, 1}, {4, 1, 1});
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    const float expected[8] = {3, 2, 1, 0, 7, 6, 5, 4};
    EXPECT_EQ(std::memcmp(out->contents(), expected, sizeof expected), 0);
}

TEST(Card, AMissingBindingOrACopyOutOfBoundsFailsTheCommandBuffer) {
    Device device({testProgram()});
    const auto queue = device.newCommandQueue();
    auto small = device.newBuffer(8, StorageMode::Shared);
    {
        auto commands = queue->commandBuffer();
        auto encoder = commands->computeCommandEncoder();
        encoder->setComputePipelineState(pipeline(device, "twice"));
        // "twice" needs bindings 0, 1 and 2. Only 0 is set, and the error names the first one
        // missing.
        encoder->setBuffer(small, 0, 0);
        encoder->dispatchThreadgroups({1, 1, 1}, {1, 1, 1});
        commands->commit();
        commands->waitUntilCompleted();
        EXPECT_EQ(commands->status(), CommandBufferStatus::Error);
        EXPECT_NE(commands->error().find("no buffer at index 1"), std::string::npos) << commands->error();
    }
    auto commands = queue->commandBuffer();
    // Copying 8 bytes from offset 4 would end at byte 12 of an 8-byte buffer.
    commands->blitCommandEncoder()->copyFromBuffer(small, 4, small, 0, 8);
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(commands->status(), CommandBufferStatus::Error);
}

}  // namespace
