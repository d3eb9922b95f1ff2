/*
 * Carries one card frame through the steps of the frame road. Settings come from the filter, and
 * rendering and comparison both write into the frame's own buffer, so their order decides what a
 * read-back shows. A read-back copies that buffer into shared memory, waits for the card and
 * unpacks the rows into 32-bit floats.
 */
#include "host/CardFrameRenderer.h"

#include "diagnostics/Log.h"
#include "gpu/CardDispatcher.h"
#include "host/CardReference.h"
#include "host/GpuFilterInstance.h"
#include "maths/Samples.h"

#include <cstring>

namespace tcpr {

using namespace tolvar;

std::shared_ptr<const PreparedSettings> CardFrameRenderer::prepare(const FrameRequest&, const ControlValues& values) {
    auto prepared = filter_.settingsFor(values, frame_.width, frame_.height, frame_.scale);
    if (filter_.firstFrame()) {
        const PrGPUFilterRenderParams& p = *frame_.params;
        logGpu("a frame: %d x %d, a row is %d pixels (row bytes %d), %s floats, quality %d, downsample %.3f x %.3f, "
               "render size %u x %u, buffer %lu bytes",
               frame_.width, frame_.height, frame_.pitch, frame_.rowBytes, frame_.isHalf ? "16-bit" : "32-bit",
               p.inRenderQuality, static_cast<double>(p.inDownsampleFactorX),
               static_cast<double>(p.inDownsampleFactorY), p.inRenderWidth, p.inRenderHeight,
               static_cast<unsigned long>(frame_.buffer->length()));
    }
    return prepared;
}

FrameStatus CardFrameRenderer::render(const PreparedSettings& prepared, const FramePlan& plan, const FrameRequest&,
                                      FrameCompanion&) {
    if (plan.path == RenderPath::Copy) return FrameStatus::Rendered;  // the frame stays as it came
    // Source and output share the frame's size and pitch, since the same buffer serves as both.
    const CardFrameShape shape{frame_.width, frame_.height, frame_.width, frame_.height,
                               frame_.pitch, frame_.pitch, frame_.isHalf};
    return renderOnCard(*frame_.device, frame_.queue, prepared.settings(), frame_.buffer, frame_.buffer, shape, false)
               ? FrameStatus::Rendered
               : FrameStatus::Failed;
}

// Draws over the frame already in the buffer; companion.reference must be set, as it is
// dereferenced unchecked.
bool CardFrameRenderer::composeComparison(const FrameRequest&, FrameCompanion& companion) {
    return compareOnCard(*frame_.device, frame_.queue, frame_.buffer, frame_.pitch, frame_.width, frame_.height,
                         frame_.isHalf, cardReferenceOf(*companion.reference), false);
}

std::optional<FramePicture> CardFrameRenderer::readBack() const {
    // Four channels of 2 or 4 bytes. A 16-bit frame with a pitch of 2048 and 1080 rows needs 2048
    // * 1080 * 8 = 17694720 bytes, padding included.
    const size_t pixelBytes = frame_.isHalf ? 8 : 16;
    const size_t bytes = static_cast<size_t>(frame_.pitch) * static_cast<size_t>(frame_.height) * pixelBytes;
    // A shorter buffer would make the blit read past its end.
    if (frame_.buffer->length() < bytes) return std::nullopt;
    const card::BufferRef copy = frame_.device->newBuffer(bytes, card::StorageMode::Shared);
    // Each step yields null when the one before it failed, so the single check of `blit` covers
    // all three.
    const std::shared_ptr<card::CommandBuffer> commands = copy ? frame_.queue->commandBuffer() : nullptr;
    const std::shared_ptr<card::BlitCommandEncoder> blit = commands ? commands->blitCommandEncoder() : nullptr;
    if (!blit) return std::nullopt;
    blit->copyFromBuffer(frame_.buffer, 0, copy, 0, bytes);
    blit->endEncoding();
    commands->commit();
    // The copy holds the frame only once the commands have finished, so a read-back blocks the
    // calling thread.
    commands->waitUntilCompleted();
    if (commands->status() == card::CommandBufferStatus::Error) return std::nullopt;

    FramePicture picture;
    const size_t values = static_cast<size_t>(frame_.width) * 4;
    picture.copy.resize(values * static_cast<size_t>(frame_.height));
    for (int y = 0; y < frame_.height; ++y) {
        float* to = picture.copy.data() + values * static_cast<size_t>(y);
        // Counted in channel values, not bytes, because it is added to a typed pointer. With a
        // width of 1920 and a pitch of 2048, rows start 8192 values apart and 7680 are taken from
        // each.
        const size_t rowStart = static_cast<size_t>(frame_.pitch) * 4 * static_cast<size_t>(y);
        if (frame_.isHalf) {
            const _Float16* from = static_cast<const _Float16*>(copy->contents()) + rowStart;
            for (size_t i = 0; i < values; ++i) to[i] = static_cast<float>(from[i]);
        } else {
            std::memcpy(to, static_cast<const float*>(copy->contents()) + rowStart, values * sizeof(float));
        }
    }
    const ChannelOrder order = kBgraOrder;
    // The view points into picture.copy, so that vector must not be resized from here on.
    picture.view = FrameView{picture.copy.data(), static_cast<ptrdiff_t>(values * sizeof(float)),
                             frame_.width,        frame_.height,
                             true,                order.red,
                             order.green,         order.blue,
                             order.alpha};
    return picture;
}

}  // namespace tcpr
