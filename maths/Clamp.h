// Clamping into 0..1. The two functions differ only in what they make of a value that is not a number, so the
// name says which rule a caller relies on.
#pragma once

#include <concepts>

namespace tolvar {

// A value that is not a number stays so (as std::clamp leaves it), and -0 stays -0.
template <std::floating_point T>
constexpr T clamp01KeepNaN(T v) {
    return v < 0 ? T(0) : v > 1 ? T(1) : v;
}

// A value that is not a number counts as 0, and so does -0.
template <std::floating_point T>
constexpr T clamp01NaNToZero(T v) {
    return v > 0 ? (v < 1 ? v : T(1)) : T(0);
}

}  // namespace tolvar
