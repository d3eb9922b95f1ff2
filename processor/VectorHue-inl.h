// The hue and saturation measures and the hue tables' reader over vectors, lane for lane the bits of hueSat
// (PixelFunctions.h) and readHue (Tables.h). Included once per vector target, hence the toggled guard.
#if defined(TOLVAR_PROCESSOR_VECTOR_HUE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_PROCESSOR_VECTOR_HUE_INL_H_
#undef TOLVAR_PROCESSOR_VECTOR_HUE_INL_H_
#else
#define TOLVAR_PROCESSOR_VECTOR_HUE_INL_H_
#endif

#include "processor/StageConstants.h"
#include "processor/VectorMaths-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// quickAtan2
HWY_INLINE VF QuickAtan2(VF y, VF x) {
    const DF d;
    const VF zero = hn::Zero(d);
    const VF ax = hn::Abs(x);
    const VF ay = hn::Abs(y);
    const VF mx = StdMax(ax, ay);
    const VF z = hn::Div(StdMin(ax, ay), mx);
    const VF z2 = hn::Mul(z, z);
    VF poly = hn::Add(hn::Set(d, kAtan9), hn::Mul(z2, hn::Set(d, kAtan11)));
    poly = hn::Add(hn::Set(d, kAtan7), hn::Mul(z2, poly));
    poly = hn::Add(hn::Set(d, kAtan5), hn::Mul(z2, poly));
    poly = hn::Add(hn::Set(d, kAtan3), hn::Mul(z2, poly));
    poly = hn::Add(hn::Set(d, kAtan1), hn::Mul(z2, poly));
    VF a = hn::Mul(z, poly);
    a = hn::IfThenElse(hn::Gt(ay, ax), hn::Sub(hn::Set(d, kHalfPi), a), a);
    a = hn::IfThenElse(hn::Lt(x, zero), hn::Sub(hn::Set(d, kPi), a), a);
    a = hn::IfThenElse(hn::Lt(y, zero), hn::Neg(a), a);
    return hn::IfThenElseZero(hn::Gt(mx, zero), a);
}

// hueSat's hue, in turns.
HWY_INLINE VF HueOf(VF r, VF g, VF b) {
    const DF d;
    const VF one = hn::Set(d, 1.0f);
    const VF y = hn::Mul(hn::Set(d, kHalfSqrt3), hn::Sub(g, b));
    const VF x = hn::Sub(r, hn::Mul(hn::Set(d, 0.5f), hn::Add(g, b)));
    VF h = hn::Mul(QuickAtan2(y, x), hn::Set(d, kInverseTurn));
    h = hn::IfThenElse(hn::Lt(h, hn::Zero(d)), hn::Add(h, one), h);
    return hn::IfThenElseZero(hn::Lt(h, one), h);
}

// hueSat's saturation.
HWY_INLINE VF SaturationOf(VF r, VF g, VF b) {
    const DF d;
    const VF mx = Largest(r, g, b);
    const VF mn = Smallest(r, g, b);
    return hn::IfThenElseZero(hn::Gt(mx, hn::Set(d, kHueBlack)), Clamp01NaNToZero(hn::Div(hn::Sub(mx, mn), mx)));
}

// readHue: hue inputs wrap, the others are clamped, so every lane reads inside the table.
HWY_INLINE VF ReadHue(const float* table, int n, VF v, bool wrap) {
    const DF d;
    const DI di;
    const VF size = hn::Set(d, static_cast<float>(n));
    VF a;
    if (wrap) {
        a = hn::Mul(v, size);
        a = hn::IfThenElseZero(hn::And(hn::Ge(a, hn::Zero(d)), hn::Lt(a, size)), a);
    } else {
        a = hn::Mul(Clamp01NaNToZero(v), size);
    }
    const VI i = hn::Min(Truncate(a), hn::Set(di, n - 1));
    VF below, above;
    GatherNeighbours(table, i, below, above);
    return hn::Add(below, hn::Mul(hn::Sub(above, below), hn::Sub(a, hn::ConvertTo(d, i))));
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
