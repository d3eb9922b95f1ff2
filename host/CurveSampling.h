// Monotone cubic Hermite curves through control points (Fritsch–Carlson tangents), as the curve
// editors and the curve selectors see them.
#pragma once

#include "host/ControlValueOps.h"

#include <vector>

namespace tolvar {

// How a curve continues past its first and last points.
enum class CurveEnds {
    Periodic,  // hue on the horizontal axis: the last two points repeat one turn before, the first two after
    Flat,      // the first point repeats one unit before, the last one after
};

// Tangents at the knots: secants (0 where x does not rise), averaged inside unless they change sign,
// then each segment's pair scaled back into the circle of radius 3 from left to right.
std::vector<double> monotoneTangents(const CurvePoints& knots);

// The curve through the knots at t: the end values outside them, the Hermite cubic of the segment inside.
double evaluateMonotone(const CurvePoints& knots, const std::vector<double>& tangents, double t);

// n samples at x = i / (n - 1) of the curve through points (sorted by x), each clamped to 0..1;
// 0.5 everywhere without points, the one y with one point.
std::vector<float> sampleCurve(const CurvePoints& points, CurveEnds ends, int n);

}  // namespace tolvar
