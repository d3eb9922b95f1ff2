// Basic Correction's vector step: basicRun over a run held as planes, lane for lane the scalar step's bits.
#if defined(TOLVAR_OPS_BASIC_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_BASIC_VECTOR_INL_H_
#undef TOLVAR_OPS_BASIC_VECTOR_INL_H_
#else
#define TOLVAR_OPS_BASIC_VECTOR_INL_H_
#endif

#include "processor/VectorMaths-inl.h"
#include "processor/ops/Basic.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// satEase for one requested factor k > 1 over a vector of pixels: the easing table's column is the same for
// every lane, its row is each pixel's own.
HWY_INLINE VF SatEase(float k, VF Y, VF mn, VF mx) {
    const DF d;
    const DI di;
    const VF zero = hn::Zero(d);
    const VF one = hn::Set(d, 1.0f);
    VF S = hn::Sub(one, hn::Div(mn, Y));
    const VF U = hn::IfThenElse(hn::Lt(Y, hn::Set(d, kSatEaseWhite)), hn::Div(hn::Sub(mx, Y), hn::Sub(one, Y)), one);
    S = StdMax(S, U);
    const MF eased = hn::And(hn::Gt(Y, hn::Set(d, kSatEaseBlack)), hn::Gt(S, zero));
    S = StdMin(S, one);
    const VF a = hn::Mul(hn::Set(d, static_cast<float>(kSatEaseSteps)), S);
    const float b = std::min(kSatEaseSteps * (k - 1), static_cast<float>(kSatEaseSteps));
    const int j = std::min(static_cast<int>(b), kSatEaseSteps - 1);
    const float fb = b - static_cast<float>(j);
    // Lanes that are not eased read row 0; their result is not used.
    const VF aRead = hn::IfThenElseZero(eased, a);
    const VI i = hn::Min(Truncate(aRead), hn::Set(di, kSatEaseSteps - 1));
    const VF fa = hn::Sub(aRead, hn::ConvertTo(d, i));
    VF t0, t1, t2, t3;  // the table at rows i and i + 1, columns j and j + 1
    if constexpr (hn::MaxLanes(DF()) >= kSatEaseSize) {
        // The two columns fit a vector each: lanes chosen within registers instead of gathered from memory.
        HWY_ALIGN float left[hn::MaxLanes(DF())] = {}, right[hn::MaxLanes(DF())] = {};
        for (int row = 0; row < kSatEaseSize; ++row) {
            left[row] = satEaseTable[static_cast<size_t>(row)][static_cast<size_t>(j)];
            right[row] = satEaseTable[static_cast<size_t>(row)][static_cast<size_t>(j) + 1];
        }
        const VF leftColumn = hn::Load(d, left), rightColumn = hn::Load(d, right);
        const auto upperRow = hn::IndicesFromVec(d, i), lowerRow = hn::IndicesFromVec(d, hn::Add(i, hn::Set(di, 1)));
        t0 = hn::TableLookupLanes(leftColumn, upperRow);
        t1 = hn::TableLookupLanes(rightColumn, upperRow);
        t2 = hn::TableLookupLanes(leftColumn, lowerRow);
        t3 = hn::TableLookupLanes(rightColumn, lowerRow);
    } else {
        const float* column = &satEaseTable[0][static_cast<size_t>(j)];
        const VI row = hn::Mul(i, hn::Set(di, kSatEaseSize));
        t0 = hn::GatherIndex(d, column, row);
        t1 = hn::GatherIndex(d, column + 1, row);
        t2 = hn::GatherIndex(d, column + kSatEaseSize, row);
        t3 = hn::GatherIndex(d, column + kSatEaseSize + 1, row);
    }
    const VF vfb = hn::Set(d, fb);
    const VF upper = hn::Add(t0, hn::Mul(hn::Sub(t1, t0), vfb));
    const VF lower = hn::Add(t2, hn::Mul(hn::Sub(t3, t2), vfb));
    return hn::IfThenElse(eased, hn::Add(upper, hn::Mul(hn::Sub(lower, upper), fa)), hn::Set(d, k));
}

// saturateLight, in place.
HWY_INLINE void SaturateLight(float k, VF& r, VF& g, VF& b) {
    const VF Y = Luma(r, g, b);
    VF factor = hn::Set(DF(), k);
    if (k > 1) factor = SatEase(k, Y, Smallest(r, g, b), Largest(r, g, b));
    r = hn::Add(Y, hn::Mul(hn::Sub(r, Y), factor));
    g = hn::Add(Y, hn::Mul(hn::Sub(g, Y), factor));
    b = hn::Add(Y, hn::Mul(hn::Sub(b, Y), factor));
}

// known: the incoming colours in light and their tone ends, or null.
HWY_INLINE void BasicRun(const BasicSettings& s, ColourPlanes& c, int count, const KnownInput* known) {
    const DF d;
    ForEachVector(count, [&](int first) {
        const VF vr = LoadChannel(c, 0, first), vg = LoadChannel(c, 1, first), vb = LoadChannel(c, 2, first);
        VF r, g, b;
        if (known) {
            r = LoadChannel(known->lights, 0, first);
            g = LoadChannel(known->lights, 1, first);
            b = LoadChannel(known->lights, 2, first);
        } else {
            r = ToLight(vr);
            g = ToLight(vg);
            b = ToLight(vb);
        }
        if (s.toneOn) {
            // toneLight: the largest and smallest channel where tone sends them, the others between.
            const VF omx = known ? hn::Load(d, known->toneHigh + first)
                                 : ToLight(Through(s.toneTable.data(), Largest(vr, vg, vb)));
            const VF omn = known ? hn::Load(d, known->toneLow + first)
                                 : ToLight(Through(s.toneTable.data(), Smallest(vr, vg, vb)));
            const VF lmx = Largest(r, g, b);
            const VF lmn = Smallest(r, g, b);
            const VF spread = hn::Sub(lmx, lmn);
            const MF coloured = hn::Gt(spread, hn::Set(d, kToneGreySpan));
            const VF k = hn::Div(hn::Sub(omx, omn), spread);
            r = hn::IfThenElse(coloured, hn::Add(omn, hn::Mul(hn::Sub(r, lmn), k)), omx);
            g = hn::IfThenElse(coloured, hn::Add(omn, hn::Mul(hn::Sub(g, lmn), k)), omx);
            b = hn::IfThenElse(coloured, hn::Add(omn, hn::Mul(hn::Sub(b, lmn), k)), omx);
        }
        if (s.linGain) {
            r = hn::Mul(r, hn::Set(d, s.gain[0]));
            g = hn::Mul(g, hn::Set(d, s.gain[1]));
            b = hn::Mul(b, hn::Set(d, s.gain[2]));
        }
        if (s.basicSat != 1) SaturateLight(s.basicSat, r, g, b);
        StoreChannel(ToVideo(r), c, 0, first);
        StoreChannel(ToVideo(g), c, 1, first);
        StoreChannel(ToVideo(b), c, 2, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
