// The per-pixel helpers that stage A, the key and stage B share. A colour is three single-precision video
// values in red, green, blue order; nothing here clamps unless it says so.
#pragma once

#include "maths/Clamp.h"
#include "maths/Colour.h"
#include "processor/SettingTypes.h"
#include "processor/StageConstants.h"
#include "processor/Tables.h"

#include <algorithm>
#include <cmath>

namespace tolvar {

struct Lut;

using Rgb = Float3;

// The stages take a row in runs of up to this many pixels: each step passes over the whole run before the next
// begins, so that the processor overlaps the pixels' work; every pixel meets the same steps in the same order.
constexpr int kPixelRun = 64;

inline float luma3(float r, float g, float b) { return kLumaR * r + kLumaG * g + kLumaB * b; }
inline float luma3(const Rgb& c) { return luma3(c[0], c[1], c[2]); }

inline float smooth01(float t) {
    t = clamp01NaNToZero(t);
    return t * t * (3 - 2 * t);
}

inline Rgb lerp(const Rgb& from, const Rgb& to, float t) {
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
}

inline float largest(const Rgb& c) { return std::max(c[0], std::max(c[1], c[2])); }
inline float smallest(const Rgb& c) { return std::min(c[0], std::min(c[1], c[2])); }

// Polynomial arctangent (the kAtan coefficients).
inline float quickAtan2(float y, float x) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float mx = std::max(ax, ay);
    const float mn = std::min(ax, ay);
    if (!(mx > 0)) return 0;
    const float z = mn / mx;
    const float z2 = z * z;
    float a = z * (kAtan1 + z2 * (kAtan3 + z2 * (kAtan5 + z2 * (kAtan7 + z2 * (kAtan9 + z2 * kAtan11)))));
    if (ay > ax) a = kHalfPi - a;
    if (x < 0) a = kPi - a;
    return y < 0 ? -a : a;
}

struct HueSat {
    float hue;  // turns: red 0, green 1/3, blue 2/3
    float sat;  // 0..1
};

inline HueSat hueSat(const Rgb& c) {
    const float mx = largest(c);
    const float mn = smallest(c);
    const float s = mx > kHueBlack ? clamp01NaNToZero((mx - mn) / mx) : 0.0f;
    float h = quickAtan2(kHalfSqrt3 * (c[1] - c[2]), c[0] - 0.5f * (c[1] + c[2])) * kInverseTurn;
    if (h < 0) h += 1;
    if (!(h < 1)) h = 0;
    return {h, s};
}

inline Rgb toLight(const Rgb& c) { return {videoToLight(c[0]), videoToLight(c[1]), videoToLight(c[2])}; }
inline Rgb toVideo(const Rgb& l) { return {lightToVideo(l[0]), lightToVideo(l[1]), lightToVideo(l[2])}; }

// The saturation factor actually applied when k > 1 is asked of a light colour with luma Y: strongly
// saturated colours receive less of the boost, fully saturated ones none.
float satEase(float k, float Y, float mn, float mx);

inline Rgb saturateLight(const Rgb& l, float k) {
    const float Y = luma3(l);
    if (k > 1) k = satEase(k, Y, smallest(l), largest(l));
    return {Y + (l[0] - Y) * k, Y + (l[1] - Y) * k, Y + (l[2] - Y) * k};
}

// Saturation applied in light to a run of up to kPixelRun video colours, in place.
inline void saturateVideo(Rgb* c, int count, float k) {
    Rgb l[kPixelRun];
    for (int i = 0; i < count; ++i) l[i] = toLight(c[i]);
    for (int i = 0; i < count; ++i) l[i] = saturateLight(l[i], k);
    for (int i = 0; i < count; ++i) c[i] = toVideo(l[i]);
}

// Sharpening takes the luminance of the detail only; softening (s < 0) moves each channel toward its blur.
inline Rgb sharpenPx(const Rgb& c, float s, const Rgb& d) {
    Rgb l = toLight(c);
    if (s > 0) {
        const float dy = luma3(d);
        for (float& channel : l) channel = channel - s * dy;
    } else {
        for (int ch = 0; ch < 3; ++ch) l[ch] = l[ch] - s * d[ch];
    }
    return toVideo(l);
}

// A colour through a loaded LUT: its 1D rows first (when present), then its 3D table, trilinearly.
Rgb lutApply(const Lut& lut, const Rgb& c);

}  // namespace tolvar
