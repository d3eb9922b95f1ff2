// A software graphics card with the operations the effect asks of Metal: a device, buffers, libraries
// compiled from source text, compute pipelines, command queues whose command buffers run in commit order on
// a worker thread of their own, compute and blit encoders, completion handlers and errors.
//
// The card runs kernels that were built into the module from the very source text it is handed: a device
// is made with the programs it can compile, and any other source text fails with an error description.
// Groups of a dispatch run in parallel on the platform's work pool; the threads of one group run one after
// another on one worker thread, so group memory is that worker's, and a kernel with a barrier runs each group
// twice (every thread up to the barrier, then every thread from the start past it).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvar::card {

constexpr int kMaxBindings = 31;  // buffer binding indices 0..30

enum class StorageMode { Shared, Managed, Private };

class Buffer {
public:
    // Takes the memory, allocated with the card's alignment.
    Buffer(std::byte* memory, size_t length, StorageMode mode) : memory_(memory), length_(length), mode_(mode) {}
    size_t length() const { return length_; }
    StorageMode storageMode() const { return mode_; }
    // The processor's view: null for private storage, which only the card reaches.
    void* contents() { return mode_ == StorageMode::Private ? nullptr : memory_.get(); }
    // The card's own view, for kernels and blits.
    std::byte* cardMemory() { return memory_.get(); }

private:
    struct AlignedDelete {
        void operator()(std::byte* p) const;
    };
    std::unique_ptr<std::byte[], AlignedDelete> memory_;
    size_t length_;
    StorageMode mode_;
};
using BufferRef = std::shared_ptr<Buffer>;

// One thread of a dispatch: its place in the grid, in its group, and its group's place; round 0 is the
// first run of a group that meets a barrier.
struct ThreadPlace {
    uint32_t grid[2];
    uint32_t inGroup[2];
    uint32_t group[2];
    int round;
};

// The memory bound at each index (null where nothing is bound).
struct KernelArguments {
    std::array<std::byte*, kMaxBindings> at{};
};

using KernelBody = void (*)(const KernelArguments&, const ThreadPlace&);

struct KernelDefinition {
    std::string name;
    KernelBody body = nullptr;
    std::vector<int> bindings;  // the indices the kernel declares; each must be bound when it runs
    bool barrier = false;       // the kernel meets a group barrier once
};

// What a device can compile: one source text and the kernels built from it.
struct Program {
    std::string source;
    std::vector<KernelDefinition> kernels;
};

struct Error {
    std::string description;
};

struct DeviceTraits {
    bool unifiedMemory = true;
    uint32_t threadExecutionWidth = 32;
    uint32_t maxThreadsPerGroup = 1024;
    size_t maxBufferLength = size_t{1} << 34;
};

class Function {
public:
    explicit Function(const KernelDefinition& definition) : definition_(definition) {}
    const KernelDefinition& definition() const { return definition_; }

private:
    const KernelDefinition& definition_;
};

class Library {
public:
    explicit Library(std::shared_ptr<const Program> program) : program_(std::move(program)) {}
    // Null when the source declares no kernel of that name.
    std::shared_ptr<Function> newFunction(std::string_view name) const;

private:
    std::shared_ptr<const Program> program_;
};

class ComputePipelineState {
public:
    ComputePipelineState(std::shared_ptr<Function> function, uint32_t width, uint32_t maxThreads)
        : function_(std::move(function)), width_(width), maxThreads_(maxThreads) {}
    const KernelDefinition& kernel() const { return function_->definition(); }
    uint32_t threadExecutionWidth() const { return width_; }
    uint32_t maxTotalThreadsPerThreadgroup() const { return maxThreads_; }

private:
    std::shared_ptr<Function> function_;
    uint32_t width_, maxThreads_;
};
using PipelineRef = std::shared_ptr<const ComputePipelineState>;

class CommandQueue;

class Device {
public:
    Device(std::vector<std::shared_ptr<const Program>> compilable, DeviceTraits traits = {});

    uint64_t registryID() const { return registryID_; }
    bool hasUnifiedMemory() const { return traits_.unifiedMemory; }
    const DeviceTraits& traits() const { return traits_; }

    // Null when the length is 0, beyond the device's largest buffer, or the memory cannot be had.
    BufferRef newBuffer(size_t length, StorageMode mode);
    BufferRef newBuffer(const void* bytes, size_t length, StorageMode mode);

    // Null with an error description when the source is not one the device can compile.
    std::shared_ptr<Library> newLibrary(std::string_view source, Error* error);
    PipelineRef newComputePipelineState(const std::shared_ptr<Function>& function, Error* error);
    std::shared_ptr<CommandQueue> newCommandQueue();

    // What the card has been asked, for tests and diagnostics.
    uint64_t librariesAsked() const { return librariesAsked_; }
    uint64_t dispatches(std::string_view kernel) const;
    void countDispatch(const std::string& kernel);

private:
    std::vector<std::shared_ptr<const Program>> compilable_;
    DeviceTraits traits_;
    uint64_t registryID_;
    std::atomic<uint64_t> librariesAsked_{0};
    mutable std::mutex countLock_;
    std::map<std::string, uint64_t, std::less<>> dispatches_;
};

enum class CommandBufferStatus { NotEnqueued, Committed, Completed, Error };

class CommandBuffer;

class ComputeCommandEncoder {
public:
    explicit ComputeCommandEncoder(CommandBuffer& owner) : owner_(owner) {}
    void setComputePipelineState(PipelineRef pipeline) { pipeline_ = std::move(pipeline); }
    void setBuffer(BufferRef buffer, size_t offset, int index);
    void dispatchThreadgroups(const std::array<uint32_t, 3>& groups, const std::array<uint32_t, 3>& threadsPerGroup);
    void endEncoding();

private:
    CommandBuffer& owner_;
    PipelineRef pipeline_;
    std::array<BufferRef, kMaxBindings> buffers_{};
    std::array<size_t, kMaxBindings> offsets_{};
};

class BlitCommandEncoder {
public:
    explicit BlitCommandEncoder(CommandBuffer& owner) : owner_(owner) {}
    void copyFromBuffer(BufferRef source, size_t sourceOffset, BufferRef destination, size_t destinationOffset,
                        size_t size);
    void endEncoding() {}

private:
    CommandBuffer& owner_;
};

class CommandBuffer : public std::enable_shared_from_this<CommandBuffer> {
public:
    // The queue outlives the buffers it ran: it finishes every committed buffer before it goes.
    explicit CommandBuffer(CommandQueue& queue) : queue_(queue) {}

    std::shared_ptr<ComputeCommandEncoder> computeCommandEncoder();
    std::shared_ptr<BlitCommandEncoder> blitCommandEncoder();
    // Runs on the queue's worker once the buffer has completed (or failed), before any waiter wakes.
    void addCompletedHandler(std::function<void(CommandBuffer&)> handler);
    void commit();
    void waitUntilCompleted();

    CommandBufferStatus status() const;
    const std::string& error() const { return error_; }  // empty unless the status is Error
    double gpuStartTime() const { return startTime_; }  // seconds on the card's clock
    double gpuEndTime() const { return endTime_; }

    // Encoders add their commands; the queue's worker runs them.
    void record(std::function<bool(std::string& error)> command) { commands_.push_back(std::move(command)); }
    Device& device() const;
    void run();

private:
    CommandQueue& queue_;
    std::vector<std::function<bool(std::string&)>> commands_;
    std::vector<std::function<void(CommandBuffer&)>> handlers_;
    mutable std::mutex lock_;
    std::condition_variable done_;
    CommandBufferStatus status_ = CommandBufferStatus::NotEnqueued;
    bool finished_ = false;  // handlers ran; waiters may go
    std::string error_;
    double startTime_ = 0, endTime_ = 0;
};

class CommandQueue {
public:
    explicit CommandQueue(Device& device);
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    std::shared_ptr<CommandBuffer> commandBuffer();
    Device& device() const { return device_; }
    void enqueue(std::shared_ptr<CommandBuffer> buffer);

private:
    void work();

    Device& device_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<CommandBuffer>> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tolvar::card
