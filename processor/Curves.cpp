/*
 * Fits a smooth curve through control points and samples it into a table of floats. sampleCurve
 * limits the points, extendedMonotoneCurve adds neighbours beyond both ends and sets the tangents,
 * and evaluateCurve reads each sample from the cubic Hermite segment around it. Tangents must be
 * set before evaluation, and points must come in ascending x, since the segment search relies on
 * it.
 */
#include "processor/Curves.h"

#include "maths/Clamp.h"

#include <algorithm>
#include <cmath>

namespace tolvar {

namespace {

// Slope of segment k, or 0 when its points share an x, which would otherwise divide by zero.
double secant(const HermiteCurve& curve, int k) {
    const double dx = curve.x[k + 1] - curve.x[k];
    return dx > 0 ? (curve.y[k + 1] - curve.y[k]) / dx : 0.0;
}

using Secants = std::array<double, HermiteCurve::kCapacity>;

// The secant of every segment; both tangent methods take the end secants as the end tangents.
Secants secantsWithEndTangents(HermiteCurve& curve) {
    // Needs at least two points, or n - 2 falls outside the array; both callers return early below
    // that.
    const int n = curve.count;
    Secants d{};
    for (int k = 0; k + 1 < n; ++k) d[k] = secant(curve, k);
    curve.m[0] = d[0];
    curve.m[n - 1] = d[n - 2];
    return d;
}

}  // namespace

void setMonotoneTangents(HermiteCurve& curve) {
    const int n = curve.count;
    if (n < 2) {
        curve.m[0] = 0;
        return;
    }
    const Secants d = secantsWithEndTangents(curve);
    // Where the slope changes sign or is flat on one side the tangent is 0, so a peak stays at its
    // point. Otherwise it is the mean: secants 1 and 3 give 2.
    for (int k = 1; k + 1 < n; ++k) curve.m[k] = d[k - 1] * d[k] <= 0 ? 0.0 : (d[k - 1] + d[k]) / 2;
    // Segment by segment, so a limit applied to one segment's right end is seen by the next.
    for (int k = 0; k + 1 < n; ++k) {
        // A flat segment needs level tangents at both ends, or the cubic would bulge between two
        // equal values.
        if (d[k] == 0) {
            curve.m[k] = 0;
            curve.m[k + 1] = 0;
            continue;
        }
        const double a = curve.m[k] / d[k];
        const double b = curve.m[k + 1] / d[k];
        const double length2 = a * a + b * b;
        // Tangents too steep for their secant would make the segment overshoot, so the pair of
        // ratios is scaled back to length 3: a = 4 and b = 3 have length 5, tau is 0.6, and they
        // become 2.4 and 1.8.
        if (length2 > 9) {
            const double tau = 3 / std::sqrt(length2);
            curve.m[k] *= tau;
            curve.m[k + 1] *= tau;
        }
    }
}

void setPchipTangents(HermiteCurve& curve) {
    const int n = curve.count;
    if (n < 2) {
        curve.m[0] = 0;
        return;
    }
    const Secants d = secantsWithEndTangents(curve);
    for (int k = 1; k + 1 < n; ++k) {
        if (d[k - 1] * d[k] <= 0) {
            curve.m[k] = 0;
            continue;
        }
        const double h0 = curve.x[k] - curve.x[k - 1];
        const double h1 = curve.x[k + 1] - curve.x[k];
        const double w1 = 2 * h1 + h0;
        const double w2 = h1 + 2 * h0;
        // A harmonic mean weighted by the segment widths, which leans towards the gentler slope:
        // equal widths with secants 1 and 3 give 6 / (3 + 1) = 1.5. The sign test above has ruled
        // out zero secants.
        curve.m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
    }
}

double evaluateCurve(const HermiteCurve& curve, double input) {
    const int n = curve.count;
    if (n < 1) return 0;
    if (input <= curve.x[0]) return curve.y[0];
    if (input >= curve.x[n - 1]) return curve.y[n - 1];
    for (int k = 0; k + 1 < n; ++k) {
        // Half-open, so a zero-width segment never matches: with x at 0, 0.5, 0.5 and 1, input 0.5
        // takes the y of the second 0.5, and the curve steps there.
        if (!(curve.x[k] <= input && input < curve.x[k + 1])) continue;
        const double h = curve.x[k + 1] - curve.x[k];
        if (h <= 0) return curve.y[k + 1];
        const double t = (input - curve.x[k]) / h;
        const double t2 = t * t;
        const double t3 = t2 * t;
        // Tangents are slopes per unit of x while t runs from 0 to 1, hence the factor h.
        return curve.y[k] * (2 * t3 - 3 * t2 + 1) + h * curve.m[k] * (t3 - 2 * t2 + t) +
               curve.y[k + 1] * (3 * t2 - 2 * t3) + h * curve.m[k + 1] * (t3 - t2);
    }
    return curve.y[n - 1];  // NaN input
}

namespace {

HermiteCurve extendedMonotoneCurve(std::span<const CurvePoint> points, CurveEnds ends) {
    HermiteCurve curve;
    const auto add = [&curve](double x, double y) {
        curve.x[curve.count] = x;
        curve.y[curve.count] = y;
        ++curve.count;
    };
    const size_t n = points.size();
    if (ends == CurveEnds::Periodic) {
        // Copies of the last two points, one period earlier, let the curve run through the wrap
        // with a true neighbour on each side: x at 0.2, 0.6 and 0.9 gains -0.4 and -0.1 here, then
        // 1.2 and 1.6 at the other end. Needs two points.
        add(points[n - 2].x - 1, points[n - 2].y);
        add(points[n - 1].x - 1, points[n - 1].y);
    } else {
        // The added point repeats the first y, so its segment is flat and the curve leaves the
        // first real point with tangent 0.
        add(points[0].x - 1, points[0].y);
    }
    for (const CurvePoint& point : points) add(point.x, point.y);
    if (ends == CurveEnds::Periodic) {
        add(points[0].x + 1, points[0].y);
        add(points[1].x + 1, points[1].y);
    } else {
        add(points[n - 1].x + 1, points[n - 1].y);
    }
    setMonotoneTangents(curve);
    return curve;
}

}  // namespace

void sampleCurve(std::span<const CurvePoint> points, CurveEnds ends, std::span<float> out) {
    constexpr size_t kMostPoints = HermiteCurve::kCapacity - 4;  // room for the extension at both ends
    // Points beyond the limit are dropped from the end; a periodic curve then adds four and fills
    // the capacity exactly.
    if (points.size() > kMostPoints) points = points.first(kMostPoints);
    if (points.size() < 2) {
        const float constant = points.empty() ? 0.5f : static_cast<float>(points[0].y);
        for (float& value : out) value = constant;
        return;
    }
    const HermiteCurve curve = extendedMonotoneCurve(points, ends);
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i) {
        // Samples include both 0 and 1: five of them fall at 0, 0.25, 0.5, 0.75 and 1. A lone
        // sample sits at 0, avoiding a division by zero.
        const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        const double value = evaluateCurve(curve, t);
        out[i] = static_cast<float>(clamp01KeepNaN(value));
    }
}

std::vector<float> sampleHueCurve(const CurvePoints& points, int curve, int n) {
    // A negative n gives an empty table instead of wrapping to a huge size.
    std::vector<float> samples(static_cast<size_t>(std::max(n, 0)));
    sampleCurve(points, hueCurveEnds(curve), samples);
    return samples;
}

}  // namespace tolvar
