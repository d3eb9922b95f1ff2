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

#include "lut/Lut.h"
#include "processor/ColourPlanes.h"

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

// The whole part toward zero, as the scalar cast; callers keep the value inside an index range first.
HWY_INLINE VI Truncate(VF v) { return hn::ConvertTo(DI(), v); }

// table[i] and table[i + 1] of each lane. On AVX-512 each half of the vector reads both as
// one 64-bit value a lane, which the processor fetches faster than two gathers of single floats.
HWY_INLINE void GatherNeighbours(const float* table, VI i, VF& first, VF& second) {
    const DF d;
#if HWY_TARGET <= HWY_AVX3
    const hn::Repartition<int64_t, DF> d64;
    const hn::Half<DI> dh;
    const VI bytes = hn::ShiftLeft<2>(i);
    const int64_t* pairs = reinterpret_cast<const int64_t*>(table);
    const VF lower = hn::BitCast(d, hn::GatherOffset(d64, pairs, hn::PromoteTo(d64, hn::LowerHalf(dh, bytes))));
    const VF upper = hn::BitCast(d, hn::GatherOffset(d64, pairs, hn::PromoteTo(d64, hn::UpperHalf(dh, bytes))));
    first = hn::ConcatEven(d, upper, lower);
    second = hn::ConcatOdd(d, upper, lower);
#else
    first = hn::GatherIndex(d, table, i);
    second = hn::GatherIndex(d, table + 1, i);
#endif
}

// readTable: linear read of a table of n intervals over 0..1, the end intervals extended.
HWY_INLINE VF ReadTable(const float* table, int n, VF v) {
    const DF d;
    const DI di;
    const VF a = hn::Mul(v, hn::Set(d, static_cast<float>(n)));
    const VF last = hn::Set(d, static_cast<float>(n - 1));
    // a in (0, n - 1): its whole part; at or past n - 1: n - 1; otherwise (NaN too) 0.
    const VI i = hn::IfThenElseZero(hn::RebindMask(di, hn::Gt(a, hn::Zero(d))), Truncate(hn::IfThenElse(hn::Lt(a, last), a, last)));
    VF below, above;
    GatherNeighbours(table, i, below, above);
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

// videoToLight on the vector unit: video to light.
HWY_INLINE VF ToLight(VF v) {
    const DF d;
    const MF inside = hn::And(hn::Ge(v, hn::Zero(d)), hn::Le(v, hn::Set(d, 1.0f)));
    return FinishOutside(inside, v, ReadTable(decodeTable().data(), kTableN, v),
                         [](float x) { return videoToLight(x); });
}

// lightToVideo on the vector unit: light to video, the table read at the fourth root.
HWY_INLINE VF ToVideo(VF l) {
    const DF d;
    const MF inside = hn::And(hn::Ge(l, hn::Zero(d)), hn::Le(l, hn::Set(d, 1.0f)));
    const VF root = hn::Sqrt(hn::Sqrt(hn::IfThenElseZero(inside, l)));
    return FinishOutside(inside, l, ReadTable(encodeTable().data(), kTableN, root),
                         [](float x) { return lightToVideo(x); });
}

// A LUT's axis position of a value (axisPosition): clamped to the axis, 0 at NaN.
HWY_INLINE VF AxisPosition(VF v, float lo, float k, int n) {
    const DF d;
    const VF x = hn::Mul(hn::Sub(v, hn::Set(d, lo)), hn::Set(d, k));
    const VF last = hn::Set(d, static_cast<float>(n - 1));
    return hn::IfThenElseZero(hn::Gt(x, hn::Zero(d)), hn::IfThenElse(hn::Lt(x, last), x, last));
}

// lutApply: the LUT's 1D rows (when present), then its 3D table, trilinearly; in place.
HWY_INLINE void LutApply(const Lut& lut, VF& r, VF& g, VF& b) {
    const DF d;
    const DI di;
    const float* data = lut.data.data();
    VF* const channels[3] = {&r, &g, &b};
    if (lut.n1 > 0) {
        for (int ch = 0; ch < 3; ++ch) {
            VF& c = *channels[ch];
            const VF x = AxisPosition(c, lut.lo1[ch], lut.k1[ch], lut.n1);
            const VI j = hn::Min(Truncate(x), hn::Set(di, lut.n1 - 2));
            const VI row = hn::Add(hn::Mul(j, hn::Set(di, 3)), hn::Set(di, ch));
            const VF below = hn::GatherIndex(d, data, row);
            const VF above = hn::GatherIndex(d, data + 3, row);
            c = hn::Add(below, hn::Mul(hn::Sub(above, below), hn::Sub(x, hn::ConvertTo(d, j))));
        }
    }
    if (lut.n3 > 0) {
        const int n = lut.n3;
        const float* points = data + 3 * static_cast<size_t>(lut.n1);
        VI cell[3];
        VF f[3];
        for (int axis = 0; axis < 3; ++axis) {
            const VF x = AxisPosition(*channels[axis], lut.lo3[axis], lut.k3[axis], n);
            cell[axis] = hn::Min(Truncate(x), hn::Set(di, n - 2));
            f[axis] = hn::Sub(x, hn::ConvertTo(d, cell[axis]));
        }
        // The cell's lowest corner, then one step along red, green and blue.
        const int dr = 3, dg = 3 * n, db = dg * n;
        const VI base = hn::Mul(
            hn::Add(hn::Mul(hn::Add(hn::Mul(cell[2], hn::Set(di, n)), cell[1]), hn::Set(di, n)), cell[0]),
            hn::Set(di, 3));
        for (int ch = 0; ch < 3; ++ch) {
            const float* q = points + ch;
            const auto at = [&](int offset) { return hn::GatherIndex(d, q + offset, base); };
            // Along red, then green, then blue.
            const VF q0 = at(0), q10 = at(dg), q01 = at(db), q11 = at(db + dg);
            const VF c00 = hn::Add(q0, hn::Mul(hn::Sub(at(dr), q0), f[0]));
            const VF c10 = hn::Add(q10, hn::Mul(hn::Sub(at(dg + dr), q10), f[0]));
            const VF c01 = hn::Add(q01, hn::Mul(hn::Sub(at(db + dr), q01), f[0]));
            const VF c11 = hn::Add(q11, hn::Mul(hn::Sub(at(db + dg + dr), q11), f[0]));
            const VF c0 = hn::Add(c00, hn::Mul(hn::Sub(c10, c00), f[1]));
            const VF c1 = hn::Add(c01, hn::Mul(hn::Sub(c11, c01), f[1]));
            *channels[ch] = hn::Add(c0, hn::Mul(hn::Sub(c1, c0), f[2]));
        }
    }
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
