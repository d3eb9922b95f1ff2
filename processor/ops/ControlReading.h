// How operations read control values: checkboxes by their whole part, percentages, and whole numbers kept
// inside the int range.
#pragma once

#include "controls/ControlValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace tolvar {

inline bool checked(const ControlValues& values, int slotNumber) { return std::trunc(values.at(slotNumber)) != 0; }

inline double percent(const ControlValues& values, int slotNumber) { return values.at(slotNumber) / 100; }

// value + 0.5 truncated, kept inside the int range; NaN gives 0.
inline int32_t truncatedHalfUp(double value) {
    const double t = std::trunc(value + 0.5);
    if (!(t == t)) return 0;
    return static_cast<int32_t>(std::clamp(t, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Nearest integer, halves away from zero, kept inside the int range; NaN gives 0.
inline int32_t nearestInt(double value) {
    if (!(value == value)) return 0;
    return static_cast<int32_t>(
        std::clamp(std::round(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace tolvar
