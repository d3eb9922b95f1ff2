// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "processor/ops/EllipseOffsets.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/ops/EllipseOffsets.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>

#ifndef TOLVAR_ELLIPSE_OFFSETS_CONSTANTS
#define TOLVAR_ELLIPSE_OFFSETS_CONSTANTS
namespace tolvar {
namespace {

constexpr int kMostSteps = 40;
constexpr double kSettled = 1e-9;  // a step this small ends the solve

}  // namespace
}  // namespace tolvar
#endif

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Each lane takes the scalar solve's steps, in its order of operations, and stops where the scalar one stops.
void EllipseOffsets(const double* f, double e, double cx, double cy, int count, double* g) {
    const hn::ScalableTag<double> d;
    using V = hn::Vec<decltype(d)>;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const V ev = hn::Set(d, e), cxv = hn::Set(d, cx), cyv = hn::Set(d, cy);
    const V ee = hn::Mul(ev, ev), twoEE = hn::Mul(hn::Mul(hn::Set(d, 2.0), ev), ev);
    const V one = hn::Set(d, 1.0), minusTwo = hn::Set(d, -2.0), settled = hn::Set(d, kSettled);
    int i = 0;
    for (; i + lanes <= count; i += lanes) {
        const V fv = hn::LoadU(d, f + i);
        const V ff = hn::Mul(fv, fv), minusTwoFF = hn::Mul(hn::Mul(minusTwo, fv), fv);
        const V fromE = hn::Sub(ev, cyv), fromF = hn::Sub(fv, cxv);
        V gv = hn::IfThenElse(hn::Lt(fromE, fromF), fromF, fromE);  // std::max(e - cy, f - cx)
        auto moving = hn::Eq(gv, gv);
        for (int step = 0; step < kMostSteps && !hn::AllFalse(d, moving); ++step) {
            const V ax = hn::Add(cxv, gv), ay = hn::Add(cyv, gv);
            const V value = hn::Sub(hn::Add(hn::Div(ff, hn::Mul(ax, ax)), hn::Div(ee, hn::Mul(ay, ay))), one);
            const V slope = hn::Sub(hn::Div(minusTwoFF, hn::Mul(hn::Mul(ax, ax), ax)),
                                    hn::Div(twoEE, hn::Mul(hn::Mul(ay, ay), ay)));
            const V move = hn::Div(value, slope);
            gv = hn::IfThenElse(moving, hn::Sub(gv, move), gv);
            moving = hn::AndNot(hn::Lt(hn::Abs(move), settled), moving);
        }
        hn::StoreU(gv, d, g + i);
    }
    for (; i < count; ++i) g[i] = ellipseOffset(f[i], e, cx, cy);
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tolvar {

HWY_EXPORT(EllipseOffsets);

// Newton from the left, where the function is positive, decreasing and convex, so every step stays where
// both half-axes are positive.
double ellipseOffset(double f, double e, double cx, double cy) {
    double g = std::max(e - cy, f - cx);
    for (int step = 0; step < kMostSteps; ++step) {
        const double ax = cx + g;
        const double ay = cy + g;
        const double value = f * f / (ax * ax) + e * e / (ay * ay) - 1;
        const double slope = -2 * f * f / (ax * ax * ax) - 2 * e * e / (ay * ay * ay);
        const double move = value / slope;
        g -= move;
        if (std::fabs(move) < kSettled) break;
    }
    return g;
}

void ellipseOffsets(const double* f, double e, double cx, double cy, int count, double* g) {
    HWY_DYNAMIC_DISPATCH(EllipseOffsets)(f, e, cx, cy, count, g);
}

}  // namespace tolvar
#endif
