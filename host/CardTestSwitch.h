// The diagnostic switch "TOLVAR_GPU_TEST": a 32-bit float frame of the full pipeline is rendered on the
// graphics card instead of the CPU, so that the two renderers can be compared on real frames.
#pragma once

#include "gpu/CardCaches.h"
#include "gpu/SystemCard.h"
#include "processor/FrameDriver.h"

namespace tolvar {

struct CardTestFrame {
    const ProcessorSettings* settings = nullptr;
    RenderPath path = RenderPath::Copy;
    PixelLayout layout = PixelLayout::Argb8;
    FrameBuffer input;
    FrameBuffer output;
    const CardReference* comparison = nullptr;  // the reference to compose over the result, when one is due
};

struct CardTestOutcome {
    bool rendered = false;  // the output holds the card's frame; otherwise render it on the CPU from the start
    bool compared = false;  // the comparison view was composed on the card too
};

// Does nothing unless "TOLVAR_GPU_TEST" is set and the frame takes the full pipeline in 32-bit floats.
// Its value "half" sends 16-bit pixels to the card, "inplace" renders source and destination in one buffer
// when the input is exactly the processed area. Sets "TOLVAR_GPU_RUN_MS" (the card render's wall time) on
// success and "TOLVAR_GPU_COMPARED" when the comparison view was composed on the card.
CardTestOutcome renderForCardTest(const CardAndQueue& card, const CardTestFrame& frame);

}  // namespace tolvar
