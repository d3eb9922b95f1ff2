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
    const int lanes = static_cast<int>(hn::Lanes(d));
    ForEachVector(count, [&](int first) {
        const VF u = hn::LoadU(d, au + first);
        const VI i = hn::Min(Truncate(u), hn::Set(di, kVigGridColumnN - 1));
        const VF fu = hn::Sub(u, hn::ConvertTo(d, i));
        VF aboveLeft, aboveRight, belowLeft, belowRight;
        // Where a vector's columns lie within one vector's width of the grid, as along the rows of any frame
        // wider than the grid, their values come from two loads of each grid row put in place.
        const int least = hn::GetLane(hn::MinOfLanes(di, i)), most = hn::GetLane(hn::MaxOfLanes(di, i));
        if (most - least <= lanes - 2 && least + 1 + lanes <= kVigGridColumnN + 1) {
            const auto place = hn::IndicesFromVec(d, hn::Sub(i, hn::Set(di, least)));
            aboveLeft = hn::TableLookupLanes(hn::LoadU(d, above + least), place);
            aboveRight = hn::TableLookupLanes(hn::LoadU(d, above + least + 1), place);
            belowLeft = hn::TableLookupLanes(hn::LoadU(d, below + least), place);
            belowRight = hn::TableLookupLanes(hn::LoadU(d, below + least + 1), place);
        } else {
            GatherNeighbours(above, i, aboveLeft, aboveRight);
            GatherNeighbours(below, i, belowLeft, belowRight);
        }
        const VF a = Lerp(aboveLeft, aboveRight, fu);
        const VF b = Lerp(belowLeft, belowRight, fu);
        hn::StoreU(Lerp(a, b, fv), d, vs + first);
    });
}

// How far the vignette at full weight moves each channel of colours whose light is l: pull = f - l.
HWY_INLINE void VignettePull(const VignetteSettings& s, const VF l[3], VF pull[3]) {
    const DF d;
    const VF keepLuma = hn::Set(d, 1 - s.vK), keepChannel = hn::Set(d, s.vK);
    const VF Y = Luma(l[0], l[1], l[2]);
    const VF rho = ReadTable(s.vigGain.data(), kTableN, hn::Sqrt(hn::Sqrt(Clamp01NaNToZero(Y))));
    const VF lumaPart = hn::Mul(keepLuma, Y);
    for (int ch = 0; ch < 3; ++ch) {
        VF f = hn::Mul(rho, hn::Add(lumaPart, hn::Mul(keepChannel, l[ch])));
        f = hn::IfThenElseZero(hn::Gt(f, hn::Zero(d)), f);  // a negative channel, or NaN, leaves as black light
        pull[ch] = hn::Sub(f, l[ch]);
    }
}

// The vignette's weight at distances vs from the outline: 0 inside it less half the feather.
HWY_INLINE VF VignetteWeight(const VignetteSettings& s, VF vs) {
    const DF d;
    return Smooth01(hn::Mul(hn::Add(vs, hn::Set(d, s.vHalf)), hn::Set(d, s.vInv)));
}

// Colours of light l under the vignette at weight w (where w > 0): Lerp(l, f, w) back to video.
HWY_INLINE void VignetteMix(const VignetteSettings& s, const VF l[3], VF w, VF video[3]) {
    VF pull[3];
    VignettePull(s, l, pull);
    for (int ch = 0; ch < 3; ++ch) video[ch] = ToVideo(hn::Add(l[ch], hn::Mul(pull[ch], w)));
}

// vignetteRun: vs, each pixel's distance from the outline.
HWY_INLINE void VignetteRun(const VignetteSettings& s, ColourPlanes& c, const float* vs, int count) {
    const DF d;
    ForEachVector(count, [&](int first) {
        const VF w = VignetteWeight(s, hn::LoadU(d, vs + first));
        const MF on = hn::Gt(w, hn::Zero(d));
        if (hn::AllFalse(d, on)) return;  // inside the outline: the colours stay
        VF v[3], l[3], video[3];
        for (int ch = 0; ch < 3; ++ch) {
            v[ch] = LoadChannel(c, ch, first);
            l[ch] = ToLight(v[ch]);
        }
        VignetteMix(s, l, w, video);
        for (int ch = 0; ch < 3; ++ch) StoreChannel(hn::IfThenElse(on, video[ch], v[ch]), c, ch, first);
    });
}

// The light of each colour of a run, for a caller that keeps what the vignette reads of a colour.
HWY_INLINE void LightsRun(const ColourPlanes& c, int count, ColourPlanes& light) {
    ForEachVector(count, [&](int first) {
        for (int ch = 0; ch < 3; ++ch) StoreChannel(ToLight(LoadChannel(c, ch, first)), light, ch, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
