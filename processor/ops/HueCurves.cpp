/*
 * Adjusts a pixel's hue, saturation and luma by curves looked up from its own colour.
 * fillHueCurves samples the control points into one table per curve and flags the curves that
 * change anything; hueCurvesRun then rewrites a run of pixels in place from those tables. The two
 * pack functions hand the same flags and tables to the card's block. A table holds current data
 * only where its hcOn flag is set.
 */
#include "processor/ops/HueCurves.h"

#include "controls/ControlTable.h"
#include "processor/CardPacking.h"
#include "processor/Curves.h"
#include "processor/SettingsSource.h"
#include "processor/StageConstants.h"
#include "processor/ops/ControlReading.h"

#include <type_traits>

namespace tolvar {

namespace {

float readCurve(const HueCurvesSettings& s, int curve, float v, bool wrap) {
    return readHue(s.hueCurveTable[curve].data(), kHueCurveN, v, wrap);
}

Rgb hueCurvesPx(const HueCurvesSettings& s, Rgb c) {
    const float sat = hueSat(c).sat;         // video
    const float hue = hueSat(toLight(c)).hue;  // the curves read the hue in light
    // Y stays the incoming colour's luma: Hue vs Luma still scales by it at the end, after c has
    // been turned and resaturated.
    const float Y = luma3(c);

    // The saturation factor is read before the Hue vs Hue turn and applied after it.
    float satK = 1;
    // Doubling puts a table value of 0.5 at no change; the curves multiply, so readings of 0.75
    // and 0.5 give 1.5 * 1 = 1.5.
    if (s.hcOn[HueVsSat]) satK *= 2 * readCurve(s, HueVsSat, hue, true);
    if (s.hcOn[LumaVsSat]) satK *= 2 * readCurve(s, LumaVsSat, Y, false);
    if (s.hcOn[SatVsSat]) {
        const float dr = c[0] - Y;
        const float db = c[2] - Y;
        satK *= 2 * readCurve(s, SatVsSat, std::min(1.0f, SATSAT_X * std::sqrt(dr * dr + db * db)), false);
    }

    if (s.hcOn[HueVsHue]) {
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
            // The turn keeps the channels' plain sum but not their luma, so the shortfall is added
            // equally to all three, which leaves the differences between them as turned.
            const float fix = Y0 - luma3(n);
            c = {n[0] + fix, n[1] + fix, n[2] + fix};
        }
    }

    if (satK != 1) {
        Rgb l = toLight(c);
        const float YL = luma3(l);
        for (float& channel : l) {
            channel = YL + (channel - YL) * satK;
            // A boost can carry a channel below zero: luma 0.2, channel 0.1 and factor 3 give
            // -0.1, held at 0.
            if (satK > 1) channel = std::max(channel, 0.0f);
        }
        c = toVideo(l);
    }

    if (s.hcOn[HueVsLuma]) {
        const float y = (readCurve(s, HueVsLuma, hue, true) - kHueCurveRest) * 2;
        if (y != 0) {
            // The shift scales with luma and fades out below HUE_LUMA_SAT, so a pixel of zero
            // saturation is not moved.
            const float delta = y * Y * std::min(1.0f, sat / HUE_LUMA_SAT);
            for (float& channel : c) channel += delta;
        }
    }
    return c;
}

}  // namespace

void fillHueCurves(const SettingsSource& source, HueCurvesSettings& settings) {
    const ControlValues& values = source.values;
    settings.hueCurves = 0;
    settings.hcOn = {};
    if (!checked(values, slot::CurvesOn)) return;
    for (int j = 0; j < kHueCurveCount; ++j) {
        const int n = countOf(values.at(slot::hueCurvePoints(j)), 0, kCurvePointMax);
        if (n == 0 || !checked(values, slot::hueCurveOn(j))) continue;
        std::array<CurvePoint, kCurvePointMax> points;
        for (int k = 0; k < n; ++k)
            points[k] = {clamp01KeepNaN(values.at(slot::hueCurveIn(j, k))),
                         clamp01KeepNaN(values.at(slot::hueCurveOut(j, k)))};
        // Points sharing an x keep their control order.
        std::stable_sort(points.begin(), points.begin() + n,
                         [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
        HueTable& table = settings.hueCurveTable[j];
        sampleCurve(std::span(points).first(n), hueCurveEnds(j), table);
        // A curve sampled flat at rest is switched off, so neither the pixel step nor the packing
        // spends time on it.
        settings.hcOn[j] = std::any_of(table.begin(), table.end(), [](float v) { return v != kHueCurveRest; });
        settings.hueCurves = settings.hueCurves || settings.hcOn[j];
    }
}

void hueCurvesRun(const HueCurvesSettings& s, Rgb* c, int count) {
    for (int i = 0; i < count; ++i) c[i] = hueCurvesPx(s, c[i]);
}

// The controls describe, and the block carries a flag and an offset for, every curve the step reads.
static_assert(kHueCurveCount == kHueCurveTables);
static_assert(std::extent_v<decltype(GP::hcOn)> == kHueCurveTables);
static_assert(std::extent_v<decltype(GP::oHc)> == kHueCurveTables);

void packHueCurves(const HueCurvesSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    g.hueCurves = s.hueCurves;
    g.hcN = kHueCurveN;
    g.hueLuma = HUE_LUMA_SAT;
}

void packHueCurveTables(const HueCurvesSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    for (int c = 0; c < kHueCurveTables; ++c) {
        if (!s.hueCurves || !s.hcOn[c]) continue;
        g.hcOn[c] = 1;
        g.oHc[c] = packed.append(s.hueCurveTable[c]);
    }
}

}  // namespace tolvar
