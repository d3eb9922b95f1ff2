/*
 * Corrects a copy of the stage-A colours, blends it back by the key weight, and then either shows
 * the mask and stops or goes on to the vignette. The vignette's distance comes in from the caller,
 * who gets it from the grid functions here: a column position and a row position go into vigTauAt,
 * and its result is the vs that vignettePx turns into a blend weight.
 */
#include "processor/StageB.h"

#include "processor/StageConstants.h"

namespace tolvar {

namespace {

// The curve acts on the luma only and scales all channels alike in light.
Rgb hslContrastPx(const ProcessorSettings& s, const Rgb& x) {
    Rgb l = toLight(x);
    const float Y = luma3(l);
    // Black, negative and NaN luma leave here, before the division by Y; such a pixel skips the
    // contrast saturation as well.
    if (!(Y > 1e-6f)) return x;
    const float k = s.hslContrast;
    const float v = clamp01NaNToZero(vigVid(Y));
    // Two mirrored power curves that meet at the pivot, which stays fixed. With k = 2, 0.25 goes
    // to 0.5 * 0.5^2 = 0.125 and 0.75 to 0.875.
    const float target = v < kContrastPivot ? kContrastPivot * std::pow(v / kContrastPivot, k)
                                            : 1 - kContrastPivot * std::pow((1 - v) / kContrastPivot, k);
    const float gain = vigLin(target) / Y;
    for (float& channel : l) channel = channel * gain;
    return toVideo(saturateLight(l, s.hslConSat));
}

// The HSL correction of a run of stage-A colours, in place.
void hslCorrectionRun(const ProcessorSettings& s, Rgb* x, const Rgb* detail, int count) {
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < 3; ++ch) x[i][ch] = x[i][ch] + s.hslAdd[ch];
    if (s.hsl3)
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                // The lift fades towards white: with a lift of 0.1, 0.2 becomes 0.28 while 1 stays
                // 1.
                float v = x[i][ch] + s.hslLift[ch] * (1 - x[i][ch]);
                // A negative base with a fractional power would give NaN, so values at or below 0
                // skip the power and still take the gain.
                if (v > 0 && s.hslPow[ch] != 1) v = std::pow(v, s.hslPow[ch]);
                x[i][ch] = v * s.hslGainW[ch];  // no highlight knee, unlike the main wheels
            }
    if (s.hslGain[0] != 1 || s.hslGain[1] != 1 || s.hslGain[2] != 1)
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) x[i][ch] = vigVid(vigLin(x[i][ch]) * s.hslGain[ch]);
    if (s.hslContrast != 1)
        for (int i = 0; i < count; ++i) x[i] = hslContrastPx(s, x[i]);
    if (s.hslSharpen != 0)
        for (int i = 0; i < count; ++i) x[i] = sharpenPx(x[i], s.hslSharpen, detail[i]);
    if (s.hslSat != 1) saturateVideo(x, count, s.hslSat);
}

Rgb maskView(const ProcessorSettings& s, const Rgb& c, float m) {
    if (s.maskMode <= 0) {  // Color/Gray
        const float Y = luma3(c);
        return {Y + (c[0] - Y) * m, Y + (c[1] - Y) * m, Y + (c[2] - Y) * m};
    }
    if (s.maskMode == 1) return {c[0] * m, c[1] * m, c[2] * m};  // Color/Black
    return {m, m, m};                                            // White/Black
}

Rgb vignettePx(const ProcessorSettings& s, const Rgb& c, float vs) {
    const float w = smooth01((vs + s.vHalf) * s.vInv);
    // A weight of 0, or NaN, returns the colour bit for bit, without a trip through light.
    if (!(w > 0)) return c;
    const Rgb l = toLight(c);
    const float Y = luma3(l);
    // The fourth root spreads the dark end over more entries: light 0.0001 is read at 0.1, near
    // entry 410, where a direct read would fall inside the first interval.
    const float rho = readTable(s.vigGain.data(), kTableN, std::sqrt(std::sqrt(clamp01NaNToZero(Y))));
    Rgb out;
    for (int ch = 0; ch < 3; ++ch) {
        // vK chooses between the pixel's luma and its own channel: at 0 the target is a grey of
        // light rho * Y, at 1 each channel is scaled by rho and keeps its proportion.
        float f = rho * ((1 - s.vK) * Y + s.vK * l[ch]);
        if (!(f > 0)) f = 0;  // a negative channel, or NaN, leaves as black light
        out[ch] = vigVid(l[ch] + (f - l[ch]) * w);
    }
    return out;
}

}  // namespace

float vigColumnPosition(const ProcessorSettings& s, float x) {
    // The absolute value folds the frame about its centre, so one quadrant of grid serves both
    // sides; positions past the edge stay on the last column.
    return std::min(std::fabs((x + s.vOffX) * s.vScale), 1.0f) * static_cast<float>(kVigGridColumnN);
}

float vigRowPosition(const ProcessorSettings& s, float y) {
    return std::min(std::fabs((y + s.vOffY) * s.vScale) * s.vTauV, static_cast<float>(kVigGridRowN));
}

float vigTauAt(const ProcessorSettings& s, float au, float av) {
    // A position on the far edge reads the last cell with fraction 1, so i + 1 and j + 1 stay
    // inside the grid.
    const int i = std::min(static_cast<int>(au), kVigGridColumnN - 1);
    const int j = std::min(static_cast<int>(av), kVigGridRowN - 1);
    const float fu = au - static_cast<float>(i);
    const float fv = av - static_cast<float>(j);
    const auto& g = s.vigGrid;
    const float a = g[j][i] + (g[j][i + 1] - g[j][i]) * fu;
    const float b = g[j + 1][i] + (g[j + 1][i + 1] - g[j + 1][i]) * fu;
    return a + (b - a) * fv;
}

float vigTau(const ProcessorSettings& s, float x, float y) {
    return vigTauAt(s, vigColumnPosition(s, x), vigRowPosition(s, y));
}

void stageB(const ProcessorSettings& s, Rgb* c, const float* m, const float* vs, const Rgb* detail, int count) {
    if (s.hsl) {
        // A separate copy, because the blend below needs the uncorrected colour too. It holds
        // kPixelRun pixels, the limit for count.
        Rgb corrected[kPixelRun];
        std::copy(c, c + count, corrected);
        hslCorrectionRun(s, corrected, detail, count);
        // A weight of 0.25 takes a channel from 0.4 towards a corrected 0.8 as far as 0.5.
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) c[i][ch] = c[i][ch] + (corrected[i][ch] - c[i][ch]) * m[i];
        if (s.showMask) {  // the mask view takes no vignette
            for (int i = 0; i < count; ++i) c[i] = maskView(s, c[i], m[i]);
            return;
        }
    }
    if (s.vignette)
        for (int i = 0; i < count; ++i) c[i] = vignettePx(s, c[i], vs[i]);
}

Rgb stageB(const ProcessorSettings& s, Rgb c, float m, float vs, const Rgb& detail) {
    stageB(s, &c, &m, &vs, &detail, 1);
    return c;
}

}  // namespace tolvar
