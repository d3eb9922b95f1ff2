// The per-pixel helpers of the vector steps: table reads, the transfer to light and back, the colour
// measures. Each gives the bits its scalar twin in PixelFunctions.h and Tables.h gives, lane by lane: the
// same operations in the same order, no fused multiply-add, the library's own std::max and std::min rules
// for NaN and signed zeros, and lanes outside the tables' range finished by the scalar code itself.
// Included once per vector target (Highway's foreach_target), hence the toggled guard.
#if defined(TOLVAR_PROCESSOR_VECTOR_MATHS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_PROCESSOR_VECTOR_MATHS_INL_H_
#undef TOLVAR_PROCESSOR_VECTOR_MATHS_INL_H_
#else
#define TOLVAR_PROCESSOR_VECTOR_MATHS_INL_H_
#endif

#include "processor/ColourPlanes.h"

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using MF = hn::Mask<DF>;

// std::max(a, b) and std::min(a, b): a unless the comparison picks b, so NaN and -0 come out as there.
HWY_INLINE VF StdMax(VF a, VF b) { return hn::IfThenElse(hn::Lt(a, b), b, a); }
HWY_INLINE VF StdMin(VF a, VF b) { return hn::IfThenElse(hn::Lt(b, a), b, a); }

HWY_INLINE VF Largest(VF r, VF g, VF b) { return StdMax(r, StdMax(g, b)); }
HWY_INLINE VF Smallest(VF r, VF g, VF b) { return StdMin(r, StdMin(g, b)); }

HWY_INLINE VF Luma(VF r, VF g, VF b) {
    const DF d;
    return hn::Add(hn::Add(hn::Mul(hn::Set(d, kLumaR), r), hn::Mul(hn::Set(d, kLumaG), g)),
                   hn::Mul(hn::Set(d, kLumaB), b));
}

// from + (to - from) * t
HWY_INLINE VF Lerp(VF from, VF to, VF t) { return hn::Add(from, hn::Mul(hn::Sub(to, from), t)); }

// clamp01NaNToZero
HWY_INLINE VF Clamp01NaNToZero(VF v) {
    const DF d;
    const VF one = hn::Set(d, 1.0f);
    return hn::IfThenElseZero(hn::Gt(v, hn::Zero(d)), hn::IfThenElse(hn::Lt(v, one), v, one));
}

// smooth01
HWY_INLINE VF Smooth01(VF t) {
    const DF d;
    t = Clamp01NaNToZero(t);
    return hn::Mul(hn::Mul(t, t), hn::Sub(hn::Set(d, 3.0f), hn::Mul(hn::Set(d, 2.0f), t)));
}

// std::pow(x, y) in the lanes where x > 0, within a few units in the last place (exp of y log x); the other
// lanes hold no useful value and the caller selects them away.
HWY_INLINE VF PowPositive(VF x, VF y) {
    const DF d;
    return hn::Exp(d, hn::Mul(y, hn::Log(d, x)));
}

// The whole part toward zero, as the scalar cast; callers keep the value inside an index range first.
HWY_INLINE VI Truncate(VF v) { return hn::ConvertTo(DI(), v); }

// readTable: linear read of a table of n intervals over 0..1, the end intervals extended.
HWY_INLINE VF ReadTable(const float* table, int n, VF v) {
    const DF d;
    const DI di;
    const VF a = hn::Mul(v, hn::Set(d, static_cast<float>(n)));
    const VF last = hn::Set(d, static_cast<float>(n - 1));
    // a in (0, n - 1): its whole part; at or past n - 1: n - 1; otherwise (NaN too) 0.
    const VI i = hn::IfThenElseZero(hn::RebindMask(di, hn::Gt(a, hn::Zero(d))), Truncate(hn::IfThenElse(hn::Lt(a, last), a, last)));
    const VF below = hn::GatherIndex(d, table, i);
    const VF above = hn::GatherIndex(d, table + 1, i);
    return hn::Add(below, hn::Mul(hn::Sub(above, below), hn::Sub(a, hn::ConvertTo(d, i))));
}

// through: a 0..1 curve continued with slope 1 outside 0..1; NaN reads as 0.
HWY_INLINE VF Through(const float* table, VF v) {
    const DF d;
    const VF zero = hn::Zero(d);
    const VF one = hn::Set(d, 1.0f);
    const VF inside = ReadTable(table, kTableN, v);
    const VF below = hn::Add(hn::Set(d, table[0]), hn::IfThenZeroElse(hn::IsNaN(v), v));
    const VF above = hn::Add(hn::Set(d, table[kTableN]), hn::Sub(v, one));
    return hn::IfThenElse(hn::Gt(v, zero), hn::IfThenElse(hn::Ge(v, one), above, inside), below);
}

// Replaces the lanes of `result` outside `inside` by scalar(v) of that lane; costs nothing while every lane
// is inside, as nearly all are in pictures within 0..1.
template <class Scalar>
HWY_INLINE VF FinishOutside(MF inside, VF v, VF result, Scalar scalar) {
    const DF d;
    if (HWY_LIKELY(hn::AllTrue(d, inside))) return result;
    HWY_ALIGN float values[hn::MaxLanes(d)];
    HWY_ALIGN float results[hn::MaxLanes(d)];
    hn::Store(v, d, values);
    hn::Store(result, d, results);
    const size_t lanes = hn::Lanes(d);
    HWY_ALIGN float keep[hn::MaxLanes(d)];
    hn::Store(hn::IfThenElseZero(inside, hn::Set(d, 1.0f)), d, keep);
    for (size_t k = 0; k < lanes; ++k)
        if (keep[k] == 0) results[k] = scalar(values[k]);
    return hn::Load(d, results);
}

// vigLin: video to light.
HWY_INLINE VF ToLight(VF v) {
    const DF d;
    const MF inside = hn::And(hn::Ge(v, hn::Zero(d)), hn::Le(v, hn::Set(d, 1.0f)));
    return FinishOutside(inside, v, ReadTable(decodeTable().data(), kTableN, v), [](float x) { return vigLin(x); });
}

// vigVid: light to video, the table read at the fourth root.
HWY_INLINE VF ToVideo(VF l) {
    const DF d;
    const MF inside = hn::And(hn::Ge(l, hn::Zero(d)), hn::Le(l, hn::Set(d, 1.0f)));
    const VF root = hn::Sqrt(hn::Sqrt(hn::IfThenElseZero(inside, l)));
    return FinishOutside(inside, l, ReadTable(encodeTable().data(), kTableN, root), [](float x) { return vigVid(x); });
}

// Loads and stores of one channel of a run, `first` pixels in.
HWY_INLINE VF LoadChannel(const ColourPlanes& c, int ch, int first) { return hn::Load(DF(), c[ch] + first); }
HWY_INLINE void StoreChannel(VF v, ColourPlanes& c, int ch, int first) { hn::Store(v, DF(), c[ch] + first); }

// Runs body(first) over a run of count pixels, a vector at a time. A run's planes hold kPixelRun values, so
// the last vector may read and write lanes past count: they hold values of no pixel and are never read back.
template <class Body>
HWY_INLINE void ForEachVector(int count, Body body) {
    const int lanes = static_cast<int>(hn::Lanes(DF()));
    for (int first = 0; first < count; first += lanes) body(first);
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
