#include "processor/Key.h"

#include "platform/Dispatch.h"

#include <cmath>

namespace tolvar {

namespace {

constexpr int kStripWidth = 64;  // columns per task of the vertical blur, so it reads memory row by row

// A hue range "full" when it covers the circle: a grey pixel is not excluded by it.
bool hueRangeFull(float lo, float hi) { return lo <= hi ? hi - lo >= 0.999f : lo - hi <= 0.001f; }

// Distance along the hue circle, 0..1.
float circleDistance(float d) { return d - std::floor(d); }

// One running-sum box pass over n samples spaced by stride; edges repeat the end samples. Each output is the
// sum divided by the box width, not multiplied by its reciprocal, so the card's blur gives the same values.
void boxLine(const float* in, float* out, int n, ptrdiff_t stride, int radius) {
    const float count = static_cast<float>(2 * radius + 1);
    const auto at = [&](int i) { return in[static_cast<ptrdiff_t>(std::clamp(i, 0, n - 1)) * stride]; };
    float sum = 0;
    for (int k = -radius; k <= radius; ++k) sum += at(k);
    for (int x = 0; x < n; ++x) {
        out[static_cast<ptrdiff_t>(x) * stride] = sum / count;
        sum = sum + at(x + radius + 1) - at(x - radius);
    }
}

void boxAcross(const MaskView& from, float* to, int radius) {
    const size_t width = static_cast<size_t>(from.width);
    platform::parallelFor(static_cast<size_t>(from.height), [&](size_t y) {
        boxLine(from.values + y * width, to + y * width, from.width, 1, radius);
    });
}

void boxDown(const float* from, const MaskView& to, int radius) {
    const size_t strips = (static_cast<size_t>(to.width) + kStripWidth - 1) / kStripWidth;
    platform::parallelFor(strips, [&](size_t strip) {
        const int first = static_cast<int>(strip) * kStripWidth;
        const int last = std::min(first + kStripWidth, to.width);
        // Row by row across the strip: one running sum per column.
        float sums[kStripWidth];
        const float count = static_cast<float>(2 * radius + 1);
        const auto row = [&](int y) {
            return from + static_cast<size_t>(std::clamp(y, 0, to.height - 1)) * static_cast<size_t>(to.width);
        };
        std::fill(sums, sums + (last - first), 0.0f);
        for (int k = -radius; k <= radius; ++k) {
            const float* in = row(k);
            for (int x = first; x < last; ++x) sums[x - first] += in[x];
        }
        for (int y = 0; y < to.height; ++y) {
            float* out = to.row(y);
            const float* entering = row(y + radius + 1);
            const float* leaving = row(y - radius);
            for (int x = first; x < last; ++x) {
                float& sum = sums[x - first];
                out[x] = sum / count;
                sum = sum + entering[x] - leaving[x];
            }
        }
    });
}

}  // namespace

float keyRange(const ProcessorSettings& s, float v, int range) {
    const float lo = s.keyLo[range];
    const float hi = s.keyHi[range];
    if (v < lo) return s.keyLs[range] > 0 ? smooth01(1 - (lo - v) / s.keyLs[range]) : 0.0f;
    if (v > hi) return s.keyHs[range] > 0 ? smooth01(1 - (v - hi) / s.keyHs[range]) : 0.0f;
    return 1;
}

float keyOf(const ProcessorSettings& s, const Rgb& c) {
    if (s.keyAll) return 1;
    const HueSat hs = hueSat(c);
    float m = 1;
    if (s.keyOn[0]) {
        const float lo = s.keyLo[0];
        const float hi = s.keyHi[0];
        const float h = hs.hue;
        // A grey pixel has no hue: only a full range lets it through.
        if (hs.sat <= 0 && !hueRangeFull(lo, hi)) return s.invert ? 1.0f : 0.0f;
        const bool inside = lo <= hi ? (lo <= h && h <= hi) : (h >= lo || h <= hi);
        if (!inside) {
            const float dl = circleDistance(lo - h);
            const float dh = circleDistance(h - hi);
            const float wl = s.keyLs[0] > 0 ? smooth01(1 - dl / s.keyLs[0]) : 0.0f;
            const float wh = s.keyHs[0] > 0 ? smooth01(1 - dh / s.keyHs[0]) : 0.0f;
            m = m * std::max(wl, wh);
        }
    }
    if (s.keyOn[1]) m = m * keyRange(s, hs.sat, 1);
    if (s.keyOn[2]) m = m * keyRange(s, clamp01NaNToZero(luma3(c)), 2);
    return s.invert ? 1 - m : m;
}

void boxBlur(const MaskView& mask, float* scratch, int radius) {
    if (radius <= 0) return;
    for (int application = 0; application < 2; ++application) {
        boxAcross(mask, scratch, radius);
        boxDown(scratch, mask, radius);
    }
}

void edgeStepRow(const MaskView& mask, int y, float lo, float hi) {
    float* row = mask.row(y);
    for (int x = 0; x < mask.width; ++x) row[x] = smooth01((row[x] - lo) / (hi - lo));
}

void refineMask(const ProcessorSettings& s, const MaskView& mask, float* scratch) {
    for (int pass = 0; pass < s.keyDenoisePasses; ++pass) boxBlur(mask, scratch, 1);
    if (s.keyDenoisePasses >= 1) {
        const float lo = 0.5f * s.keyDenoiseEdge;
        const float hi = 1 - 0.5f * s.keyDenoiseEdge;
        platform::parallelFor(static_cast<size_t>(mask.height),
                              [&](size_t y) { edgeStepRow(mask, static_cast<int>(y), lo, hi); });
    }
    boxBlur(mask, scratch, s.keyBlurRadius);
}

}  // namespace tolvar
