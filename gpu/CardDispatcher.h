// Runs the kernels of kernels.metal on a graphics device: a whole frame (renderOnCard) and the comparison
// view over a frame already on the card (compareOnCard).
#pragma once

#include "gpu/CardCaches.h"
#include "gpu/CardInterface.h"
#include "platform/card/Card.h"
#include "processor/CardPacking.h"

#include <array>
#include <memory>

namespace tolvar {

// The kernels of one device. The first four are always there; compare may be missing, and then only the
// comparison view is refused.
struct GpuKernels {
    card::PipelineRef main, blur, edge, soft, compare;
};

// The device's kernels, compiled on the first call for that device; a failure is remembered for the life of
// the process and every later call returns null at once.
std::shared_ptr<const GpuKernels> kernelsForDevice(card::Device& device);

// The LUT's table on the card, sent only when its serial is new (process-wide cache of 8 tables).
card::BufferRef lutOnCard(card::Device& device, const Lut& lut);

// Threads per group and groups for a W x H grid of a pipeline: the execution width across, up to 16 rows.
struct DispatchSize {
    std::array<uint32_t, 3> groups;
    std::array<uint32_t, 3> threads;
};
DispatchSize dispatchSize(const card::ComputePipelineState& pipeline, int width, int height);

// Renders one frame, as its plan and packed blocks say, from source to destination (they may be one buffer), both frames of four floats (or
// four 16-bit floats) per pixel in blue, green, red, alpha, with rows of shape's pitches in pixels.
// True: the work was committed (and, when waited for, completed without an error). False: nothing was
// committed, or the waited work failed; the caller falls back.
bool renderOnCard(card::Device& device, card::CommandQueue* queue, const ProcessorSettings& settings,
                  const card::BufferRef& source, const card::BufferRef& destination, const CardFrameShape& shape,
                  bool wait);

// Composes the comparison view over a frame already on the card, in place: the reference picture and the
// frame laid out by compareLayout. Refused (false) without a compare kernel, for a frame buffer shorter than
// pitch x h pixels, or when a buffer cannot be made; true once the work is committed (and, when waited
// for, completed without an error).
bool compareOnCard(card::Device& device, card::CommandQueue* queue, const card::BufferRef& frame, int pitch, int w,
                   int h, bool isHalf, const CardReference& reference, bool wait);

}  // namespace tolvar
