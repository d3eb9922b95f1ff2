#include "compare/CompareView.h"

#include "compare/CompareLayout.h"
#include "compare/Divider.h"
#include "platform/Dispatch.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace tolvar {
namespace {

using Rgba = std::array<float, 4>;

// Rows composed in place by one task in the split modes; each band keeps only the row below it.
constexpr int kRowsPerBand = 32;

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

class Composition {
public:
    Composition(const FrameView& frame, const RefPic& picture)
        : frame_(frame), picture_(picture), w_(frame.width), h_(frame.height),
          boxes_(compareLayout(frame.width, frame.height, picture.width, picture.height)),
          line_(compareLine(frame.width)) {}

    // At its own size (the split modes) the frame is sampled at each pixel itself and at its right and lower
    // neighbours only, so rows composed from the top, each from the left, still find their sources as they were.
    bool frameAtOwnSize() const { return boxes_.gx == 0 && boxes_.gy == 0 && boxes_.gw == w_ && boxes_.gh == h_; }

    Rgba original(int x, int y) const {
        return {frame_.channelAt(x, y, frame_.red), frame_.channelAt(x, y, frame_.green),
                frame_.channelAt(x, y, frame_.blue), frame_.channelAt(x, y, frame_.alpha)};
    }

    // Composes row y, reading the frame as it was through frameAt.
    template <typename FrameAt>
    void composeRow(int y, const FrameAt& frameAt) const {
        const CompareBoxes& b = boxes_;
        const int rw = picture_.width, rh = picture_.height;
        const auto referenceAt = [&](int x, int ry) {
            const uint8_t* p = picture_.pixels.data() + (static_cast<size_t>(ry) * static_cast<size_t>(rw) + x) * 3;
            return Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
        };
        const int channel[4] = {frame_.red, frame_.green, frame_.blue, frame_.alpha};
        auto* pixels = static_cast<uint8_t*>(frame_.data) + static_cast<ptrdiff_t>(y) * frame_.rowBytes;
        for (int x = 0; x < w_; ++x) {
            Rgba c{0, 0, 0, 1};
            const bool onDivider = (b.cx < w_ && b.cx - line_ <= x && x < b.cx + line_) ||
                                   (b.cy < h_ && b.cy - line_ <= y && y < b.cy + line_);
            if (onDivider) {
                c = {DIVIDER, DIVIDER, DIVIDER, 1};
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
                                    (static_cast<float>(w_) / static_cast<float>(b.gw)) - 0.5f;
                const float v = (static_cast<float>(y) + 0.5f - static_cast<float>(b.gy)) *
                                    (static_cast<float>(h_) / static_cast<float>(b.gh)) - 0.5f;
                c = sampleBilinear(w_, h_, u, v, frameAt);
            }
            for (int ch = 0; ch < 4; ++ch) {
                if (frame_.isFloat)
                    reinterpret_cast<float*>(pixels)[static_cast<ptrdiff_t>(x) * 4 + channel[ch]] = c[ch];
                else
                    pixels[static_cast<ptrdiff_t>(x) * 4 + channel[ch]] = videoByte(c[ch]);
            }
        }
    }

private:
    const FrameView& frame_;
    const RefPic& picture_;
    int w_, h_;
    CompareBoxes boxes_;
    int line_;
};

// The split modes: bands of rows in parallel, composed in place; the first row of every band is kept before
// any band starts, since the band above reads it.
bool composeInPlace(const FrameView& frame, const Composition& composition) {
    const int w = frame.width, h = frame.height;
    const int bands = (h + kRowsPerBand - 1) / kRowsPerBand;
    const size_t rowPixels = static_cast<size_t>(w);
    std::unique_ptr<Rgba[]> below(new (std::nothrow) Rgba[static_cast<size_t>(bands) * rowPixels]);
    if (!below) return false;
    for (int band = 1; band < bands; ++band)
        for (int x = 0; x < w; ++x)
            below[static_cast<size_t>(band - 1) * rowPixels + x] = composition.original(x, band * kRowsPerBand);
    platform::parallelFor(static_cast<size_t>(bands), [&](size_t band) {
        const int first = static_cast<int>(band) * kRowsPerBand, end = std::min(h, first + kRowsPerBand);
        const Rgba* kept = below.get() + band * rowPixels;
        const auto frameAt = [&](int x, int y) { return y == end ? kept[x] : composition.original(x, y); };
        for (int y = first; y < end; ++y) composition.composeRow(y, frameAt);
    });
    return true;
}

}  // namespace

bool compareInto(const FrameView& frame, const RefPic& picture) {
    if (frame.empty()) return true;
    const Composition composition(frame, picture);
    if (composition.frameAtOwnSize()) return composeInPlace(frame, composition);

    // The frame scaled into a half reads pixels anywhere: it samples a copy taken first.
    const int w = frame.width, h = frame.height;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::unique_ptr<Rgba[]> copy(new (std::nothrow) Rgba[count]);
    if (!copy) return false;
    platform::parallelFor(static_cast<size_t>(h), [&](size_t y) {
        for (int x = 0; x < w; ++x)
            copy[y * static_cast<size_t>(w) + static_cast<size_t>(x)] = composition.original(x, static_cast<int>(y));
    });
    const auto frameAt = [&](int x, int y) { return copy[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; };
    platform::parallelFor(static_cast<size_t>(h),
                          [&](size_t y) { composition.composeRow(static_cast<int>(y), frameAt); });
    return true;
}

}  // namespace tolvar
