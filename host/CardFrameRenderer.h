// The Premiere Pro GPU filter's renderer on the frame road: settings kept per instance, the frame rendered in
// place on the card without waiting, pictures read back from the card, the comparison view composed on it.
#pragma once

#include "host/Frame.h"
#include "platform/card/Card.h"
#include "sdk/GpuFilter.h"

namespace tcpr {

class TolvarColorGPU;

// One frame on the card as the road's steps need it.
struct CardFrame {
    tolvar::card::Device* device;
    tolvar::card::CommandQueue* queue;
    tolvar::card::BufferRef buffer;
    int width, height, pitch;
    int32_t rowBytes;
    bool isHalf;
    float scale;
    const PrGPUFilterRenderParams* params;
};

class CardFrameRenderer final : public tolvar::FrameRenderer {
public:
    CardFrameRenderer(TolvarColorGPU& filter, const CardFrame& frame) : filter_(filter), frame_(frame) {}

    const char* logSource() const override { return "card"; }
    std::shared_ptr<const tolvar::PreparedSettings> prepare(const tolvar::FrameRequest&,
                                                            const tolvar::ControlValues& values) override;
    tolvar::FrameStatus render(const tolvar::PreparedSettings& prepared, const tolvar::FramePlan& plan,
                               const tolvar::FrameRequest&, tolvar::FrameCompanion&) override;
    // The queue runs command buffers in order, so a read-back before the render sees the frame as it came in
    // and one after sees it rendered.
    std::optional<tolvar::FramePicture> incomingPicture(const tolvar::FrameRequest&) override { return readBack(); }
    std::optional<tolvar::FramePicture> renderedPicture(const tolvar::FrameRequest&) override { return readBack(); }
    bool composeComparison(const tolvar::FrameRequest&, tolvar::FrameCompanion& companion) override;

private:
    std::optional<tolvar::FramePicture> readBack() const;

    TolvarColorGPU& filter_;
    const CardFrame& frame_;
};

}  // namespace tcpr
