// Frames in memory for the snapshot, reference and comparison tests.
#pragma once

#include "compare/FrameView.h"

#include <cstring>
#include <functional>
#include <vector>

namespace testframes {

// Owns its pixels in bytes and builds a new view on each call, so a copied or returned Frame looks
// at its own buffer. A view holds a pointer into bytes and must not outlive the frame.
struct Frame {
    Frame(tolvar::PixelLayout layout, int width, int height) : layout(layout), width(width), height(height) {
        // With padding, code that steps rows by width instead of rowBytes reads the wrong pixels
        // and fails its test.
        rowBytes = static_cast<ptrdiff_t>(width * tolvar::bytesPerPixel(layout) + 8);  // rows padded past the pixels
        bytes.resize(static_cast<size_t>(rowBytes) * height);
    }
    tolvar::FrameView view() { return tolvar::frameViewOf(layout, {bytes.data(), rowBytes, width, height}); }
    // Sets every pixel to colour(x, y) = {r, g, b, a} in video values.
    void fill(const std::function<std::array<float, 4>(int, int)>& colour) {
        const tolvar::FrameView v = view();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto c = colour(x, y);
                const int positions[4] = {v.red, v.green, v.blue, v.alpha};
                uint8_t* pixel = bytes.data() + y * rowBytes + static_cast<ptrdiff_t>(x * tolvar::bytesPerPixel(layout));
                for (int ch = 0; ch < 4; ++ch) {
                    // Positions count channels, not bytes: index 2 in a float pixel is byte 8.
                    // Byte layouts round and clamp here, so at() can differ from what colour
                    // returned.
                    if (v.isFloat) std::memcpy(pixel + positions[ch] * 4, &c[ch], 4);
                    else pixel[positions[ch]] = tolvar::videoByte(c[ch]);
                }
            }
    }
    std::array<float, 4> at(int x, int y) {
        const tolvar::FrameView v = view();
        return {v.channelAt(x, y, v.red), v.channelAt(x, y, v.green), v.channelAt(x, y, v.blue),
                v.channelAt(x, y, v.alpha)};
    }
    tolvar::PixelLayout layout;
    int width, height;
    ptrdiff_t rowBytes;
    std::vector<uint8_t> bytes;
};

}  // namespace testframes
