// The vignette's vector steps: the distances from the outline along a run of a row (vigTauAt) and vignetteRun
// over a run held as planes, lane for lane the scalar steps' bits.
#if defined(TOLVAR_OPS_VIGNETTE_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_VIGNETTE_VECTOR_INL_H_
#undef TOLVAR_OPS_VIGNETTE_VECTOR_INL_H_
#else
#define TOLVAR_OPS_VIGNETTE_VECTOR_INL_H_
#endif

#include "processor/VectorMaths-inl.h"
#include "processor/ops/Vignette.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// vigTauAt for count pixels of one row: grid columns au (count values, readable up to the run's last vector),
// grid row av.
HWY_INLINE void VignetteDistances(const VignetteSettings& s, const float* au, float av, int count, float* vs) {
    const DF d;
    const DI di;
    const int j = std::min(static_cast<int>(av), kVigGridRowN - 1);
    const VF fv = hn::Set(d, av - static_cast<float>(j));
    const float* above = s.vigGrid[static_cast<size_t>(j)].data();
    const float* below = s.vigGrid[static_cast<size_t>(j) + 1].data();
    ForEachVector(count, [&](int first) {
        const VF u = hn::LoadU(d, au + first);
        const VI i = hn::Min(Truncate(u), hn::Set(di, kVigGridColumnN - 1));
        const VF fu = hn::Sub(u, hn::ConvertTo(d, i));
        const VF a = Lerp(hn::GatherIndex(d, above, i), hn::GatherIndex(d, above + 1, i), fu);
        const VF b = Lerp(hn::GatherIndex(d, below, i), hn::GatherIndex(d, below + 1, i), fu);
        hn::StoreU(Lerp(a, b, fv), d, vs + first);
    });
}

// vignetteRun: vs, each pixel's distance from the outline.
HWY_INLINE void VignetteRun(const VignetteSettings& s, ColourPlanes& c, const float* vs, int count) {
    const DF d;
    const VF half = hn::Set(d, s.vHalf), inverse = hn::Set(d, s.vInv);
    const VF keepLuma = hn::Set(d, 1 - s.vK), keepChannel = hn::Set(d, s.vK);
    ForEachVector(count, [&](int first) {
        const VF w = Smooth01(hn::Mul(hn::Add(hn::LoadU(d, vs + first), half), inverse));
        const MF on = hn::Gt(w, hn::Zero(d));
        if (hn::AllFalse(d, on)) return;  // inside the outline: the colours stay
        VF l[3], v[3];
        for (int ch = 0; ch < 3; ++ch) {
            v[ch] = LoadChannel(c, ch, first);
            l[ch] = ToLight(v[ch]);
        }
        const VF Y = Luma(l[0], l[1], l[2]);
        const VF rho = ReadTable(s.vigGain.data(), kTableN, hn::Sqrt(hn::Sqrt(Clamp01NaNToZero(Y))));
        const VF lumaPart = hn::Mul(keepLuma, Y);
        for (int ch = 0; ch < 3; ++ch) {
            VF f = hn::Mul(rho, hn::Add(lumaPart, hn::Mul(keepChannel, l[ch])));
            f = hn::IfThenElseZero(hn::Gt(f, hn::Zero(d)), f);  // a negative channel, or NaN, leaves as black light
            StoreChannel(hn::IfThenElse(on, ToVideo(Lerp(l[ch], f, w)), v[ch]), c, ch, first);
        }
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
