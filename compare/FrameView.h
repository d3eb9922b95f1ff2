// A frame in memory as the picture writers and the comparison view see it, and the reduction of a frame to
// a small picture that both snapshots and references use.
#pragma once

#include "maths/Samples.h"
#include "processor/FrameDriver.h"
#include "processor/PixelFunctions.h"

#include <cstddef>
#include <cstdint>

namespace tolvar {

struct FrameView {
    void* data = nullptr;
    ptrdiff_t rowBytes = 0;
    int width = 0;
    int height = 0;
    bool isFloat = false;                         // 32-bit floats, else bytes; four channels per pixel
    int red = 1, green = 2, blue = 3, alpha = 0;  // channel positions within a pixel

    bool empty() const { return data == nullptr || width < 1 || height < 1; }
    // The channel at position `channel` of pixel (x, y) as a video value (bytes / 255).
    float channelAt(int x, int y, int channel) const {
        const auto* pixel = static_cast<const uint8_t*>(data) + static_cast<ptrdiff_t>(y) * rowBytes;
        if (isFloat) return reinterpret_cast<const float*>(pixel)[static_cast<ptrdiff_t>(x) * 4 + channel];
        return pixel[static_cast<ptrdiff_t>(x) * 4 + channel] / 255.0f;
    }
    Rgb colourAt(int x, int y) const { return {channelAt(x, y, red), channelAt(x, y, green), channelAt(x, y, blue)}; }
};

// The view of a host buffer in one of the hosts' pixel layouts.
FrameView frameViewOf(PixelLayout layout, const FrameBuffer& buffer);

// The part of the frame that pixel (x, y) of a w x h reduction covers: columns c0 .. c1 - 1, rows r0 .. r1 - 1.
struct SourceBox {
    int c0, c1, r0, r1;
};
SourceBox sourceBox(const FrameView& frame, int w, int h, int x, int y);

// The plain average of up to 4 x 4 sampled pixels of the box: every pixel of a box 1 to 3 pixels across,
// four spread points of a wider one.
Rgb averageOver(const FrameView& frame, const SourceBox& box);

// The height of a reduction `width` pixels wide that keeps the frame's shape: at least 1.
int reducedHeight(int frameWidth, int frameHeight, int width);

}  // namespace tolvar
