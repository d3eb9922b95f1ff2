/*
 * Grades a frame on a graphics device, or draws a comparison with a reference picture into one.
 * Both jobs take their pipelines from kernelsForDevice(), check the frame buffers, gather every
 * other buffer they need, then encode one command buffer, commit it and wait only if asked. The
 * public functions wrap the working ones and turn running out of memory into false. Failures found
 * before the commit leave the frame to the caller; after it, an error on the card is reported only
 * to a caller that waits. The kernels per device and the buffer caches are shared by all calls.
 */
#include "gpu/CardDispatcher.h"

#include "compare/CompareLayout.h"
#include "gpu/CardKernels.h"
#include "gpu/KernelSource.h"
#include "lut/Lut.h"
#include "processor/FramePlan.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

namespace tolvar {

namespace {

// Stands in for the mask and the middle picture when no mask pass runs: dispatchOver() refuses
// null buffers, so every slot needs something.
constexpr size_t kPlaceholderBytes = 64;
constexpr size_t kSoftBytesPerPixel = 16;

// Only the variable's presence counts; one set to an empty text is on as well.
bool isSet(const char* variable) { return std::getenv(variable) != nullptr; }

// The system log; on this platform, standard error.
void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Adds the line's end itself, so formats are written without one.
void systemLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

// Null on failure, with the reason in error. A missing function is described here, because
// newFunction() is given no error to fill in.
card::PipelineRef pipelineFor(card::Device& device, const card::Library& library, const char* name,
                              card::Error& error) {
    std::shared_ptr<card::Function> function = library.newFunction(name);
    if (!function) {
        error.description = std::string("no kernel named ") + name;
        return nullptr;
    }
    return device.newComputePipelineState(function, &error);
}

// All or nothing for the four grading kernels: a frame may need any of them, so with one missing
// the device counts as unable to grade.
std::shared_ptr<const GpuKernels> buildKernels(card::Device& device) {
    card::Error error;
    const std::shared_ptr<card::Library> library = device.newLibrary(kernelSource(), &error);
    if (!library) {
        if (isSet("TOLVAR_GPU_TEST")) systemLog("Tolvar Color: Metal would not take the kernels: %s", error.description.c_str());
        return nullptr;
    }
    auto kernels = std::make_shared<GpuKernels>();
    kernels->main = pipelineFor(device, *library, "tcMain", error);
    kernels->blur = pipelineFor(device, *library, "tcBlur", error);
    kernels->edge = pipelineFor(device, *library, "tcEdge", error);
    kernels->soft = pipelineFor(device, *library, "tcSoftAcross", error);
    if (!kernels->main || !kernels->blur || !kernels->edge || !kernels->soft) {
        if (isSet("TOLVAR_GPU_TEST")) systemLog("Tolvar Color: Metal would not take the kernels: %s", error.description.c_str());
        return nullptr;
    }
    // Comparison is optional. Its failure has an error of its own and leaves the member null,
    // which compareFrameOnCard() checks, while grading goes on working.
    card::Error compareError;
    kernels->compare = pipelineFor(device, *library, "tcCompare", compareError);
    if (!kernels->compare && isSet("TOLVAR_GPU_TEST"))
        systemLog("Tolvar Color: Metal would not take tcCompare: %s", compareError.description.c_str());
    return kernels;
}

// Gives a pool buffer back unless a completion handler has taken over that duty.
class PoolLoan {
public:
    // Covers the returns between taking the buffer and committing the frame, so that a refused
    // frame does not leave its buffer marked as in use for good.
    ~PoolLoan() {
        if (buffer_) softBufferPool().giveBack(buffer_);
    }
    void hold(card::BufferRef buffer) { buffer_ = std::move(buffer); }
    // The move has to leave the member null; otherwise the destructor would give the buffer back
    // while the card may still be using it, and the handler would do so a second time.
    card::BufferRef handOver() { return std::move(buffer_); }

private:
    card::BufferRef buffer_;
};

size_t pixelBytes(bool isHalf) { return isHalf ? 8 : 16; }

// Whether a frame buffer holds rows of pitch pixels for every row the kernels touch.
bool holdsFrame(const card::Buffer& buffer, int pitch, int width, int height, bool isHalf) {
    // The pitch is in pixels, not bytes, and the last row is counted at full pitch too. The
    // factors are widened before they are multiplied: a pitch of 2048, 1080 rows and 16 bytes make
    // 35,389,440 bytes.
    if (pitch < width || width < 1 || height < 1) return false;
    const size_t needed = static_cast<size_t>(pitch) * static_cast<size_t>(height) * pixelBytes(isHalf);
    return buffer.length() >= needed;
}

// Keeps references only, so it must not outlive the device or the encoder.
class FrameEncoder {
public:
    FrameEncoder(card::Device& device, card::ComputeCommandEncoder& encoder) : device_(device), encoder_(encoder) {}

    // Makes a new buffer for each call, so passes in one encoder do not overwrite each other's
    // parameters. A null result needs no check by the caller if it goes to dispatchOver().
    template <class Block>
    card::BufferRef block(const Block& value) {
        return device_.newBuffer(&value, sizeof value, card::StorageMode::Shared);
    }

    // False when a buffer is null, and then nothing is dispatched. The pipeline is not checked, so
    // callers must know it exists.
    bool dispatchOver(const card::PipelineRef& pipeline, int width, int height,
                      std::initializer_list<std::pair<int, card::BufferRef>> bindings) {
        for (const auto& [index, buffer] : bindings) {
            if (!buffer) return false;
            encoder_.setBuffer(buffer, 0, index);
        }
        encoder_.setComputePipelineState(pipeline);
        const DispatchSize size = dispatchSize(*pipeline, width, height);
        encoder_.dispatchThreadgroups(size.groups, size.threads);
        return true;
    }

    // Two box blurs of radius R in each direction, across then down, as the processor blurs the mask.
    bool blur(const GpuKernels& kernels, const card::BufferRef& mask, const card::BufferRef& temporary, int w, int h,
              int radius) {
        // The two blocks differ only in the direction, 0 for across and 1 for down, and serve both
        // rounds.
        const card::BufferRef across = block(BP{w, h, radius, 0, 0.0f, 1.0f, 0, 0});
        const card::BufferRef down = block(BP{w, h, radius, 1, 0.0f, 1.0f, 0, 0});
        // Each round goes from mask to temporary and back, so the result is in mask again and the
        // caller's later passes need not know how many rounds there were.
        for (int application = 0; application < 2; ++application)
            if (!dispatchOver(kernels.blur, w, h, {{BLUR_SOURCE, mask}, {BLUR_DEST, temporary}, {MASK_BP, across}}) ||
                !dispatchOver(kernels.blur, w, h, {{BLUR_SOURCE, temporary}, {BLUR_DEST, mask}, {MASK_BP, down}}))
                return false;
        return true;
    }

private:
    card::Device& device_;
    card::ComputeCommandEncoder& encoder_;
};

// Every return of false but the last comes before the commit, so until then the destination is
// untouched and the caller can render the frame another way.
bool renderFrameOnCard(card::Device& device, card::CommandQueue* queue, const ProcessorSettings& s,
                       const card::BufferRef& source, const card::BufferRef& destination, const CardFrameShape& shape,
                       bool wait) {
    const std::shared_ptr<const GpuKernels> kernels = kernelsForDevice(device);
    // The null checks come first because holdsFrame() below is given the buffers themselves.
    if (!kernels || queue == nullptr || !source || !destination || shape.w < 1 || shape.h < 1) return false;
    // The kernels read and write every row they are given: frames shorter than their shape are refused.
    if (shape.sw < 1 || shape.sh < 1 || !holdsFrame(*source, shape.srcPitch, shape.sw, shape.sh, shape.isHalf) ||
        !holdsFrame(*source, shape.srcPitch, shape.w, shape.h, shape.isHalf) ||
        !holdsFrame(*destination, shape.dstPitch, shape.w, shape.h, shape.isHalf))
        return false;

    const FramePlan plan = planFrame(s, true);
    const PackedFrame packed = packFrame(s, shape);
    // Refused here, before a radius outside the range reaches the kernels.
    if (packed.gp.softR < 0 || packed.gp.softR > SOFT_MAX) return false;
    const card::BufferRef tables =
        device.newBuffer(packed.tables.data(), packed.tables.size() * sizeof(float), card::StorageMode::Shared);
    const size_t pixels = static_cast<size_t>(shape.w) * static_cast<size_t>(shape.h);
    card::BufferRef mask, temporary, mid;
    if (plan.maskPass) {
        // One float per pixel for the mask and its blur partner, four for the middle picture: at
        // 1920 x 1080, 8,294,400 and 33,177,600 bytes. They are private to the card, as the
        // processor never reads them. The mask's own null check follows below, shared with the
        // placeholder.
        mask = device.newBuffer(pixels * sizeof(float), card::StorageMode::Private);
        temporary = device.newBuffer(pixels * sizeof(float), card::StorageMode::Private);
        mid = device.newBuffer(pixels * 4 * sizeof(float), card::StorageMode::Private);
        if (!temporary || !mid) return false;
    } else {
        mask = mid = device.newBuffer(kPlaceholderBytes, card::StorageMode::Private);
    }
    if (!tables || !mask) return false;

    // Declared before any further return, so that its destructor covers them all.
    PoolLoan loan;
    // Without sharpening the slot is filled with the mask buffer, just to be bound.
    card::BufferRef soft = mask;
    if (plan.sharpen) {
        // Sized by the source, not the output, since the blur runs over the whole source. A 1920 x
        // 1080 source takes 33,177,600 bytes.
        const size_t softBytes = static_cast<size_t>(shape.sw) * static_cast<size_t>(shape.sh) * kSoftBytesPerPixel;
        soft = softBufferPool().take(device, softBytes);
        if (!soft) return false;
        loan.hold(soft);
    }
    // Without a LUT the tables fill the slot. A LUT that is set but cannot be put on the card
    // refuses the frame, rather than rendering it without the LUT.
    const card::BufferRef inputLut = packed.inputLut ? lutOnCard(device, *packed.inputLut) : tables;
    const card::BufferRef look = packed.look ? lutOnCard(device, *packed.look) : tables;
    if (!inputLut || !look) return false;

    const std::shared_ptr<card::CommandBuffer> commands = queue->commandBuffer();
    const std::shared_ptr<card::ComputeCommandEncoder> encoder = commands ? commands->computeCommandEncoder() : nullptr;
    if (!encoder) return false;
    FrameEncoder frame(device, *encoder);

    // Passes differ only in their mode, so each takes a copy of the packed block and changes that
    // one field.
    const auto passBlock = [&](PassMode mode) {
        GP gp = packed.gp;
        gp.mode = mode;
        return frame.block(gp);
    };
    // Source and destination are each bound to two slots, the same buffer in both, so the list
    // stays the same whatever the pixel format.
    const auto mainPass = [&](PassMode mode) {
        return frame.dispatchOver(kernels->main, shape.w, shape.h,
                                  {{MAIN_SOURCE_F, source},
                                   {MAIN_SOURCE_H, source},
                                   {MAIN_DEST_F, destination},
                                   {MAIN_DEST_H, destination},
                                   {MAIN_GP, passBlock(mode)},
                                   {MAIN_TABLES, tables},
                                   {MAIN_MASK, mask},
                                   {MAIN_MID, mid},
                                   {MAIN_INPUT_LUT, inputLut},
                                   {MAIN_LOOK, look},
                                   {MAIN_SOFT, soft}});
    };

    // Runs before the main passes because they read its result from soft. It binds by hand, as its
    // groups are single rows of SOFT_GROUP threads and not the blocks that dispatchSize() would
    // choose.
    if (plan.sharpen) {
        const card::BufferRef gp = passBlock(PASS_WHOLE);
        if (!gp) return false;
        encoder->setBuffer(source, 0, SOFT_SOURCE_F);
        encoder->setBuffer(source, 0, SOFT_SOURCE_H);
        encoder->setBuffer(soft, 0, SOFT_OUT);
        encoder->setBuffer(gp, 0, SOFT_GP);
        encoder->setBuffer(tables, 0, SOFT_TABLES);
        encoder->setComputePipelineState(kernels->soft);
        // Rounded up, so a width that is no multiple of SOFT_GROUP gets one more group, whose last
        // threads lie past the end of the row.
        const auto groupsAcross = static_cast<uint32_t>((shape.sw + SOFT_GROUP - 1) / SOFT_GROUP);
        encoder->dispatchThreadgroups({groupsAcross, static_cast<uint32_t>(shape.sh), 1},
                                      {static_cast<uint32_t>(SOFT_GROUP), 1, 1});
    }
    if (!plan.maskPass) {
        if (!mainPass(PASS_WHOLE)) return false;
    } else {
        const MaskRefinement& refinement = plan.refinement;
        // The mask buffer is new and holds nothing defined, so the key pass must come before
        // anything that reads it.
        if (!mainPass(PASS_KEY)) return false;
        if (refinement.denoisePasses >= 1) {
            // All the denoising blurs run first; the edge step then works once, in place, on what
            // they leave.
            for (int pass = 0; pass < refinement.denoisePasses; ++pass)
                if (!frame.blur(*kernels, mask, temporary, shape.w, shape.h, MaskRefinement::kDenoiseRadius))
                    return false;
            const card::BufferRef edge =
                frame.block(BP{shape.w, shape.h, 0, 0, refinement.edgeLow(), refinement.edgeHigh(), 0, 0});
            if (!frame.dispatchOver(kernels->edge, shape.w, shape.h, {{EDGE_MASK, mask}, {MASK_BP, edge}})) return false;
        }
        // The wanted softness comes after the edge step, which would otherwise change it. A radius
        // of 0 leaves the mask as it is.
        if (refinement.blurRadius >= 1 && !frame.blur(*kernels, mask, temporary, shape.w, shape.h, refinement.blurRadius))
            return false;
        if (!mainPass(PASS_FINISH)) return false;
    }
    // Encoding must end before the command buffer may be committed.
    encoder->endEncoding();

    // Also has to happen before the commit, as handlers cannot be added later. From here on the
    // buffer returns to the pool when the card has finished, whether or not this call waits.
    if (card::BufferRef loaned = loan.handOver())
        commands->addCompletedHandler([loaned](card::CommandBuffer&) { softBufferPool().giveBack(loaned); });
    commands->commit();
    // True then means only that the work was handed over; a later error on the card is not
    // reported.
    if (!wait) return true;

    commands->waitUntilCompleted();
    if (commands->status() == card::CommandBufferStatus::Error) return false;
    // The times exist only once the work is complete, so they are printed only for callers that
    // wait. They are in seconds: 0.004 prints as 4.00.
    if (isSet("TOLVAR_GPU_TIME"))
        std::fprintf(stderr, "  (the graphics card's own time: %.2f thousandths of a second)\n",
                     (commands->gpuEndTime() - commands->gpuStartTime()) * 1000);
    return true;
}

// Null or undersized frames, and a device without the compare kernel, are refused before anything
// is allocated.
bool compareFrameOnCard(card::Device& device, card::CommandQueue* queue, const card::BufferRef& frame, int pitch,
                        int w, int h, bool isHalf, const CardReference& reference, bool wait) {
    const std::shared_ptr<const GpuKernels> kernels = kernelsForDevice(device);
    if (!kernels || !kernels->compare || pitch < w || w < 1 || h < 1 || !frame || queue == nullptr) return false;
    if (!holdsFrame(*frame, pitch, w, h, isHalf)) return false;
    const card::BufferRef picture = refBufferCache().bufferFor(device, reference);
    if (!picture) return false;
    // Each output pixel samples neighbours of the frame as it was, while the frame is written in place.
    const size_t frameBytes = static_cast<size_t>(pitch) * static_cast<size_t>(h) * pixelBytes(isHalf);
    // The copy keeps the frame's pitch, padding included, so the one pitch in the block below fits
    // both buffers.
    const card::BufferRef copy = device.newBuffer(frameBytes, card::StorageMode::Private);
    if (!copy) return false;

    const CompareBoxes boxes = compareLayout(w, h, reference.width, reference.height);
    // The values are matched to CP's fields by position, so a change to the order there has to be
    // made here too.
    const CP layout{w,        h,        pitch,    isHalf ? 1 : 0, reference.width, reference.height,
                    boxes.lx, boxes.ly, boxes.lw, boxes.lh,       boxes.gx,        boxes.gy,
                    boxes.gw, boxes.gh, boxes.cx, boxes.cy};
    const card::BufferRef block = device.newBuffer(&layout, sizeof layout, card::StorageMode::Shared);
    const std::shared_ptr<card::CommandBuffer> commands = queue->commandBuffer();
    if (!block || !commands) return false;
    const std::shared_ptr<card::BlitCommandEncoder> blit = commands->blitCommandEncoder();
    if (!blit) return false;
    // The copy is encoded first and its encoder ended before the next one opens; the kernel would
    // otherwise read a copy not yet filled.
    blit->copyFromBuffer(frame, 0, copy, 0, frameBytes);
    blit->endEncoding();
    const std::shared_ptr<card::ComputeCommandEncoder> encoder = commands->computeCommandEncoder();
    if (!encoder) return false;
    // The result is not looked at because each buffer bound here, and the pipeline, has been
    // checked above.
    FrameEncoder(device, *encoder)
        .dispatchOver(kernels->compare, w, h,
                      {{COMPARE_COPY_F, copy},
                       {COMPARE_COPY_H, copy},
                       {COMPARE_FRAME_F, frame},
                       {COMPARE_FRAME_H, frame},
                       {COMPARE_REFERENCE, picture},
                       {COMPARE_CP, block}});
    encoder->endEncoding();
    commands->commit();
    if (wait) {
        commands->waitUntilCompleted();
        if (commands->status() == card::CommandBufferStatus::Error) return false;
    }
    return true;
}

}  // namespace

// The lock is held while kernels are built, so threads that meet a new device together build once
// and the others wait. A failure is remembered too: the device is not tried again while the
// process runs.
std::shared_ptr<const GpuKernels> kernelsForDevice(card::Device& device) {
    static std::mutex lock;
    static std::map<uint64_t, std::shared_ptr<const GpuKernels>> cache;  // null: building failed
    std::lock_guard guard(lock);
    const auto found = cache.find(device.registryID());
    if (found != cache.end()) return found->second;
    std::shared_ptr<const GpuKernels> kernels = buildKernels(device);
    cache.emplace(device.registryID(), kernels);
    return kernels;
}

card::BufferRef lutOnCard(card::Device& device, const Lut& lut) { return lutBufferCache().bufferFor(device, lut); }

// Groups are one execution width wide and as many rows high as the pipeline allows, 16 at most.
// With a width of 32 and a limit of 1024 threads, 1024 / 32 is cut to 16 rows, so 1920 x 1080
// takes 60 x 68 groups. These cover 1088 rows: threads are also started past the frame's edge. If
// the limit is below the width, groups are one row high.
DispatchSize dispatchSize(const card::ComputePipelineState& pipeline, int width, int height) {
    const uint32_t e = std::max<uint32_t>(1, pipeline.threadExecutionWidth());
    const uint32_t m = pipeline.maxTotalThreadsPerThreadgroup();
    const uint32_t t = m >= e ? std::min<uint32_t>(16, m / e) : 1;
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    return {{(w + e - 1) / e, (h + t - 1) / t, 1}, {e, t, 1}};
}

bool renderOnCard(card::Device& device, card::CommandQueue* queue, const ProcessorSettings& settings,
                  const card::BufferRef& source, const card::BufferRef& destination, const CardFrameShape& shape,
                  bool wait) {
    try {
        return renderFrameOnCard(device, queue, settings, source, destination, shape, wait);
    } catch (const std::bad_alloc&) {
        return false;  // nothing was committed
    }
}

bool compareOnCard(card::Device& device, card::CommandQueue* queue, const card::BufferRef& frame, int pitch, int w,
                   int h, bool isHalf, const CardReference& reference, bool wait) {
    // A caller sees lack of memory as the same false as a refused frame, so no exception passes
    // through to it from here.
    try {
        return compareFrameOnCard(device, queue, frame, pitch, w, h, isHalf, reference, wait);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace tolvar
