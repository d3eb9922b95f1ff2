// Creative's vector step: creativeRun over a run held as planes. Faded Film, Sharpen, Vibrance and the
// Saturation give the scalar step's bits lane for lane; the tints' shadow weight is a power, taken through the
// double-precision route of VectorLibm-inl.h, so it matches powf in nearly every lane.
#if defined(TOLVAR_OPS_CREATIVE_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_CREATIVE_VECTOR_INL_H_
#undef TOLVAR_OPS_CREATIVE_VECTOR_INL_H_
#else
#define TOLVAR_OPS_CREATIVE_VECTOR_INL_H_
#endif

#include "processor/StageConstants.h"
#include "processor/VectorLibm-inl.h"
#include "processor/VectorMaths-inl.h"
#include "processor/ops/BasicVector-inl.h"
#include "processor/ops/Creative.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// A colour as three vectors of one channel each.
struct ColourVectors {
    VF r, g, b;
};

// fadePx
HWY_INLINE void FadeVector(const CreativeSettings& s, ColourVectors& c) {
    const VF r = ToLight(c.r), g = ToLight(c.g), b = ToLight(c.b);
    const VF yv = ToVideo(Luma(r, g, b));
    const VF lift = Through(s.fadeLiftTable.data(), yv);
    const VF gain = Through(s.fadeGainTable.data(), yv);
    c.r = ToVideo(hn::Mul(hn::Add(r, lift), gain));
    c.g = ToVideo(hn::Mul(hn::Add(g, lift), gain));
    c.b = ToVideo(hn::Mul(hn::Add(b, lift), gain));
}

// sharpenPx
HWY_INLINE void SharpenVector(float amount, ColourVectors& c, const ColourVectors& detail) {
    const VF s = hn::Set(DF(), amount);
    VF r = ToLight(c.r), g = ToLight(c.g), b = ToLight(c.b);
    if (amount > 0) {
        const VF sdy = hn::Mul(s, Luma(detail.r, detail.g, detail.b));
        r = hn::Sub(r, sdy);
        g = hn::Sub(g, sdy);
        b = hn::Sub(b, sdy);
    } else {
        r = hn::Sub(r, hn::Mul(s, detail.r));
        g = hn::Sub(g, hn::Mul(s, detail.g));
        b = hn::Sub(b, hn::Mul(s, detail.b));
    }
    c = {ToVideo(r), ToVideo(g), ToVideo(b)};
}

struct GainRatioVectors {
    VF gain, ratio;
};

// readVibrance at each lane's cell, given as the index of its (gain, ratio) pair in the grid's floats; the
// cells keep one row and one column short of the grid's edge, so the neighbours read are inside it.
HWY_INLINE GainRatioVectors ReadVibrance(const VibranceGrid& grid, VI cell, VF fu, VF fv) {
    const float* pairs = grid[0][0].data();
    constexpr int kRow = kVibranceGridSize * 2;
    // Each (gain, ratio) pair read at once.
    VF gain[4], ratio[4];
    const int offsets[4] = {0, 2, kRow, kRow + 2};
    for (int k = 0; k < 4; ++k) GatherNeighbours(pairs + offsets[k], cell, gain[k], ratio[k]);
    const VF gain0 = Lerp(gain[0], gain[1], fv);
    const VF ratio0 = Lerp(ratio[0], ratio[1], fv);
    const VF gain1 = Lerp(gain[2], gain[3], fv);
    const VF ratio1 = Lerp(ratio[2], ratio[3], fv);
    return {Lerp(gain0, gain1, fu), Lerp(ratio0, ratio1, fu)};
}

// vibrancePx: both of the scalar step's early returns become lanes that keep their colour.
HWY_INLINE void VibranceVector(const CreativeSettings& s, ColourVectors& c) {
    const DF d;
    const DI di;
    const VF zero = hn::Zero(d);
    const VF one = hn::Set(d, 1.0f);
    const VF mx = Largest(c.r, c.g, c.b);
    const VF mn = Smallest(c.r, c.g, c.b);
    const VF r = ToLight(c.r), g = ToLight(c.g), b = ToLight(c.b);
    const VF lmn = Smallest(r, g, b);
    const VF span = hn::Sub(Largest(r, g, b), lmn);
    const MF kept = hn::Or(hn::Le(mx, hn::Set(d, kVibranceBlack)), hn::Le(span, hn::Set(d, kVibranceGreySpan)));
    if (hn::AllTrue(d, kept)) return;

    const VF cells = hn::Set(d, static_cast<float>(kVibranceCells));
    const VF u = hn::Mul(Clamp01NaNToZero(mx), cells);
    const VF v = hn::Mul(Clamp01NaNToZero(hn::Div(mn, mx)), cells);
    const VI i = hn::Min(Truncate(u), hn::Set(di, kVibranceCells - 1));
    const VI j = hn::Min(Truncate(v), hn::Set(di, kVibranceCells - 1));
    const VF fu = hn::Sub(u, hn::ConvertTo(d, i));
    const VF fv = hn::Sub(v, hn::ConvertTo(d, j));
    const VI cell = hn::Add(hn::Mul(i, hn::Set(di, kVibranceGridSize * 2)), hn::Add(j, j));
    const GainRatioVectors plain = ReadVibrance(s.vibGrid, cell, fu, fv);
    const VF vmx = hn::Mul(mx, plain.gain);
    VF nmx = ToLight(vmx);
    VF nmn = ToLight(hn::Mul(vmx, plain.ratio));
    if (s.vibrance > 0) {
        // Skin protection: p of the way back from the stronger grid to the plain one, for red-led hues.
        const MF redLargest = hn::And(hn::Ge(c.r, c.g), hn::Ge(c.r, c.b));
        const VF deg = hn::Div(hn::Mul(hn::Set(d, kDegreesPerSextant), hn::Sub(c.g, c.b)), hn::Sub(mx, mn));
        const VF belowRed = hn::Div(hn::Sub(deg, hn::Set(d, kSkinNoneLow)), hn::Set(d, kSkinFullLow - kSkinNoneLow));
        const VF aboveRed = hn::Div(hn::Sub(hn::Set(d, kSkinNoneHigh), deg), hn::Set(d, kSkinNoneHigh - kSkinFullHigh));
        const VF p = hn::IfThenElseZero(
            redLargest, Clamp01NaNToZero(hn::IfThenElse(hn::Lt(deg, zero), belowRed, aboveRed)));
        const MF unprotected = hn::Lt(p, one);
        if (!hn::AllFalse(d, unprotected)) {
            const GainRatioVectors strong = ReadVibrance(s.vibGridU, cell, fu, fv);
            const VF smx = hn::Mul(mx, strong.gain);
            const VF xm = ToLight(smx);
            const VF xn = ToLight(hn::Mul(smx, strong.ratio));
            nmx = hn::IfThenElse(unprotected, Lerp(xm, nmx, p), nmx);
            nmn = hn::IfThenElse(unprotected, Lerp(xn, nmn, p), nmn);
        }
    }
    nmn = hn::Add(nmn, StdMin(lmn, zero));
    const VF k = hn::Div(hn::Sub(nmx, nmn), span);
    c.r = hn::IfThenElse(kept, c.r, ToVideo(hn::Add(nmn, hn::Mul(hn::Sub(r, lmn), k))));
    c.g = hn::IfThenElse(kept, c.g, ToVideo(hn::Add(nmn, hn::Mul(hn::Sub(g, lmn), k))));
    c.b = hn::IfThenElse(kept, c.b, ToVideo(hn::Add(nmn, hn::Mul(hn::Sub(b, lmn), k))));
}

// saturateVideo
HWY_INLINE void SaturateVector(float k, ColourVectors& c) {
    VF r = ToLight(c.r), g = ToLight(c.g), b = ToLight(c.b);
    SaturateLight(k, r, g, b);
    c = {ToVideo(r), ToVideo(g), ToVideo(b)};
}

// tintsPx
HWY_INLINE void TintsVector(const CreativeSettings& s, ColourVectors& c) {
    const DF d;
    const VF one = hn::Set(d, 1.0f);
    const VF t = Clamp01NaNToZero(hn::Add(Luma(c.r, c.g, c.b), hn::Set(d, s.tintBal)));
    const VF ws = PowPositive(hn::Sub(one, t), s.tintSP);
    const VF wh = t;
    const VF ws2 = hn::Mul(ws, ws);
    const VF wh2 = hn::Mul(wh, wh);
    const auto tinted = [&](VF video, int ch) {
        const VF shadow = hn::Add(hn::Add(one, hn::Mul(ws, hn::Set(d, s.tintS[ch]))), hn::Mul(ws2, hn::Set(d, s.tintS2[ch])));
        const VF highlight =
            hn::Add(hn::Add(one, hn::Mul(wh, hn::Set(d, s.tintH[ch]))), hn::Mul(wh2, hn::Set(d, s.tintH2[ch])));
        return ToVideo(hn::Mul(ToLight(video), hn::Mul(shadow, highlight)));
    };
    c = {tinted(c.r, 0), tinted(c.g, 1), tinted(c.b, 2)};
}

// creativeRun; each pixel meets the steps in the scalar step's order, a vector of pixels at a time.
HWY_INLINE void CreativeRun(const CreativeSettings& s, ColourPlanes& planes, const ColourPlanes& details,
                            int count) {
    ForEachVector(count, [&](int first) {
        ColourVectors c = {LoadChannel(planes, 0, first), LoadChannel(planes, 1, first), LoadChannel(planes, 2, first)};
        if (s.fadeOn) FadeVector(s, c);
        if (s.sharpen != 0)
            SharpenVector(s.sharpen, c,
                          {LoadChannel(details, 0, first), LoadChannel(details, 1, first), LoadChannel(details, 2, first)});
        if (s.vibrance != 0) VibranceVector(s, c);
        if (s.creativeSat != 1) SaturateVector(s.creativeSat, c);
        if (s.tintsOn) TintsVector(s, c);
        StoreChannel(c.r, planes, 0, first);
        StoreChannel(c.g, planes, 1, first);
        StoreChannel(c.b, planes, 2, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
