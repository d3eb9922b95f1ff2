// Pictures for the page, as PNG bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace webgrade {

// 8-bit rows of `channels` (3: RGB, 4: RGBA) samples per pixel, `stride` bytes apart. Compressed lightly:
// the picture crosses the loopback, where speed counts more than size.
std::string encodePng(int width, int height, int channels, const uint8_t* pixels, size_t stride);

}  // namespace webgrade
