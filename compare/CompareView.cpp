#include "compare/CompareView.h"

#include "compare/CompareLayout.h"
#include "platform/Dispatch.h"

#include <array>
#include <memory>
#include <new>

namespace tolvar {
namespace {

using Rgba = std::array<float, 4>;

// Bilinear between pixel centres; positions beyond the outer centres repeat the edge pixels.
template <typename PixelAt>
Rgba sampleBilinear(int pw, int ph, float u, float v, const PixelAt& pixelAt) {
    u = std::min(std::max(u, 0.0f), static_cast<float>(pw - 1));
    v = std::min(std::max(v, 0.0f), static_cast<float>(ph - 1));
    const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
    const float fx = u - static_cast<float>(x0), fy = v - static_cast<float>(y0);
    const int x1 = std::min(x0 + 1, pw - 1), y1 = std::min(y0 + 1, ph - 1);
    const Rgba p00 = pixelAt(x0, y0), p10 = pixelAt(x1, y0), p01 = pixelAt(x0, y1), p11 = pixelAt(x1, y1);
    Rgba out;
    for (int ch = 0; ch < 4; ++ch) {
        const float top = p00[ch] + (p10[ch] - p00[ch]) * fx;
        const float bottom = p01[ch] + (p11[ch] - p01[ch]) * fx;
        out[ch] = top + (bottom - top) * fy;
    }
    return out;
}

}  // namespace

bool compareInto(const FrameView& frame, const RefPic& picture) {
    if (frame.empty()) return true;
    const int w = frame.width, h = frame.height;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::unique_ptr<Rgba[]> copy(new (std::nothrow) Rgba[count]);
    if (!copy) return false;
    const int channel[4] = {frame.red, frame.green, frame.blue, frame.alpha};
    platform::parallelFor(static_cast<size_t>(h), [&](size_t y) {
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 4; ++ch)
                copy[y * static_cast<size_t>(w) + static_cast<size_t>(x)][ch] =
                    frame.channelAt(x, static_cast<int>(y), channel[ch]);
    });

    const int rw = picture.width, rh = picture.height;
    const CompareBoxes b = compareLayout(w, h, rw, rh);
    const int line = compareLine(w);
    const auto referenceAt = [&](int x, int y) {
        const uint8_t* p = picture.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(rw) + x) * 3;
        return Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    };
    const auto frameAt = [&](int x, int y) { return copy[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; };

    platform::parallelFor(static_cast<size_t>(h), [&](size_t row) {
        const int y = static_cast<int>(row);
        auto* pixels = static_cast<uint8_t*>(frame.data) + static_cast<ptrdiff_t>(y) * frame.rowBytes;
        for (int x = 0; x < w; ++x) {
            Rgba c{0, 0, 0, 1};
            if ((b.cx < w && b.cx - line <= x && x < b.cx + line) || (b.cy < h && b.cy - line <= y && y < b.cy + line)) {
                c = {kDividerGrey, kDividerGrey, kDividerGrey, 1};
            } else if (b.lx <= x && x < b.lx + b.lw && b.ly <= y && y < b.ly + b.lh && x < b.cx && y < b.cy) {
                // Pixel centres map to pixel centres.
                const float u = (static_cast<float>(x) + 0.5f - static_cast<float>(b.lx)) *
                                    (static_cast<float>(rw) / static_cast<float>(b.lw)) - 0.5f;
                const float v = (static_cast<float>(y) + 0.5f - static_cast<float>(b.ly)) *
                                    (static_cast<float>(rh) / static_cast<float>(b.lh)) - 0.5f;
                c = sampleBilinear(rw, rh, u, v, referenceAt);
                c[3] = 1;
            } else if (b.gx <= x && x < b.gx + b.gw && b.gy <= y && y < b.gy + b.gh) {
                const float u = (static_cast<float>(x) + 0.5f - static_cast<float>(b.gx)) *
                                    (static_cast<float>(w) / static_cast<float>(b.gw)) - 0.5f;
                const float v = (static_cast<float>(y) + 0.5f - static_cast<float>(b.gy)) *
                                    (static_cast<float>(h) / static_cast<float>(b.gh)) - 0.5f;
                c = sampleBilinear(w, h, u, v, frameAt);
            }
            for (int ch = 0; ch < 4; ++ch) {
                if (frame.isFloat)
                    reinterpret_cast<float*>(pixels)[static_cast<ptrdiff_t>(x) * 4 + channel[ch]] = c[ch];
                else
                    pixels[static_cast<ptrdiff_t>(x) * 4 + channel[ch]] = videoByte(c[ch]);
            }
        }
    });
    return true;
}

}  // namespace tolvar
