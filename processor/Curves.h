// Piecewise cubic Hermite curves through points: the RGB and hue curves (monotone tangents of Fritsch and
// Carlson) and the look curves (shape-preserving PCHIP tangents). Evaluated in double.
#pragma once

#include "controls/CurvePoints.h"

#include <array>
#include <span>
#include <vector>

namespace tolvar {

struct HermiteCurve {
    static constexpr int kCapacity = 23;  // the look curves have the most knots
    int count = 0;
    std::array<double, kCapacity> x{};
    std::array<double, kCapacity> y{};
    std::array<double, kCapacity> m{};  // tangents
};

// How a curve with hue or a level on its horizontal axis continues past its first and last points.
enum class CurveEnds {
    Periodic,  // hue: the last two points repeat one turn before, the first two one turn after
    Flat,      // the first point repeats one unit before, the last one unit after
};

// Monotone tangents: averaged secants, zero at extrema, limited so that no segment overshoots.
void setMonotoneTangents(HermiteCurve& curve);

// Shape-preserving tangents: weighted harmonic mean of the neighbouring secants, end secants at the ends.
void setPchipTangents(HermiteCurve& curve);

// Holds the end values outside the points; a segment of zero width gives its right value.
double evaluateCurve(const HermiteCurve& curve, double input);

// Samples at x = i / (n - 1) for the n entries of out, each clamped to 0..1: 0.5 without points, the one y with
// one point, else the monotone curve through the points (sorted by x) extended past both ends. The curve editors
// and the processor's hue curve tables sample through here, so both see the same curve.
void sampleCurve(std::span<const CurvePoint> points, CurveEnds ends, std::span<float> out);

// Hue curves 0..2 (Hue vs Sat, Hue vs Hue, Hue vs Luma) have hue on their horizontal axis and wrap around;
// Luma vs Sat and Sat vs Sat extend flat.
constexpr CurveEnds hueCurveEnds(int curve) { return curve < 3 ? CurveEnds::Periodic : CurveEnds::Flat; }

// Hue curve `curve` through these points (as the editors read them), sampled at x = i / (n - 1), i = 0..n-1.
std::vector<float> sampleHueCurve(const CurvePoints& points, int curve, int n);

}  // namespace tolvar
