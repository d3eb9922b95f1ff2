/*
 * Takes a run of pixels in place through log view, Input LUT, Basic, midtones, Look, creative, RGB
 * curves, hue curves and wheels. Each step finishes the whole run before the next begins, and a
 * step that is off is skipped, so it does not touch the colours. Steps hand on video values; those
 * that work in light convert on entry and convert back before they leave. The settings are read
 * and never written, so the result depends on the arguments alone.
 */
#include "processor/StageA.h"

#include "lut/Lut.h"
#include "processor/StageConstants.h"

namespace tolvar {

namespace {

constexpr float kWheelTableScale = static_cast<float>(kWheelTableN) / kWheelTableSpan;
constexpr float kGreySpan = 1e-7f;       // a light spread narrower than this is grey
constexpr float kVibranceBlack = 1e-6f;  // vibrance leaves colours this dark alone
constexpr float kVibranceGreySpan = 1e-9f;
// Intervals between grid points, one fewer than the points; the highest cell index is one less
// again.
constexpr int kVibranceCells = kVibranceGridSize - 1;
constexpr float kDegreesPerSextant = 60;
constexpr float kHueCurveRest = 0.5f;  // a hue curve's value where it changes nothing
constexpr float kTurnRadians = 6.2831853f;
constexpr float kInverseSqrt3 = 0.57735027f;

Rgb lerp(const Rgb& from, const Rgb& to, float t) {
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
}

// The CPU reads the log table over the clamped code value.
Rgb logApply(const ProcessorSettings& s, const Rgb& c) {
    Rgb q;
    for (int ch = 0; ch < 3; ++ch) q[ch] = through(s.logTable.data(), clamp01NaNToZero(c[ch]));
    const float Y = luma3(q);
    for (float& channel : q) channel = Y + (channel - Y) * LOG_SAT;
    // The blend starts from the unclamped colour, so at a mix below 1 part of a value outside 0..1
    // survives.
    return lerp(c, q, s.logMix);
}

// Tone moves the brightest and darkest channel and stretches the others between them in light, keeping hue.
// l: the pixel in light; omx, omn: toneEnd of its largest and smallest video channel.
void toneLight(float omx, float omn, Rgb& l) {
    const float lmx = largest(l);
    const float lmn = smallest(l);
    if (lmx - lmn > kGreySpan) {
        // Maps lmn to omn and lmx to omx, with the middle channel in proportion. Light of 0.2, 0.3
        // and 0.6 with ends 0.1 and 0.9 gives k = 0.8 / 0.4 = 2, so the channels become 0.1, 0.3
        // and 0.9.
        const float k = (omx - omn) / (lmx - lmn);
        for (float& channel : l) channel = omn + (channel - lmn) * k;
    } else {
        // A grey has no spread to divide by, so the three channels take the upper end.
        l = {omx, omx, omx};
    }
}

// Tone, white balance and saturation, all in light. known: what is already known of c, or null.
void basicRun(const ProcessorSettings& s, Rgb* c, const KnownInput* known, int count) {
    // Holds one run at most, so count must not exceed kPixelRun.
    Rgb l[kPixelRun];
    if (known)
        std::copy(known->lights, known->lights + count, l);
    else
        for (int i = 0; i < count; ++i) l[i] = toLight(c[i]);
    if (s.toneOn) {
        // known->toneEnds may be null while tone is off, so it is read under toneOn alone.
        if (known)
            for (int i = 0; i < count; ++i) toneLight(known->toneEnds[i][0], known->toneEnds[i][1], l[i]);
        else
            for (int i = 0; i < count; ++i) toneLight(toneEnd(s, largest(c[i])), toneEnd(s, smallest(c[i])), l[i]);
    }
    if (s.linGain)
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) l[i][ch] = l[i][ch] * s.gain[ch];
    if (s.basicSat != 1)
        for (int i = 0; i < count; ++i) l[i] = saturateLight(l[i], s.basicSat);
    // The first write to c: until here it must keep the incoming video values, because tone takes
    // its largest and smallest channel from them.
    for (int i = 0; i < count; ++i) c[i] = toVideo(l[i]);
}

// One lift and one gain, both looked up at the video value of the pixel's luma, serve the three
// channels. The lift therefore cancels out of the differences between channels, which are scaled
// by the gain alone.
Rgb fadePx(const ProcessorSettings& s, const Rgb& c) {
    const Rgb l = toLight(c);
    const float yv = vigVid(luma3(l));
    const float lift = through(s.fadeLiftTable.data(), yv);
    const float gain = through(s.fadeGainTable.data(), yv);
    return {vigVid((l[0] + lift) * gain), vigVid((l[1] + lift) * gain), vigVid((l[2] + lift) * gain)};
}

struct GainRatio {
    float gain, ratio;
};

// Bilinear in a vibrance grid: along the ratio in the two level rows, then along the level.
GainRatio readVibrance(const VibranceGrid& grid, int i, int j, float fu, float fv) {
    GainRatio rows[2];
    for (int r = 0; r < 2; ++r) {
        const auto& left = grid[i + r][j];
        const auto& right = grid[i + r][j + 1];
        rows[r] = {left[0] + (right[0] - left[0]) * fv, left[1] + (right[1] - left[1]) * fv};
    }
    return {rows[0].gain + (rows[1].gain - rows[0].gain) * fu, rows[0].ratio + (rows[1].ratio - rows[0].ratio) * fu};
}

// Re-spreads the channels between a new darkest and brightest light value, so the hue stays.
Rgb vibrancePx(const ProcessorSettings& s, const Rgb& c) {
    const float mx = largest(c);
    const float mn = smallest(c);
    // Leaves before mn / mx below, which needs a largest channel above zero.
    if (mx <= kVibranceBlack) return c;
    const Rgb l = toLight(c);
    const float lmx = largest(l);
    const float lmn = smallest(l);
    const float span = lmx - lmn;
    // The spread is the divisor of k below, so a near grey goes back unchanged.
    if (span <= kVibranceGreySpan) return c;
    // The grid's rows follow the brightest video channel, its columns the ratio of darkest to
    // brightest. A negative darkest channel counts as ratio 0.
    const float u = clamp01NaNToZero(mx) * kVibranceCells;
    const float v = clamp01NaNToZero(mn / mx) * kVibranceCells;
    // At u = kVibranceCells the cap picks the last cell with fraction 1, which keeps the i + 1
    // read inside the grid; j is capped for the same reason.
    const int i = std::min(static_cast<int>(u), kVibranceCells - 1);
    const int j = std::min(static_cast<int>(v), kVibranceCells - 1);
    const float fu = u - static_cast<float>(i);
    const float fv = v - static_cast<float>(j);
    const GainRatio plain = readVibrance(s.vibGrid, i, j, fu, fv);
    const float vmx = mx * plain.gain;
    float nmx = vigLin(vmx);
    float nmn = vigLin(vmx * plain.ratio);
    if (s.vibrance > 0) {
        // p is the share of the plain grid, against the stronger vibGridU. It stays 0 unless red
        // is the largest channel.
        float p = 0;
        if (c[0] >= c[1] && c[0] >= c[2]) {
            // Green above blue gives positive degrees, blue above green negative ones. At 43.5
            // degrees p is (50 - 43.5) / 13 = 0.5, and at -32.5 it is 27.5 / 55 = 0.5; from -5 to
            // 37 it is 1.
            const float deg = kDegreesPerSextant * (c[1] - c[2]) / (mx - mn);
            p = deg < 0 ? clamp01NaNToZero((deg - kSkinNoneLow) / (kSkinFullLow - kSkinNoneLow))
                        : clamp01NaNToZero((kSkinNoneHigh - deg) / (kSkinNoneHigh - kSkinFullHigh));
        }
        // With p at 1 the strong grid would have no weight, so its reads and powers are skipped.
        if (p < 1) {
            const GainRatio strong = readVibrance(s.vibGridU, i, j, fu, fv);
            const float xm = vigLin(mx * strong.gain);
            const float xn = vigLin(mx * strong.gain * strong.ratio);
            nmx = xm + (nmx - xm) * p;
            nmn = xn + (nmn - xn) * p;
        }
    }
    // The ratio was clamped at 0, which hid a negative darkest channel from the grid; its negative
    // light is put back here.
    nmn = nmn + std::min(lmn, 0.0f);
    const float k = (nmx - nmn) / span;
    return {vigVid(nmn + (l[0] - lmn) * k), vigVid(nmn + (l[1] - lmn) * k), vigVid(nmn + (l[2] - lmn) * k)};
}

Rgb tintsPx(const ProcessorSettings& s, const Rgb& c) {
    const float t = clamp01NaNToZero(luma3(c) + s.tintBal);
    // The shadow weight falls from 1 at t = 0 and is shaped by the power; the highlight weight is
    // t itself. With t = 0.25 and a power of 2 they are 0.5625 and 0.25, so both tints act on a
    // midtone.
    const float ws = std::pow(1 - t, s.tintSP);
    const float wh = t;
    Rgb out;
    for (int ch = 0; ch < 3; ++ch) {
        const float factor = (1 + ws * s.tintS[ch] + ws * ws * s.tintS2[ch]) *
                             (1 + wh * s.tintH[ch] + wh * wh * s.tintH2[ch]);
        out[ch] = vigVid(vigLin(c[ch]) * factor);
    }
    return out;
}

void creativeRun(const ProcessorSettings& s, Rgb* c, const Rgb* detail, int count) {
    if (s.fadeOn)
        for (int i = 0; i < count; ++i) c[i] = fadePx(s, c[i]);
    // detail describes the source pixel, not the faded colour, and is read only when sharpen is
    // not 0.
    if (s.sharpen != 0)
        for (int i = 0; i < count; ++i) c[i] = sharpenPx(c[i], s.sharpen, detail[i]);
    if (s.vibrance != 0)
        for (int i = 0; i < count; ++i) c[i] = vibrancePx(s, c[i]);
    if (s.creativeSat != 1) saturateVideo(c, count, s.creativeSat);
    if (s.tintsOn)
        for (int i = 0; i < count; ++i) c[i] = tintsPx(s, c[i]);
}

// The values index both hcOn and hueCurveTable, so they must keep to the order of those arrays.
enum HueCurve { HueVsSat = 0, HueVsHue = 1, HueVsLuma = 2, LumaVsSat = 3, SatVsSat = 4 };

float readCurve(const ProcessorSettings& s, int curve, float v, bool wrap) {
    return readHue(s.hueCurveTable[curve].data(), kHueCurveN, v, wrap);
}

Rgb hueCurvesPx(const ProcessorSettings& s, Rgb c) {
    // Saturation, hue and luma are taken from the incoming colour once, and Hue vs Luma at the end
    // still uses them, whatever the turn and the saturation change did in between.
    const float sat = hueSat(c).sat;         // video
    const float hue = hueSat(toLight(c)).hue;  // the curves read the hue in light
    const float Y = luma3(c);

    // The saturation factor is read before the Hue vs Hue turn and applied after it.
    float satK = 1;
    // A curve at its rest of 0.5 gives factor 1. The curves multiply: readings of 0.75 and 0.25
    // give 1.5 * 0.5 = 0.75.
    if (s.hcOn[HueVsSat]) satK *= 2 * readCurve(s, HueVsSat, hue, true);
    if (s.hcOn[LumaVsSat]) satK *= 2 * readCurve(s, LumaVsSat, Y, false);
    if (s.hcOn[SatVsSat]) {
        const float dr = c[0] - Y;
        const float db = c[2] - Y;
        satK *= 2 * readCurve(s, SatVsSat, std::min(1.0f, SATSAT_X * std::sqrt(dr * dr + db * db)), false);
    }

    if (s.hcOn[HueVsHue]) {
        // A reading of 0.75 gives -0.25 of a turn, or -90 degrees, which takes red towards blue.
        const float turn = kHueCurveRest - readCurve(s, HueVsHue, hue, true);
        if (turn != 0) {
            // A rotation about the grey axis, then the video luma restored.
            const float Y0 = luma3(c);
            const float a = turn * kTurnRadians;
            const float co = std::cos(a);
            const float sn = std::sin(a) * kInverseSqrt3;
            const float m = (c[0] + c[1] + c[2]) / 3 * (1 - co);
            const Rgb n = {c[0] * co + (c[2] - c[1]) * sn + m, c[1] * co + (c[0] - c[2]) * sn + m,
                           c[2] * co + (c[1] - c[0]) * sn + m};
            // Adding one amount to the three channels restores the luma and keeps their
            // differences, and with them the turned hue.
            const float fix = Y0 - luma3(n);
            c = {n[0] + fix, n[1] + fix, n[2] + fix};
        }
    }

    if (satK != 1) {
        Rgb l = toLight(c);
        const float YL = luma3(l);
        for (float& channel : l) {
            channel = YL + (channel - YL) * satK;
            // More saturation can push a low channel below black: light 0.1 at luma 0.4 and factor
            // 1.5 gives -0.05, cut to 0. With a factor below 1 nothing is cut, so a channel that
            // is already negative may stay so.
            if (satK > 1) channel = std::max(channel, 0.0f);
        }
        c = toVideo(l);
    }

    if (s.hcOn[HueVsLuma]) {
        const float y = (readCurve(s, HueVsLuma, hue, true) - kHueCurveRest) * 2;
        if (y != 0) {
            // Scaled by luma, so black stays put, and faded out towards grey. A reading of 0.75
            // gives y = 0.5; with luma 0.4 and saturation 0.15 the shift is 0.5 * 0.4 * 0.5 = 0.1.
            const float delta = y * Y * std::min(1.0f, sat / HUE_LUMA_SAT);
            for (float& channel : c) channel += delta;
        }
    }
    return c;
}

float wheelCh(const ProcessorSettings& s, int ch, float x) {
    const float a = (x - kWheelTableStart) * kWheelTableScale;
    // NaN fails this test too, so it goes to wheelSlow and never reaches the cast to int. Inside
    // the range i + 1 is at most kWheelTableN. Video 0.5 lands a third of the way along, at 0.75 /
    // 2.25.
    if (a >= 0 && a < static_cast<float>(kWheelTableN)) {
        const int i = static_cast<int>(a);
        const float* t = s.wheelTable[ch].data();
        return t[i] + (t[i + 1] - t[i]) * (a - static_cast<float>(i));
    }
    return wheelSlow(s.lift[ch], s.gammaPow[ch], s.gainW[ch], x);
}

}  // namespace

void stageA(const ProcessorSettings& s, Rgb* c, const Rgb* detail, int count, const KnownInput* known) {
    // What is known describes the incoming colours: it serves Basic only when Basic comes first.
    if (s.logMix > 0 || s.inputLut) known = nullptr;
    if (s.logMix > 0)
        for (int i = 0; i < count; ++i) c[i] = logApply(s, c[i]);
    if (s.inputLut)
        for (int i = 0; i < count; ++i) c[i] = lutApply(*s.inputLut, c[i]);
    if (s.basic) basicRun(s, c, known, count);
    // The three channels share one table here, while the RGB curves below have one each.
    if (s.midOn)
        for (int i = 0; i < count; ++i)
            for (float& channel : c[i]) channel = through(s.midTable.data(), channel);
    if (s.lookLut)
        for (int i = 0; i < count; ++i) c[i] = lerp(c[i], lutApply(*s.lookLut, c[i]), s.lookMix);
    if (s.creative) creativeRun(s, c, detail, count);
    if (s.rgbCurves)
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) c[i][ch] = through(s.curveTable[ch].data(), c[i][ch]);
    if (s.hueCurves)
        for (int i = 0; i < count; ++i) c[i] = hueCurvesPx(s, c[i]);
    if (s.wheels)
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) c[i][ch] = wheelCh(s, ch, c[i][ch]);
}

Rgb stageA(const ProcessorSettings& s, Rgb c, const Rgb& detail) {
    // A run of one through the same code, so a single pixel and a run follow the same steps.
    stageA(s, &c, &detail, 1);
    return c;
}

}  // namespace tolvar
