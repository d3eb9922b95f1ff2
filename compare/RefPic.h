// A reference picture read from its PPM file: immutable once made and shared, so a frame keeps it alive
// while it composes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tolvar {

struct RefPic {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue per pixel, rows top to bottom
    int64_t serial = 0;           // new for every picture read, so copies on the card follow changes
};

constexpr int32_t kRefPicMaxSide = 16384;

// A raw-byte PPM ("P6") with maximum value 255 and sides of 1 to 16384; nothing for anything else or a
// truncated file. Extra bytes after the pixels are ignored. The picture takes the next serial.
std::shared_ptr<const RefPic> parsePpm(const uint8_t* bytes, size_t size);

}  // namespace tolvar
