// The HSL correction's vector step: hslCorrectionRun over a run held as planes. Lane for lane the scalar step's
// bits, but where the three wheels and the contrast raise to a power: there within a few units in the last
// place of std::pow.
#if defined(TOLVAR_OPS_HSL_CORRECTION_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_HSL_CORRECTION_VECTOR_INL_H_
#undef TOLVAR_OPS_HSL_CORRECTION_VECTOR_INL_H_
#else
#define TOLVAR_OPS_HSL_CORRECTION_VECTOR_INL_H_
#endif

#include "processor/StageConstants.h"
#include "processor/VectorLibm-inl.h"
#include "processor/VectorMaths-inl.h"
#include "processor/ops/BasicVector-inl.h"
#include "processor/ops/HslCorrection.h"

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// One channel through the three wheels: lift, power where the value is above 0, gain.
HWY_INLINE VF HslWheels(const HslSettings& s, int ch, VF x) {
    const DF d;
    VF v = hn::Add(x, hn::Mul(hn::Set(d, s.hslLift[ch]), hn::Sub(hn::Set(d, 1.0f), x)));
    if (s.hslPow[ch] != 1) v = hn::IfThenElse(hn::Gt(v, hn::Zero(d)), PowPositive(v, s.hslPow[ch]), v);
    return hn::Mul(v, hn::Set(d, s.hslGainW[ch]));
}

// hslContrastPx, in place.
HWY_INLINE void HslContrast(const HslSettings& s, VF& r, VF& g, VF& b) {
    const DF d;
    const VF zero = hn::Zero(d);
    const VF one = hn::Set(d, 1.0f);
    const VF pivot = hn::Set(d, kContrastPivot);
    VF lr = ToLight(r), lg = ToLight(g), lb = ToLight(b);
    const VF Y = Luma(lr, lg, lb);
    const MF lit = hn::Gt(Y, hn::Set(d, kContrastBlack));
    const VF v = Clamp01NaNToZero(ToVideo(Y));
    const MF low = hn::Lt(v, pivot);
    const VF base = hn::IfThenElse(low, hn::Div(v, pivot), hn::Div(hn::Sub(one, v), pivot));
    // pow(0, k) is 0 for the contrast's k > 0.
    const VF raised = hn::IfThenElseZero(hn::Gt(base, zero), PowPositive(base, s.hslContrast));
    const VF scaled = hn::Mul(pivot, raised);
    const VF target = hn::IfThenElse(low, scaled, hn::Sub(one, scaled));
    const VF gain = hn::Div(ToLight(target), Y);
    lr = hn::Mul(lr, gain);
    lg = hn::Mul(lg, gain);
    lb = hn::Mul(lb, gain);
    SaturateLight(s.hslConSat, lr, lg, lb);
    r = hn::IfThenElse(lit, ToVideo(lr), r);
    g = hn::IfThenElse(lit, ToVideo(lg), g);
    b = hn::IfThenElse(lit, ToVideo(lb), b);
}

// sharpenPx, in place: the luma of the detail when sharpening, each channel's own when softening.
HWY_INLINE void SharpenLight(float amount, VF& r, VF& g, VF& b, VF dr, VF dg, VF db) {
    const VF k = hn::Set(DF(), amount);
    VF lr = ToLight(r), lg = ToLight(g), lb = ToLight(b);
    if (amount > 0) {
        const VF dy = hn::Mul(k, Luma(dr, dg, db));
        lr = hn::Sub(lr, dy);
        lg = hn::Sub(lg, dy);
        lb = hn::Sub(lb, dy);
    } else {
        lr = hn::Sub(lr, hn::Mul(k, dr));
        lg = hn::Sub(lg, hn::Mul(k, dg));
        lb = hn::Sub(lb, hn::Mul(k, db));
    }
    r = ToVideo(lr);
    g = ToVideo(lg);
    b = ToVideo(lb);
}

// Values the blend at weight 0 gives back bit for bit, whatever number the correction makes of them: every
// number but -0 (which the blend may turn into +0), here within a bound that keeps the correction's own
// values finite.
constexpr float kUnkeyedBound = 2.0f;
HWY_INLINE MF KeptAtWeightZero(VF v) {
    const DF d;
    const DI di;
    const MF negativeZero = hn::RebindMask(d, hn::Eq(hn::BitCast(di, v), hn::Set(di, INT32_MIN)));
    return hn::AndNot(negativeZero, hn::Le(hn::Abs(v), hn::Set(d, kUnkeyedBound)));
}

// hslCorrectionRun: the corrected colours blended into c by the key weights m. A vector of colours that no
// weight keys is left as it is: the blend would give it back unchanged.
HWY_INLINE void HslCorrectionRun(const HslSettings& s, ColourPlanes& c, const float* m, const ColourPlanes& detail,
                                 int count) {
    const DF d;
    const bool gain = s.hslGain[0] != 1 || s.hslGain[1] != 1 || s.hslGain[2] != 1;
    ForEachVector(count, [&](int first) {
        const VF r0 = LoadChannel(c, 0, first), g0 = LoadChannel(c, 1, first), b0 = LoadChannel(c, 2, first);
        const VF weight = hn::LoadU(d, m + first);
        if (hn::AllTrue(d, hn::Eq(weight, hn::Zero(d)))) {
            MF kept = hn::And(KeptAtWeightZero(r0), hn::And(KeptAtWeightZero(g0), KeptAtWeightZero(b0)));
            if (s.hslSharpen != 0)  // the detail the sharpen reads stays a number too
                for (int ch = 0; ch < 3; ++ch) kept = hn::And(kept, KeptAtWeightZero(LoadChannel(detail, ch, first)));
            if (hn::AllTrue(d, kept)) return;
        }
        VF x[3] = {hn::Add(r0, hn::Set(d, s.hslAdd[0])), hn::Add(g0, hn::Set(d, s.hslAdd[1])),
                   hn::Add(b0, hn::Set(d, s.hslAdd[2]))};
        if (s.hsl3)
            for (int ch = 0; ch < 3; ++ch) x[ch] = HslWheels(s, ch, x[ch]);
        if (gain)
            for (int ch = 0; ch < 3; ++ch) x[ch] = ToVideo(hn::Mul(ToLight(x[ch]), hn::Set(d, s.hslGain[ch])));
        if (s.hslContrast != 1) HslContrast(s, x[0], x[1], x[2]);
        if (s.hslSharpen != 0)
            SharpenLight(s.hslSharpen, x[0], x[1], x[2], LoadChannel(detail, 0, first), LoadChannel(detail, 1, first),
                         LoadChannel(detail, 2, first));
        if (s.hslSat != 1) {
            VF lr = ToLight(x[0]), lg = ToLight(x[1]), lb = ToLight(x[2]);
            SaturateLight(s.hslSat, lr, lg, lb);
            x[0] = ToVideo(lr);
            x[1] = ToVideo(lg);
            x[2] = ToVideo(lb);
        }
        StoreChannel(Lerp(r0, x[0], weight), c, 0, first);
        StoreChannel(Lerp(g0, x[1], weight), c, 1, first);
        StoreChannel(Lerp(b0, x[2], weight), c, 2, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
