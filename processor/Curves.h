// Piecewise cubic Hermite curves through points: the RGB and hue curves (monotone tangents of Fritsch and
// Carlson) and the look curves (shape-preserving PCHIP tangents). Evaluated in double.
#pragma once

#include <array>

namespace tolvar {

struct HermiteCurve {
    static constexpr int kCapacity = 23;  // the look curves have the most knots
    int count = 0;
    std::array<double, kCapacity> x{};
    std::array<double, kCapacity> y{};
    std::array<double, kCapacity> m{};  // tangents
};

// Monotone tangents: averaged secants, zero at extrema, limited so that no segment overshoots.
void setMonotoneTangents(HermiteCurve& curve);

// Shape-preserving tangents: weighted harmonic mean of the neighbouring secants, end secants at the ends.
void setPchipTangents(HermiteCurve& curve);

// Holds the end values outside the points; a segment of zero width gives its right value.
double evaluateCurve(const HermiteCurve& curve, double input);

}  // namespace tolvar
