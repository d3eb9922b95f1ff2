// The value types every operation's settings are made of: flags, colour triples and the tables the pixel steps
// read, and what the settings need of the host's frame geometry.
#pragma once

#include "processor/StageConstants.h"

#include <array>
#include <cstdint>

namespace tolvar {

using Flag = uint8_t;  // 0 or 1
using Float3 = std::array<float, 3>;

// A table over 0..1 (kTableN intervals) and the entry that closes its last interval.
constexpr int kTableSize = kTableN + 1;
using Table = std::array<float, kTableSize>;

// A downsample factor as the host gives it; it counts as 1 unless num > 0 and den != 0.
struct DownsampleFactor {
    int32_t num = 1;
    uint32_t den = 1;
};

// What the settings need of the host's input record. A host without one passes layer size 0, origin 0 and
// its render scale times 1000 over 1000 as both factors.
struct HostGeometry {
    int32_t layerWidth = 0;
    int32_t layerHeight = 0;
    DownsampleFactor downsampleX;
    DownsampleFactor downsampleY;
    int32_t originX = 0;  // rendered area within the layer
    int32_t originY = 0;
};

// The horizontal frame scale of a downsample factor (1 when the host gives none).
inline double frameScaleOf(const DownsampleFactor& factor) {
    return factor.num > 0 && factor.den != 0 ? static_cast<double>(factor.num) / factor.den : 1.0;
}

}  // namespace tolvar
