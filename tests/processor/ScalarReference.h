// The frame driver's plain reference for tests: test frames in every pixel format and the frame rendered
// pixel by pixel from the single-pixel stages, the way the passes are defined, with no runs, caches or strips.
#pragma once

#include "processor/FrameDriver.h"
#include "processor/ops/Key.h"
#include "tests/processor/PixelSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testreference {

using namespace tolvar;
using namespace tolvar::test;

struct TestFrame {
    TestFrame(PixelLayout layout, int width, int height) : layout(layout), width(width), height(height) {
        rowBytes = static_cast<ptrdiff_t>(width * bytesPerPixel(layout) + 12);  // rows padded past the pixels
        bytes.resize(static_cast<size_t>(rowBytes) * height);
    }
    FrameBuffer buffer() { return {bytes.data(), rowBytes, width, height}; }
    PixelLayout layout;
    int width, height;
    ptrdiff_t rowBytes;
    std::vector<std::byte> bytes;
};

// Smoothly varying colours with a few values outside 0..1 in float frames.
inline TestFrame pictureFrame(PixelLayout layout, int width, int height) {
    TestFrame frame(layout, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float r = static_cast<float>(x) / width, g = static_cast<float>(y) / height;
            const float b = 0.5f + 0.5f * std::sin(0.3f * static_cast<float>(x * y));
            std::byte* p = frame.bytes.data() + y * frame.rowBytes + x * bytesPerPixel(layout);
            if (layout == PixelLayout::Bgra32f) {
                const float bgra[4] = {b * 1.2f - 0.1f, g, r * 1.5f, 0.75f};
                std::memcpy(p, bgra, sizeof bgra);
            } else {
                const uint8_t bgra[4] = {static_cast<uint8_t>(b * 255), static_cast<uint8_t>(g * 255),
                                         static_cast<uint8_t>(r * 255), 200};
                std::memcpy(p, bgra, sizeof bgra);
            }
        }
    return frame;
}


// The frame pixel by pixel from the stages: colours in by channel position (8-bit values times 1/255), the
// sharpen blur across then down with the edge pixels repeated, the vignette at each output pixel, 8-bit
// values out as value x 255 + 0.5 truncated and clamped, alpha copied.
inline std::vector<std::byte> renderedByTheStages(const ProcessorSettings& s, const TestFrame& in) {
    const int w = in.width, h = in.height;
    const bool isFloat = in.layout == PixelLayout::Bgra32f;
    // Written out here rather than taken from the driver's table, so that a wrong entry there shows.
    const bool argb = in.layout == PixelLayout::Argb8, rgba = in.layout == PixelLayout::Rgba8;
    const int red = argb ? 1 : rgba ? 0 : 2, green = argb ? 2 : 1, blue = argb ? 3 : rgba ? 2 : 0,
              alpha = argb ? 0 : 3;
    const auto sample = [&](int x, int y, int position) {
        const std::byte* p = in.bytes.data() + y * in.rowBytes + x * bytesPerPixel(in.layout);
        if (isFloat) {
            float v;
            std::memcpy(&v, p + 4 * position, 4);
            return v;
        }
        return static_cast<float>(static_cast<uint8_t>(p[position])) * (1.0f / 255.0f);
    };
    const auto colour = [&](int x, int y) -> Rgb {
        return {sample(x, y, red), sample(x, y, green), sample(x, y, blue)};
    };
    const int R = s.sharpen.softR;
    std::vector<Rgb> soft(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const auto light = [&](int at) { return videoToLight(colour(std::clamp(at, 0, w - 1), y)[ch]); };
                float v = s.sharpen.softW[0] * light(x);
                for (int k = 1; k <= R; ++k) v += s.sharpen.softW[k] * (light(x - k) + light(x + k));
                soft[y * w + x][ch] = v;
            }
    const auto detail = [&](int x, int y, const Rgb& c) -> Rgb {
        if (!s.sharpen.detail) return {0, 0, 0};
        Rgb sum = {0, 0, 0};
        for (int k = -R; k <= R; ++k)
            for (int ch = 0; ch < 3; ++ch) sum[ch] += s.sharpen.softW[std::abs(k)] * soft[std::clamp(y + k, 0, h - 1) * w + x][ch];
        Rgb d;
        for (int ch = 0; ch < 3; ++ch)
            d[ch] = std::isnan(sum[ch] - videoToLight(c[ch])) ? 0.0f : sum[ch] - videoToLight(c[ch]);
        return d;
    };
    std::vector<Rgb> stageAColours(static_cast<size_t>(w) * h);
    std::vector<float> mask(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            stageAColours[y * w + x] = throughColourSteps(s, c, detail(x, y, c));
            const float m = s.hsl.hsl ? keyOf(s.key, stageAColours[y * w + x]) : 1.0f;
            mask[y * w + x] = std::isnan(m) ? 0.0f : m;
        }
    const FramePlan plan = planFrame(s, true);
    if (plan.maskPass) refineMask(plan.refinement, MaskBuffer{mask.data(), w, h});

    std::vector<std::byte> out(in.bytes.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            const float vs = s.vignette.vignette ? vigTau(s.vignette, static_cast<float>(x), static_cast<float>(y)) : 0.0f;
            const Rgb result = throughFinishSteps(s, stageAColours[y * w + x], mask[y * w + x], vs, detail(x, y, c));
            std::byte* p = out.data() + y * in.rowBytes + x * bytesPerPixel(in.layout);
            const std::byte* q = in.bytes.data() + y * in.rowBytes + x * bytesPerPixel(in.layout);
            const int positions[3] = {red, green, blue};
            for (int ch = 0; ch < 3; ++ch) {
                if (isFloat) {
                    std::memcpy(p + 4 * positions[ch], &result[ch], 4);
                } else {
                    const float t = result[ch] * 255 + 0.5f;
                    p[positions[ch]] = static_cast<std::byte>(t >= 255 ? 255 : (t <= 0 ? 0 : static_cast<int>(t)));
                }
            }
            if (isFloat)
                std::memcpy(p + 4 * alpha, q + 4 * alpha, 4);
            else
                p[alpha] = q[alpha];
        }
    return out;
}


}  // namespace testreference
