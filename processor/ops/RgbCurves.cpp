/*
 * Reads four point curves from the controls and bakes each channel curve, followed by Master, into
 * a float table and a byte table. fillRgbCurves does this once, so running a pixel costs only
 * table reads. The flag it sets decides whether the tables hold anything current, and packing
 * follows the same flag.
 */
#include "processor/ops/RgbCurves.h"

#include "controls/ControlTable.h"
#include "processor/CardPacking.h"
#include "processor/Curves.h"
#include "processor/SettingsSource.h"
#include "processor/ops/ControlReading.h"

namespace tolvar {

namespace {

HermiteCurve rgbCurveOf(const ControlValues& values, int curve) {
    HermiteCurve points;
    points.count = countOf(values.at(rgbCurvePointsIndex(curve)), 2, kCurvePointMax);
    for (int k = 0; k < points.count; ++k) {
        points.x[k] = clamp01KeepNaN(values.at(rgbCurveInIndex(curve, k + 1)));
        points.y[k] = clamp01KeepNaN(values.at(rgbCurveOutIndex(curve, k + 1)));
        // Keeps inputs from decreasing: 0.5 followed by 0.3 becomes 0.5 and 0.5. NaN fails the
        // comparison and stays.
        if (k > 0 && points.x[k] < points.x[k - 1]) points.x[k] = points.x[k - 1];
    }
    setMonotoneTangents(points);
    return points;
}

bool isIdentity(const HermiteCurve& curve) {
    // Only the two-point diagonal counts; a straight diagonal with three points is still baked as
    // a curve.
    return curve.count == 2 && curve.x[0] == 0 && curve.y[0] == 0 && curve.x[1] == 1 && curve.y[1] == 1;
}

// curves: Master, Red, Green, Blue.
void buildRgbCurveTables(const std::array<HermiteCurve, 4>& curves, RgbCurvesSettings& s) {
    const HermiteCurve& master = curves[0];
    const auto value = [&](int channel, double v) {
        // Clamped between the curves, so Master is evaluated inside 0..1 even if the channel curve
        // overshoots or gives NaN.
        const double a = clamp01NaNToZero(evaluateCurve(curves[channel + 1], v));
        return clamp01NaNToZero(evaluateCurve(master, a));
    };
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i <= kTableN; ++i)
            s.curveTable[c][i] = static_cast<float>(value(c, static_cast<double>(i) / kTableN));
        // Adding 0.5 rounds: 0.5 becomes 128. The clamp limits the sum to 255.5, which still
        // truncates to 255.
        for (int k = 0; k < 256; ++k) s.curveTable8[c][k] = static_cast<uint8_t>(value(c, k / 255.0) * 255 + 0.5);
    }
}

}  // namespace

void fillRgbCurves(const SettingsSource& source, RgbCurvesSettings& s) {
    const ControlValues& values = source.values;
    s.rgbCurves = 0;
    if (!checked(values, slot::CurvesOn) || !checked(values, slot::RgbCurvesOn)) return;
    std::array<HermiteCurve, kRgbCurveCount> curves;
    for (int c = 0; c < kRgbCurveCount; ++c) curves[c] = rgbCurveOf(values, c);
    if (std::all_of(curves.begin(), curves.end(), isIdentity)) return;
    s.rgbCurves = 1;
    buildRgbCurveTables(curves, s);
}

void rgbCurvesRun(const RgbCurvesSettings& s, Rgb* c, int count) {
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < 3; ++ch) c[i][ch] = throughCurve(s, ch, c[i][ch]);
}

void packRgbCurves(const RgbCurvesSettings& s, PackedFrame& packed) { packed.gp.rgbCurves = s.rgbCurves; }

void packRgbCurveTable(const RgbCurvesSettings& s, int channel, PackedFrame& packed) {
    if (s.rgbCurves) packed.gp.oF[channel] = packed.append(s.curveTable[channel]);
}

}  // namespace tolvar
