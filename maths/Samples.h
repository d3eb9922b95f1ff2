// Pixel samples as the hosts and pictures hold them: where each channel lies in a pixel, and the one rounding
// rule by which a video value leaves as a byte.
#pragma once

#include <cstdint>

namespace tolvar {

// The rounding rule: v x 255 + 0.5, truncated; 0 at or below 0 (a value that is not a number too), 255 at or
// above 255.
constexpr uint8_t videoByte(float v) {
    const float t = v * 255.0f + 0.5f;
    if (!(t > 0)) return 0;
    if (t >= 255.0f) return 255;
    return static_cast<uint8_t>(t);
}

// The positions of the four channels within a pixel, counted in samples.
struct ChannelOrder {
    int red, green, blue, alpha;
};
inline constexpr ChannelOrder kArgbOrder{1, 2, 3, 0};  // After Effects' 8-bit pixels
inline constexpr ChannelOrder kBgraOrder{2, 1, 0, 3};  // Premiere Pro's pixels, 8-bit and float, and the card's
inline constexpr ChannelOrder kRgbaOrder{0, 1, 2, 3};  // frei0r's pixels and the pictures' files

}  // namespace tolvar
