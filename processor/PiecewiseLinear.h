// Piecewise-linear functions over knots, holding their end values outside the knots.
#pragma once

#include <array>
#include <cstddef>

namespace tolvar {

// A value exactly on an inner knot is read on the segment below it; NaN reads as the first value.
template <size_t N>
double piecewiseLinear(const std::array<double, N>& knots, const std::array<double, N>& values, double x) {
    if (!(x > knots[0])) return values[0];
    for (size_t k = 0; k + 1 < N; ++k) {
        if (x <= knots[k + 1])
            return values[k] + (values[k + 1] - values[k]) * (x - knots[k]) / (knots[k + 1] - knots[k]);
    }
    return values[N - 1];
}

}  // namespace tolvar
