// Pictures for the page, as PNG bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace webgrade {

// 8-bit rows of `channels` (3: RGB, 4: RGBA) samples per pixel, `stride` bytes apart, each pixel `pixelBytes`
// apart (0: `channels`; an RGBA picture is written as RGB with 3 and 4). Compressed lightly, on several
// threads: the picture crosses the loopback, where speed counts more than size.
std::string encodePng(int width, int height, int channels, const uint8_t* pixels, size_t stride, int pixelBytes = 0);

// The same picture as PNGs of a few rows each, top to bottom, which a browser decodes side by side.
struct PngStrip {
    int rows = 0;
    std::string png;
};
std::vector<PngStrip> encodePngStrips(int width, int height, int channels, const uint8_t* pixels, size_t stride,
                                      int pixelBytes = 0);

}  // namespace webgrade
