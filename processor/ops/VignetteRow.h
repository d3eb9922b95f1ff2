// The vignette over a block of 8-bit pixels whose colours up to it come from the colour cache: each pixel's
// weight by its place, its light pulled by that weight, and its bytes straight from the light, or the bytes
// kept for its colour where the weight is 0. The bytes are those of the vignette's step followed by the
// rounding rule.
#pragma once

#include "maths/Samples.h"
#include "processor/ColourPlanes.h"
#include "processor/ops/Vignette.h"

#include <array>
#include <bit>
#include <cstdint>

namespace tolvar {

// The byte a light value in 0..1 leaves as, videoByte(lightToVideo(l)), read from buckets of the light's float
// bits: a bucket spans 1/128 of a power of two, less than the nearest two lights where the byte steps lie
// apart (1/105 of the lower one, between 254 and 255), so a bucket holds at most one step. Below the first
// bucket the byte is 0; the last bucket holds 1 alone.
struct LightByteBucket {
    float next;     // the least light of the bucket whose byte is one more, or infinity
    uint32_t byte;  // the byte at the bucket's least light
};
constexpr int kLightByteShift = 16;  // the float's bits above this pick its bucket
constexpr uint32_t kFirstLightBucket = std::bit_cast<uint32_t>(0x1p-22f) >> kLightByteShift;
constexpr int kLightByteBuckets =
    static_cast<int>((std::bit_cast<uint32_t>(1.0f) >> kLightByteShift) - kFirstLightBucket) + 1;
using LightBytes = std::array<LightByteBucket, kLightByteBuckets>;
// Built once, from lightToVideo and the rounding rule.
const LightBytes& lightBytes();
// The same read for one value, any float: lights outside 0..1 (and NaN) go through lightToVideo itself.
uint8_t lightByte(float l);

// count pixels (at most kPixelRun) from src into dst, 8-bit with channels at `order`: light, the kept light of
// each pixel's colour; kept, the bytes kept for its colour (0xRRGGBB); columns, the grid columns of the
// block's pixels (readable up to kPixelRun values); row, the row's grid row. Alpha comes from src.
void vignetteBytesVector(const VignetteSettings& s, const ColourPlanes& light, const uint32_t* kept,
                         const float* columns, float row, int count, const uint8_t* src, uint8_t* dst,
                         ChannelOrder order);

}  // namespace tolvar
