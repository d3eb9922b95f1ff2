// The HSL key: a weight 0..1 per pixel from its stage-A colour, and the whole-frame mask with its refinement
// (box blurs and an edge step) for Key Denoise and Key Blur.
#pragma once

#include "processor/PixelFunctions.h"

#include <cstddef>

namespace tolvar {

// Weight of one range (1 saturation, 2 luma) for a value: 1 inside, fading to 0 over the softness outside.
float keyRange(const ProcessorSettings& s, float v, int range);

// The key weight of a stage-A colour (video values).
float keyOf(const ProcessorSettings& s, const Rgb& c);

// A frame's mask: width x height weights, row-major.
struct MaskView {
    float* values;
    int width;
    int height;
    float* row(int y) const { return values + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Box filter of radius R applied twice (across, then down in 64-column strips), in place on the mask
// through a scratch buffer of the same size; nothing when R <= 0.
void boxBlur(const MaskView& mask, float* scratch, int radius);

// Re-contrasts one row of the mask after denoising: m = smooth01((m - lo) / (hi - lo)).
void edgeStepRow(const MaskView& mask, int y, float lo, float hi);

// Denoise blurs, the edge step and the key blur, in that order, each over the whole frame.
void refineMask(const ProcessorSettings& s, const MaskView& mask, float* scratch);

}  // namespace tolvar
