/*
 * Turns the HSL controls into ready-to-use numbers, applies them to runs of pixels and copies them
 * into the packed frame. fillHsl does the control arithmetic once, so the pixel loops only
 * multiply, add and raise to powers. hslCorrectionRun corrects a copy of the run step by step in a
 * fixed order, then mixes it with the original by weight. Steps at their neutral value are skipped
 * by exact comparison, so fillHsl must produce exactly 0 or 1 for a control at rest.
 */
#include "processor/ops/HslCorrection.h"

#include "controls/ControlTable.h"
#include "processor/CardPacking.h"
#include "processor/Settings.h"
#include "processor/SettingsSource.h"
#include "processor/StageConstants.h"
#include "processor/ops/Basic.h"
#include "processor/ops/ControlReading.h"
#include "processor/ops/Key.h"
#include "processor/ops/Sharpen.h"
#include "processor/ops/ColourWheels.h"

namespace tolvar {

namespace {

// The single HSL wheel adds colour along its direction, its square, and its level.
constexpr float kHslAddPerDirection = 0.35f;
constexpr float kHslAddPerSquare = 0.18f;
constexpr float kHslAddPerLevel = 0.17f;
// The contrast exponent is 2 to the power of this times the contrast: 1 gives about 1.52, 0
// exactly 1, and -1 about 0.66, so it stays positive.
constexpr float kContrastStops = 0.6f;
// Raising contrast steps the saturation to 1.08 at once; lowering it lowers the saturation gradually.
constexpr float kConSatPerLoweredContrast = 0.3f;
constexpr float kConSatStep = 1.08f;
constexpr float kConSatPerRaisedContrast = 0.075f;

// Leaves out the three wheels, which fillHsl tests through hsl3, and hslConSat, which is read only
// when the contrast is not 1.
bool hslCorrectionNeutral(const HslSettings& s) {
    return s.hslAdd == Float3{0, 0, 0} && s.hslGain == Float3{1, 1, 1} && s.hslContrast == 1 &&
           s.hslSharpen == 0 && s.hslSat == 1;
}

// The curve acts on the luma only and scales all channels alike in light.
Rgb hslContrastPx(const HslSettings& s, const Rgb& x) {
    Rgb l = toLight(x);
    const float Y = luma3(l);
    // Written as a negated test so that a NaN luma also returns the colour unchanged; it also
    // keeps near-zero luma out of the division below.
    if (!(Y > kContrastBlack)) return x;
    const float k = s.hslContrast;
    const float v = clamp01NaNToZero(lightToVideo(Y));
    // Black stays at 0 and white at 1. With k = 2, a value at half the pivot lands on a quarter of
    // it: 0.5 squared is 0.25.
    const float target = v < kContrastPivot ? kContrastPivot * std::pow(v / kContrastPivot, k)
                                            : 1 - kContrastPivot * std::pow((1 - v) / kContrastPivot, k);
    const float gain = videoToLight(target) / Y;
    for (float& channel : l) channel = channel * gain;
    return toVideo(saturateLight(l, s.hslConSat));
}

// The HSL correction of a run of stage-A colours, in place.
void correctRun(const HslSettings& s, Rgb* x, const Rgb* detail, int count) {
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < 3; ++ch) x[i][ch] = x[i][ch] + s.hslAdd[ch];
    if (s.hsl3)
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                // Lift fades out towards white: a lift of 0.1 takes 0.5 to 0.55 and leaves 1 at 1.
                float v = x[i][ch] + s.hslLift[ch] * (1 - x[i][ch]);
                // A negative base with a fractional exponent would give NaN, so values at or below
                // 0 skip the power and go straight to the gain.
                if (v > 0 && s.hslPow[ch] != 1) v = std::pow(v, s.hslPow[ch]);
                x[i][ch] = v * s.hslGainW[ch];  // no highlight knee, unlike the main wheels
            }
    if (s.hslGain[0] != 1 || s.hslGain[1] != 1 || s.hslGain[2] != 1)
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) x[i][ch] = lightToVideo(videoToLight(x[i][ch]) * s.hslGain[ch]);
    if (s.hslContrast != 1)
        for (int i = 0; i < count; ++i) x[i] = hslContrastPx(s, x[i]);
    if (s.hslSharpen != 0)
        for (int i = 0; i < count; ++i) x[i] = sharpenPx(x[i], s.hslSharpen, detail[i]);
    if (s.hslSat != 1) saturateVideo(x, count, s.hslSat);
}

}  // namespace

void fillHsl(const SettingsSource& source, HslSettings& s) {
    const ControlValues& values = source.values;
    const KeySettings& key = source.filled.key;
    const Float3 d = wheelDirection(values.at(slot::HslWheelX), values.at(slot::HslWheelY));
    const double level = values.at(slot::HslWheelLevel);
    // With the level at 0, a direction of 1 adds 0.35 + 0.18 = 0.53 and a direction of -1 adds
    // -0.35 + 0.18 = -0.17. The level shifts the three channels alike.
    for (int c = 0; c < 3; ++c)
        s.hslAdd[c] = static_cast<float>(kHslAddPerDirection * d[c] + kHslAddPerSquare * (d[c] * d[c]) +
                                         kHslAddPerLevel * level);
    if (checked(values, slot::HslThreeWheels)) {
        const WheelNumbers wheels = wheelNumbers(values, slot::HslRangeWheels);
        s.hslLift = wheels.lift;
        s.hslPow = wheels.power;
        s.hslGainW = wheels.gain;
        s.hsl3 = !wheels.neutral();
        // The three wheels replace the single wheel, so its offset is cleared; correctRun adds
        // hslAdd unconditionally.
        s.hslAdd = {};
    } else {
        s.hslLift = {0, 0, 0};
        s.hslPow = {1, 1, 1};
        s.hslGainW = {1, 1, 1};
        s.hsl3 = 0;
    }
    s.hslGain = balanceGains(percent(values, slot::HslTemperature), percent(values, slot::HslTint));
    const double contrast = percent(values, slot::HslContrast);
    s.hslContrast = static_cast<float>(std::exp2(kContrastStops * contrast));
    // A contrast of 0.5 gives 1.1175 and -0.5 gives 0.85.
    s.hslConSat = contrast < 0   ? static_cast<float>(1 + kConSatPerLoweredContrast * contrast)
                  : contrast > 0 ? static_cast<float>(kConSatStep + kConSatPerRaisedContrast * contrast)
                                 : 1.0f;
    const double sharpen = percent(values, slot::HslSharpen);
    s.hslSharpen = sharpenAmount(sharpen);
    s.hslSoftSigma = blurWidth(sharpen);
    s.hslSat = static_cast<float>(percent(values, slot::HslSaturation));

    // HSL costs nothing while it changes nothing, unless its mask is shown.
    s.hsl = checked(values, slot::HslOn) && (key.showMask || !hslCorrectionNeutral(s) || s.hsl3) &&
            (!key.collapsed || key.invert || key.showMask);
}

void hslCorrectionRun(const HslSettings& s, Rgb* c, const float* m, const Rgb* detail, int count) {
    // The copy has a fixed size, so count must not exceed kPixelRun.
    Rgb corrected[kPixelRun];
    std::copy(c, c + count, corrected);
    correctRun(s, corrected, detail, count);
    // The original colour is still needed here, hence the copy: 0.4 corrected to 0.6 at weight
    // 0.25 becomes 0.45.
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < 3; ++ch) c[i][ch] = c[i][ch] + (corrected[i][ch] - c[i][ch]) * m[i];
}

SharpenUse sharpenUseOf(const HslSettings& s) { return {s.hsl ? s.hslSharpen : 0.0f, s.hslSoftSigma}; }

void packHsl(const HslSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    g.hsl = s.hsl;
    g.hsl3 = s.hsl3;
    copy3(g.hslAdd, s.hslAdd);
    copy3(g.hslGain, s.hslGain);
    g.hslContrast = s.hslContrast;
    g.hslConSat = s.hslConSat;
    g.hslSharpen = s.hslSharpen;
    g.hslSat = s.hslSat;
    g.contrastPivot = kContrastPivot;
    // Three wheels that are off read as neutral.
    if (s.hsl3) {
        copy3(g.hslLift, s.hslLift);
        copy3(g.hslPow, s.hslPow);
        copy3(g.hslGainW, s.hslGainW);
    } else {
        fill3(g.hslLift, 0);
        fill3(g.hslPow, 1);
        fill3(g.hslGainW, 1);
    }
}

}  // namespace tolvar
