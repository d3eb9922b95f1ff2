// The hue curves' vector step: hueCurvesRun over a run held as planes, lane for lane the scalar step's bits but
// for the Hue vs Hue turn's cosine and sine, taken through the double-precision route of VectorLibm-inl.h, so
// they match the library's in nearly every lane.
#if defined(TOLVAR_OPS_HUE_CURVES_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_HUE_CURVES_VECTOR_INL_H_
#undef TOLVAR_OPS_HUE_CURVES_VECTOR_INL_H_
#else
#define TOLVAR_OPS_HUE_CURVES_VECTOR_INL_H_
#endif

#include "processor/StageConstants.h"
#include "processor/VectorHue-inl.h"
#include "processor/VectorLibm-inl.h"
#include "processor/VectorMaths-inl.h"
#include "processor/ops/HueCurves.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

HWY_INLINE VF ReadHueCurve(const HueCurvesSettings& s, int curve, VF v, bool wrap) {
    return ReadHue(s.hueCurveTable[curve].data(), kHueCurveN, v, wrap);
}

// hueCurvesPx; where the scalar step skips a change for a pixel, its lane keeps its colour.
HWY_INLINE void HueCurvesRun(const HueCurvesSettings& s, ColourPlanes& planes, int count) {
    const DF d;
    const VF zero = hn::Zero(d);
    const VF one = hn::Set(d, 1.0f);
    const VF two = hn::Set(d, 2.0f);
    const VF rest = hn::Set(d, kHueCurveRest);
    const bool readsHue = s.hcOn[HueVsSat] || s.hcOn[HueVsHue] || s.hcOn[HueVsLuma];
    const bool saturates = s.hcOn[HueVsSat] || s.hcOn[LumaVsSat] || s.hcOn[SatVsSat];
    ForEachVector(count, [&](int first) {
        VF r = LoadChannel(planes, 0, first), g = LoadChannel(planes, 1, first), b = LoadChannel(planes, 2, first);
        const VF sat = s.hcOn[HueVsLuma] ? SaturationOf(r, g, b) : zero;  // video
        const VF hue = readsHue ? HueOf(ToLight(r), ToLight(g), ToLight(b)) : zero;  // the curves read it in light
        const VF Y = Luma(r, g, b);

        // The saturation factor is read before the Hue vs Hue turn and applied after it.
        VF satK = one;
        if (s.hcOn[HueVsSat]) satK = hn::Mul(satK, hn::Mul(two, ReadHueCurve(s, HueVsSat, hue, true)));
        if (s.hcOn[LumaVsSat]) satK = hn::Mul(satK, hn::Mul(two, ReadHueCurve(s, LumaVsSat, Y, false)));
        if (s.hcOn[SatVsSat]) {
            const VF dr = hn::Sub(r, Y);
            const VF db = hn::Sub(b, Y);
            const VF chroma = hn::Mul(hn::Set(d, SATSAT_X), hn::Sqrt(hn::Add(hn::Mul(dr, dr), hn::Mul(db, db))));
            satK = hn::Mul(satK, hn::Mul(two, ReadHueCurve(s, SatVsSat, StdMin(one, chroma), false)));
        }

        if (s.hcOn[HueVsHue]) {
            const VF turn = hn::Sub(rest, ReadHueCurve(s, HueVsHue, hue, true));
            const MF turning = hn::Ne(turn, zero);
            if (!hn::AllFalse(d, turning)) {
                // A rotation about the grey axis, then the video luma restored.
                const VF a = hn::Mul(turn, hn::Set(d, kTurnRadians));
                const VF co = Cosine(a);
                const VF sn = hn::Mul(Sine(a), hn::Set(d, kInverseSqrt3));
                const VF m = hn::Mul(hn::Div(hn::Add(hn::Add(r, g), b), hn::Set(d, 3.0f)), hn::Sub(one, co));
                const VF nr = hn::Add(hn::Add(hn::Mul(r, co), hn::Mul(hn::Sub(b, g), sn)), m);
                const VF ng = hn::Add(hn::Add(hn::Mul(g, co), hn::Mul(hn::Sub(r, b), sn)), m);
                const VF nb = hn::Add(hn::Add(hn::Mul(b, co), hn::Mul(hn::Sub(g, r), sn)), m);
                const VF fix = hn::Sub(Y, Luma(nr, ng, nb));
                r = hn::IfThenElse(turning, hn::Add(nr, fix), r);
                g = hn::IfThenElse(turning, hn::Add(ng, fix), g);
                b = hn::IfThenElse(turning, hn::Add(nb, fix), b);
            }
        }

        if (saturates) {
            const MF changing = hn::Ne(satK, one);
            if (!hn::AllFalse(d, changing)) {
                const MF boosting = hn::Gt(satK, one);
                VF lr = ToLight(r), lg = ToLight(g), lb = ToLight(b);
                const VF YL = Luma(lr, lg, lb);
                const auto saturated = [&](VF l) {
                    const VF moved = hn::Add(YL, hn::Mul(hn::Sub(l, YL), satK));
                    return hn::IfThenElse(boosting, StdMax(moved, zero), moved);
                };
                r = hn::IfThenElse(changing, ToVideo(saturated(lr)), r);
                g = hn::IfThenElse(changing, ToVideo(saturated(lg)), g);
                b = hn::IfThenElse(changing, ToVideo(saturated(lb)), b);
            }
        }

        if (s.hcOn[HueVsLuma]) {
            const VF y = hn::Mul(hn::Sub(ReadHueCurve(s, HueVsLuma, hue, true), rest), two);
            const VF delta = hn::Mul(hn::Mul(y, Y), StdMin(one, hn::Div(sat, hn::Set(d, HUE_LUMA_SAT))));
            const MF shifting = hn::Ne(y, zero);
            r = hn::IfThenElse(shifting, hn::Add(r, delta), r);
            g = hn::IfThenElse(shifting, hn::Add(g, delta), g);
            b = hn::IfThenElse(shifting, hn::Add(b, delta), b);
        }
        StoreChannel(r, planes, 0, first);
        StoreChannel(g, planes, 1, first);
        StoreChannel(b, planes, 2, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
