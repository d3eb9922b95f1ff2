/*
 * Turns a few control points into evenly spaced samples of a smooth curve that does not overshoot
 * between them. sampleCurve extends the points past both ends, computes one tangent per knot and
 * then evaluates a cubic at each sample position, so knots and tangents must come from the same
 * list. Nothing is kept between calls.
 */
#include "host/CurveSampling.h"

#include <cmath>

namespace tolvar {

namespace {

constexpr double kTangentRadius = 3.0;  // Fritsch–Carlson: monotone while (a, b) stays within this circle

CurvePoints extendedKnots(const CurvePoints& points, CurveEnds ends) {
    CurvePoints knots;
    knots.reserve(points.size() + 4);
    const size_t n = points.size();
    if (ends == CurveEnds::Periodic) {
        // Needs at least two points, which sampleCurve ensures; with fewer, n - 2 would wrap
        // around. Points at 0.1, 0.5 and 0.9 give knots at -0.5, -0.1, 0.1, 0.5, 0.9, 1.1 and 1.5.
        for (size_t i = n - 2; i < n; ++i) knots.push_back({points[i].x - 1.0, points[i].y});
        knots.insert(knots.end(), points.begin(), points.end());
        for (size_t i = 0; i < 2; ++i) knots.push_back({points[i].x + 1.0, points[i].y});
    } else {
        // The repeated y makes the outer secants 0, so the curve also leaves its first point and
        // reaches its last with zero slope.
        knots.push_back({points.front().x - 1.0, points.front().y});
        knots.insert(knots.end(), points.begin(), points.end());
        knots.push_back({points.back().x + 1.0, points.back().y});
    }
    return knots;
}

}  // namespace

std::vector<double> monotoneTangents(const CurvePoints& knots) {
    const size_t n = knots.size();
    std::vector<double> tangents(n, 0.0);
    if (n < 2) return tangents;
    std::vector<double> secants(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        const double dx = knots[i + 1].x - knots[i].x;
        secants[i] = dx > 0 ? (knots[i + 1].y - knots[i].y) / dx : 0.0;
    }
    tangents.front() = secants.front();
    tangents.back() = secants.back();
    for (size_t i = 1; i + 1 < n; ++i)
        tangents[i] = secants[i - 1] * secants[i] <= 0 ? 0.0 : (secants[i - 1] + secants[i]) / 2;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (secants[i] == 0) {
            // A level segment needs level tangents at both ends, or the cubic would bulge between
            // two equal values.
            tangents[i] = tangents[i + 1] = 0.0;
            continue;
        }
        const double a = tangents[i] / secants[i];
        const double b = tangents[i + 1] / secants[i];
        const double radius2 = a * a + b * b;
        // Secants 7, 1 and 5 give the middle segment a = 4 and b = 3, a radius of 5, so its
        // tangents shrink by 0.6 to 2.4 and 1.8.
        if (radius2 > kTangentRadius * kTangentRadius) {
            const double scale = kTangentRadius / std::sqrt(radius2);
            tangents[i] *= scale;
            tangents[i + 1] *= scale;
        }
    }
    return tangents;
}

double evaluateMonotone(const CurvePoints& knots, const std::vector<double>& tangents, double t) {
    if (t <= knots.front().x) return knots.front().y;
    if (t >= knots.back().x) return knots.back().y;
    // The search stops at the last segment at the latest, so k + 1 stays a valid index.
    size_t k = 0;
    while (k + 2 < knots.size() && !(knots[k].x <= t && t < knots[k + 1].x)) ++k;
    const double h = knots[k + 1].x - knots[k].x;
    if (h == 0) return knots[k + 1].y;
    const double u = (t - knots[k].x) / h;
    const double u2 = u * u;
    const double u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * knots[k].y + (u3 - 2 * u2 + u) * h * tangents[k] +
           (3 * u2 - 2 * u3) * knots[k + 1].y + (u3 - u2) * h * tangents[k + 1];
}

std::vector<float> sampleCurve(const CurvePoints& points, CurveEnds ends, int n) {
    std::vector<float> samples(n > 0 ? n : 0, 0.5f);
    if (points.empty()) return samples;
    if (points.size() == 1) {
        for (float& sample : samples) sample = static_cast<float>(points.front().y);
        return samples;
    }
    const CurvePoints knots = extendedKnots(points, ends);
    const std::vector<double> tangents = monotoneTangents(knots);
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
        const double value = evaluateMonotone(knots, tangents, t);
        samples[i] = static_cast<float>(value < 0 ? 0.0 : value > 1 ? 1.0 : value);
    }
    return samples;
}

}  // namespace tolvar
