// The transfer tables and the saturation easing every step reads, and the table readers shared with the card's
// kernels.
// A video value is display-referred (0 black, 1 white); light is video^2.4, a sign-keeping power outside 0..1.
#pragma once

#include "maths/Clamp.h"
#include "maths/Colour.h"
#include "processor/SettingTypes.h"

#include <array>
#include <cmath>

namespace tolvar {

// The transfer tables' builders. decode: video to light. encode: read at the fourth root of light, gives video.
Table buildDecodeTable();
Table buildEncodeTable();

// Process-wide transfer tables, built once on first use (safe when several threads arrive together). Inline,
// so that a per-pixel read costs no call.
inline const Table& decodeTable() {
    static const Table table = buildDecodeTable();
    return table;
}
inline const Table& encodeTable() {
    static const Table table = buildEncodeTable();
    return table;
}

// The light of each table point i / kTableN, i = 0 .. kTableN, in double: the start of every table a cold
// frame builds over video values, computed once for all of them.
const std::array<double, kTableSize>& tablePointLight();

// Saturation factor actually applied: row = pixel saturation i / 10, column = requested factor 1 + j / 10.
extern const std::array<std::array<float, kSatEaseSize>, kSatEaseSize> satEaseTable;

// Linear read of a table of n intervals over 0..1; the end intervals extend beyond 0..1.
inline float readTable(const float* table, int n, float v) {
    const float a = v * static_cast<float>(n);
    const int i = a > 0 ? (a < static_cast<float>(n - 1) ? static_cast<int>(a) : n - 1) : 0;
    return table[i] + (table[i + 1] - table[i]) * (a - static_cast<float>(i));
}

// A 0..1 curve continued with slope 1 outside 0..1; NaN reads as 0.
inline float through(const float* table, float v) {
    if (!(v > 0)) return table[0] + (std::isnan(v) ? 0.0f : v);
    if (v >= 1) return table[kTableN] + (v - 1);
    return readTable(table, kTableN, v);
}

// The transfer between video values and light that every operation working in light uses: the tables over 0..1
// (light read at the fourth root), the power itself outside.
inline float videoToLight(float v) {
    if (v >= 0 && v <= 1) return readTable(decodeTable().data(), kTableN, v);
    return std::copysign(std::pow(std::fabs(v), kGamma), v);
}

inline float lightToVideo(float l) {
    if (l >= 0 && l <= 1) return readTable(encodeTable().data(), kTableN, std::sqrt(std::sqrt(l)));
    return std::copysign(std::pow(std::fabs(l), 1.0f / kGamma), l);
}

// Hue inputs wrap (anything outside 0..1 or NaN reads at 0); luma and saturation inputs are clamped.
inline float readHue(const float* table, int n, float v, bool wrap) {
    float a;
    if (wrap) {
        a = v * static_cast<float>(n);
        if (!(a >= 0) || a >= static_cast<float>(n)) a = 0;
    } else {
        a = clamp01NaNToZero(v) * static_cast<float>(n);
    }
    const int i = static_cast<int>(a) < n - 1 ? static_cast<int>(a) : n - 1;
    return table[i] + (table[i + 1] - table[i]) * (a - static_cast<float>(i));
}

}  // namespace tolvar
