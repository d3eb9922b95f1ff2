/*
 * Emulates a compute device on the processor: encoders record closures in a command buffer, commit
 * hands that buffer to its queue, and the queue's worker thread runs the closures in order.
 * Bindings and group shapes are checked when a closure runs, not when it is recorded, so a bad
 * dispatch or copy shows up as the buffer's error status. A dispatch needs a pipeline, which comes
 * from a function, which comes from a library. Destroying a queue first runs what was committed to
 * it.
 */
#include "platform/card/Card.h"

#include "platform/Dispatch.h"

#include <chrono>
#include <cstring>
#include <new>
#include <random>

namespace tolvar::card {

namespace {

constexpr std::align_val_t kBufferAlignment{64};

// Registry ids name a device for the life of the process, also across the copies of this code that one process
// holds (a host's and the effect module's own): each copy numbers its devices from a random start of its own.
uint64_t firstRegistryID() {
    // Clearing the low 20 bits leaves room for 1,048,576 consecutive ids from each start before
    // the count carries into the random part.
    std::random_device source;
    return (static_cast<uint64_t>(source()) << 32 | source()) & ~uint64_t{0xFFFFF};
}

std::atomic<uint64_t> nextRegistryID{firstRegistryID()};

double cardClock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs every group of a dispatch; a kernel with a barrier runs each group in two rounds.
void runGroups(const KernelDefinition& kernel, const KernelArguments& arguments, const std::array<uint32_t, 3>& groups,
               const std::array<uint32_t, 3>& threads) {
    // Groups are numbered row by row: with groups {4, 3}, index 6 is group (2, 1), and with 8
    // threads across, tx 3 there is grid column 2 x 8 + 3 = 19. A zero in either count runs
    // nothing.
    const size_t groupCount = static_cast<size_t>(groups[0]) * groups[1];
    platform::parallelFor(groupCount, [&](size_t index) {
        ThreadPlace place{};
        place.group[0] = static_cast<uint32_t>(index % groups[0]);
        place.group[1] = static_cast<uint32_t>(index / groups[0]);
        // Without a barrier only round 1 runs. With one, every thread of the group finishes round
        // 0 before any starts round 1, which gives the barrier its effect.
        for (int round = kernel.barrier ? 0 : 1; round <= 1; ++round) {
            place.round = round;
            for (uint32_t ty = 0; ty < threads[1]; ++ty)
                for (uint32_t tx = 0; tx < threads[0]; ++tx) {
                    place.inGroup[0] = tx;
                    place.inGroup[1] = ty;
                    place.grid[0] = place.group[0] * threads[0] + tx;
                    place.grid[1] = place.group[1] * threads[1] + ty;
                    kernel.body(arguments, place);
                }
        }
    });
}

}  // namespace

// Memory from the aligned operator new[] must go back through the delete[] with the same
// alignment, which the default deleter would not call.
void Buffer::AlignedDelete::operator()(std::byte* p) const { ::operator delete[](p, kBufferAlignment); }

std::shared_ptr<Function> Library::newFunction(std::string_view name) const {
    // The function keeps a reference into the program's kernel list, not a copy, so the program
    // must live as long as the functions and pipelines made from it.
    for (const KernelDefinition& kernel : program_->kernels)
        if (kernel.name == name) return std::make_shared<Function>(kernel);
    return nullptr;
}

Device::Device(std::vector<std::shared_ptr<const Program>> compilable, DeviceTraits traits)
    : compilable_(std::move(compilable)), traits_(traits), registryID_(nextRegistryID++) {}

BufferRef Device::newBuffer(size_t length, StorageMode mode) {
    if (length == 0 || length > traits_.maxBufferLength) return nullptr;
    auto* memory = static_cast<std::byte*>(::operator new[](length, kBufferAlignment, std::nothrow));
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, length);
    // Until the Buffer exists nothing owns the memory, so a failed allocation here has to free it
    // by hand.
    try {
        return std::make_shared<Buffer>(memory, length, mode);
    } catch (const std::bad_alloc&) {
        ::operator delete[](memory, kBufferAlignment);
        return nullptr;
    }
}

BufferRef Device::newBuffer(const void* bytes, size_t length, StorageMode mode) {
    BufferRef buffer = newBuffer(length, mode);
    if (buffer) std::memcpy(buffer->cardMemory(), bytes, length);
    return buffer;
}

std::shared_ptr<Library> Device::newLibrary(std::string_view source, Error* error) {
    ++librariesAsked_;
    for (const auto& program : compilable_)
        if (program->source == source) return std::make_shared<Library>(program);
    if (error) error->description = "program_source: this card runs only the kernels it was built with; the source differs";
    return nullptr;
}

PipelineRef Device::newComputePipelineState(const std::shared_ptr<Function>& function, Error* error) {
    if (!function) {
        if (error) error->description = "no function to make a compute pipeline from";
        return nullptr;
    }
    return std::make_shared<ComputePipelineState>(function, traits_.threadExecutionWidth, traits_.maxThreadsPerGroup);
}

std::shared_ptr<CommandQueue> Device::newCommandQueue() { return std::make_shared<CommandQueue>(*this); }

uint64_t Device::dispatches(std::string_view kernel) const {
    std::lock_guard guard(countLock_);
    const auto found = dispatches_.find(kernel);
    return found == dispatches_.end() ? 0 : found->second;
}

void Device::countDispatch(const std::string& kernel) {
    std::lock_guard guard(countLock_);
    ++dispatches_[kernel];
}

void ComputeCommandEncoder::setBuffer(BufferRef buffer, size_t offset, int index) {
    if (index < 0 || index >= kMaxBindings) return;
    buffers_[static_cast<size_t>(index)] = std::move(buffer);
    offsets_[static_cast<size_t>(index)] = offset;
}

void ComputeCommandEncoder::dispatchThreadgroups(const std::array<uint32_t, 3>& groups,
                                                 const std::array<uint32_t, 3>& threads) {
    // The closure copies the pipeline and bindings, so the encoder can be rebound or ended at once
    // while the buffers stay alive for the command. The device is held by reference and must
    // outlive it.
    owner_.record([pipeline = pipeline_, buffers = buffers_, offsets = offsets_, groups, threads,
                   &device = owner_.device()](std::string& error) {
        if (!pipeline) {
            error = "a dispatch without a compute pipeline";
            return false;
        }
        const KernelDefinition& kernel = pipeline->kernel();
        // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the
        // limit.
        if (groups[2] != 1 || threads[2] != 1 ||
            static_cast<uint64_t>(threads[0]) * threads[1] > pipeline->maxTotalThreadsPerThreadgroup()) {
            error = kernel.name + ": a group shape this card does not take";
            return false;
        }
        KernelArguments arguments;
        for (int index : kernel.bindings) {
            const auto i = static_cast<size_t>(index);
            // An offset equal to the length is refused too, as no byte is left to point at.
            if (!buffers[i] || offsets[i] >= buffers[i]->length()) {
                error = kernel.name + ": no buffer at index " + std::to_string(index);
                return false;
            }
            arguments.at[i] = buffers[i]->cardMemory() + offsets[i];
        }
        device.countDispatch(kernel.name);
        runGroups(kernel, arguments, groups, threads);
        return true;
    });
}

void ComputeCommandEncoder::endEncoding() {
    pipeline_.reset();
    buffers_ = {};
}

void BlitCommandEncoder::copyFromBuffer(BufferRef source, size_t sourceOffset, BufferRef destination,
                                        size_t destinationOffset, size_t size) {
    owner_.record([=](std::string& error) {
        // Subtracting after the offset check avoids an overflow in offset + size: with length 100
        // and offset 60, a size of 40 passes and 41 fails.
        if (!source || !destination || sourceOffset > source->length() || size > source->length() - sourceOffset ||
            destinationOffset > destination->length() || size > destination->length() - destinationOffset) {
            error = "a copy outside its buffers";
            return false;
        }
        // The two ranges may overlap within one buffer, which memcpy does not allow.
        std::memmove(destination->cardMemory() + destinationOffset, source->cardMemory() + sourceOffset, size);
        return true;
    });
}

std::shared_ptr<ComputeCommandEncoder> CommandBuffer::computeCommandEncoder() {
    return std::make_shared<ComputeCommandEncoder>(*this);
}

std::shared_ptr<BlitCommandEncoder> CommandBuffer::blitCommandEncoder() {
    return std::make_shared<BlitCommandEncoder>(*this);
}

void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer&)> handler) {
    handlers_.push_back(std::move(handler));
}

void CommandBuffer::commit() {
    {
        std::lock_guard guard(lock_);
        // Only the first commit counts. The status changes before the buffer is enqueued, so
        // Committed cannot overwrite the worker's final status.
        if (status_ != CommandBufferStatus::NotEnqueued) return;
        status_ = CommandBufferStatus::Committed;
    }
    queue_.enqueue(shared_from_this());
}

void CommandBuffer::waitUntilCompleted() {
    std::unique_lock guard(lock_);
    // Waits for finished_ rather than the status, which is set before the handlers run; a handler
    // waiting here on its own buffer would never return. A buffer not yet committed returns at
    // once.
    done_.wait(guard, [this] { return finished_ || status_ == CommandBufferStatus::NotEnqueued; });
}

CommandBufferStatus CommandBuffer::status() const {
    std::lock_guard guard(lock_);
    return status_;
}

Device& CommandBuffer::device() const { return queue_.device(); }

void CommandBuffer::run() {
    std::string failure;
    startTime_ = cardClock();
    bool ok = true;
    for (auto& command : commands_)
        if (!(ok = command(failure))) break;
    endTime_ = cardClock();
    commands_.clear();  // the buffers they held go back
    {
        std::lock_guard guard(lock_);
        status_ = ok ? CommandBufferStatus::Completed : CommandBufferStatus::Error;
        error_ = failure;
    }
    // Called without the lock, so a handler can ask status(), which takes it. Clearing the list
    // then releases whatever the handlers captured, even this buffer.
    for (auto& handler : handlers_) handler(*this);
    handlers_.clear();
    {
        std::lock_guard guard(lock_);
        finished_ = true;
    }
    done_.notify_all();
}

// worker_ is declared last, so the lock, condition and deque it uses exist before its thread
// starts.
CommandQueue::CommandQueue(Device& device) : device_(device), worker_([this] { work(); }) {}

CommandQueue::~CommandQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer() { return std::make_shared<CommandBuffer>(*this); }

void CommandQueue::enqueue(std::shared_ptr<CommandBuffer> buffer) {
    {
        std::lock_guard guard(lock_);
        pending_.push_back(std::move(buffer));
    }
    wake_.notify_all();
}

void CommandQueue::work() {
    for (;;) {
        std::shared_ptr<CommandBuffer> next;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) return;  // stopping, and every committed buffer has run
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        // Runs outside the lock, so other threads can commit meanwhile; next keeps the buffer
        // alive even if the caller has dropped it.
        next->run();
    }
}

}  // namespace tolvar::card
