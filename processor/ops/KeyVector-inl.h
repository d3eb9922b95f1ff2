// The key's vector steps: keyOf and shownMask over a run held as planes, lane for lane the scalar steps' bits.
#if defined(TOLVAR_OPS_KEY_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_KEY_VECTOR_INL_H_
#undef TOLVAR_OPS_KEY_VECTOR_INL_H_
#else
#define TOLVAR_OPS_KEY_VECTOR_INL_H_
#endif

#include "processor/VectorHue-inl.h"
#include "processor/VectorMaths-inl.h"
#include "processor/ops/Key.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// The weight of one side of a range: smooth01(1 - distance / softness), or 0 without softness.
HWY_INLINE VF SoftEdge(VF distance, float softness) {
    const DF d;
    if (!(softness > 0)) return hn::Zero(d);
    return Smooth01(hn::Sub(hn::Set(d, 1.0f), hn::Div(distance, hn::Set(d, softness))));
}

// keyRange: 1 inside, fading to 0 over the softness outside.
HWY_INLINE VF KeyRange(const KeySettings& s, VF v, int range) {
    const DF d;
    const VF lo = hn::Set(d, s.keyLo[range]);
    const VF hi = hn::Set(d, s.keyHi[range]);
    const VF below = SoftEdge(hn::Sub(lo, v), s.keyLs[range]);
    const VF above = SoftEdge(hn::Sub(v, hi), s.keyHs[range]);
    return hn::IfThenElse(hn::Lt(v, lo), below, hn::IfThenElse(hn::Gt(v, hi), above, hn::Set(d, 1.0f)));
}

// Distance along the hue circle, 0..1.
HWY_INLINE VF CircleDistance(VF v) { return hn::Sub(v, hn::Floor(v)); }

// keyOf
HWY_INLINE VF KeyOf(const KeySettings& s, VF r, VF g, VF b) {
    const DF d;
    const VF one = hn::Set(d, 1.0f);
    if (s.keyAll) return one;
    const VF sat = SaturationOf(r, g, b);
    VF m = one;
    MF grey = hn::Lt(one, hn::Zero(d));  // none
    if (s.keyOn[0]) {
        const float lo = s.keyLo[0];
        const float hi = s.keyHi[0];
        const VF vlo = hn::Set(d, lo), vhi = hn::Set(d, hi);
        const VF h = HueOf(r, g, b);
        // A grey pixel has no hue: only a full range lets it through.
        if (!hueRangeFull(lo, hi)) grey = hn::Le(sat, hn::Zero(d));
        const MF inside = lo <= hi ? hn::And(hn::Le(vlo, h), hn::Le(h, vhi)) : hn::Or(hn::Ge(h, vlo), hn::Le(h, vhi));
        const VF wl = SoftEdge(CircleDistance(hn::Sub(vlo, h)), s.keyLs[0]);
        const VF wh = SoftEdge(CircleDistance(hn::Sub(h, vhi)), s.keyHs[0]);
        m = hn::IfThenElse(inside, m, hn::Mul(m, StdMax(wl, wh)));
    }
    if (s.keyOn[1]) m = hn::Mul(m, KeyRange(s, sat, 1));
    if (s.keyOn[2]) m = hn::Mul(m, KeyRange(s, Clamp01NaNToZero(Luma(r, g, b)), 2));
    if (s.invert) m = hn::Sub(one, m);
    return hn::IfThenElse(grey, s.invert ? one : hn::Zero(d), m);
}

// shownMask, in place.
HWY_INLINE void ShownMask(const KeySettings& s, VF& r, VF& g, VF& b, VF m) {
    if (s.maskMode <= 0) {  // Color/Gray
        const VF Y = Luma(r, g, b);
        r = Lerp(Y, r, m);
        g = Lerp(Y, g, m);
        b = Lerp(Y, b, m);
    } else if (s.maskMode == 1) {  // Color/Black
        r = hn::Mul(r, m);
        g = hn::Mul(g, m);
        b = hn::Mul(b, m);
    } else {  // White/Black
        r = g = b = m;
    }
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
