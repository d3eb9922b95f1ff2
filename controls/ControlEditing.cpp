/*
 * Reads and edits controls in the host's parameter list. All access goes through controlValue and
 * setControlValue, which absorb missing controls and flag real changes; the functions for key
 * ranges and curves are built on these two. Readers bring stored values into range and into
 * working form, while writers convert back and round to the sliders' decimals. Hue positions are
 * shifted by half a turn on the way in and back on the way out, so both directions must change
 * together. The selected key preset is the only state held here.
 */
#include "controls/ControlEditing.h"

#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "controls/ControlValues.h"
#include "maths/Clamp.h"
#include "maths/Colour.h"

#include <algorithm>
#include <cmath>

namespace tolvar {

namespace {

constexpr double kJustBelowHalf = 0.49999999999999994;  // rounds halves away from zero without overshooting
// Low enough for hueInLight too: the smallest 8-bit step, 1/255, raised to 2.4 is still about
// 1.7e-6.
constexpr double kGreyLimit = 1e-6;
constexpr double kBoxSaturationGain = 1.035;
constexpr double kFullKeyHalfWidth = 0.5;

PF_ParamDef* definitionAt(ParamList params, int index) {
    if (params == nullptr || index < 1 || index >= kHostParamCount) return nullptr;
    // The entry itself may be null, so callers test the result even for a valid index.
    return params[index];
}

// Brings a hue into one turn: 1.25 gives 0.25, -0.25 gives 0.75, and 1 gives 0.
double wrap01(double v) { return v - std::floor(v); }

bool hueAxis(int curve) { return curve < 3; }

double hueOf(double r, double g, double b) {
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    if (d <= kGreyLimit) return 0.0;
    double h;
    // Adding 6 keeps hues between magenta and red from going negative: (1, 0, 0.5) gives 5.5,
    // hence a hue of about 0.917.
    if (r == mx) h = std::fmod((g - b) / d + 6.0, 6.0);
    else if (g == mx) h = (b - r) / d + 2.0;
    else h = (r - g) / d + 4.0;
    return h / 6.0;
}

double decimals(double v, double scale) {
    const double scaled = v * scale;
    // Adds nearly a half away from zero, then cuts: 0.0625 at scale 1000 is 62.5 and becomes
    // 0.063, and -0.0625 becomes -0.063.
    return std::trunc(scaled + std::copysign(kJustBelowHalf, scaled)) / scale;
}

}  // namespace

void sortByX(CurvePoints& points) {
    std::stable_sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
}

double controlValue(ParamList params, int index) {
    const PF_ParamDef* def = definitionAt(params, index);
    if (def == nullptr) return 0.0;
    switch (def->param_type) {
        case PF_Param_CHECKBOX: return def->u.bd.value;
        case PF_Param_POPUP: return def->u.pd.value;
        case PF_Param_FLOAT_SLIDER: return def->u.fs_d.value;
        default: return 0.0;
    }
}

void setControlValue(ParamList params, int index, double x) {
    PF_ParamDef* def = definitionAt(params, index);
    if (def == nullptr) return;
    switch (def->param_type) {
        case PF_Param_FLOAT_SLIDER:
            if (!(x == def->u.fs_d.value)) {  // also stores when either is not a number
                def->u.fs_d.value = x;
                break;
            }
            // An equal value returns before the flag below, so rewriting unchanged values does not
            // mark the control.
            return;
        case PF_Param_POPUP: {
            const A_long choice = static_cast<A_long>(std::lround(x));
            if (choice == def->u.pd.value) return;
            def->u.pd.value = choice;
            break;
        }
        case PF_Param_CHECKBOX: {
            const A_long on = x != 0 ? 1 : 0;
            if (on == def->u.bd.value) return;
            def->u.bd.value = on;
            break;
        }
        default: return;
    }
    def->change_flags |= PF_ChangeFlag_CHANGED_VALUE;
}

void setKeyOn(ParamList params, int channel, bool on) {
    setControlValue(params, slot::keyOn(channel), on ? 1.0 : 0.0);
}

KeyRange readKeyRange(ParamList params, int channel) {
    const double lo = controlValue(params, slot::keyLow(channel));
    double hi = controlValue(params, slot::keyHigh(channel));
    KeyRange range;
    range.on = controlValue(params, slot::keyOn(channel)) != 0;
    // A full range is caught first, since on the hue circle 0 and 1 are the same place and the
    // width would be lost.
    if (lo <= 0 && hi >= 1) {
        range.centre = 0.5;
        range.halfWidth = kFullKeyHalfWidth;
    } else {
        // Low 0.9 and high 0.1 become 0.9 and 1.1: half-width 0.1 and centre 1.0, which wraps to
        // 0. On the other channels a reversed range gets width 0.
        if (channel == KeyHue && hi < lo) hi += 1.0;  // a hue range through 0
        range.centre = (lo + hi) / 2;
        range.halfWidth = std::max((hi - lo) / 2, 0.0);
        if (channel == KeyHue) range.centre = wrap01(range.centre);
    }
    range.softness = std::max(controlValue(params, slot::keyLowSoft(channel)),
                              controlValue(params, slot::keyHighSoft(channel)));
    return range;
}

void setKeyRange(ParamList params, int channel, double centre, double halfWidth, double softness) {
    // Written as "> 0" so that a NaN also ends up as 0.
    const double s = softness > 0 ? softness : 0.0;
    const double w = halfWidth > 0 ? halfWidth : 0.0;
    const double g = w < kFullKeyHalfWidth ? w : kFullKeyHalfWidth;
    double lo = 0.0;
    double hi = 1.0;
    if (g < kFullKeyHalfWidth) {
        if (channel == KeyHue) {
            const double b = wrap01(centre);
            lo = wrap01(b - g);
            // For zero width both ends must be exactly equal: a high end slightly below the low
            // one would read back as almost the whole circle.
            hi = g == 0 ? lo : wrap01(b + g);
        } else {
            const double b = std::clamp(centre, 0.0, 1.0);
            // Cutting at the limits moves the centre: centre 0.05 with half-width 0.1 is stored as
            // 0 to 0.15 and reads back as centre 0.075. For hue the same input gives 0.95 to 0.15.
            lo = b - g > 0 ? b - g : 0.0;
            hi = b + g < 1 ? b + g : 1.0;
        }
    }
    const double soft = s < 0.5 ? dec3(s) : 0.5;
    setControlValue(params, slot::keyLow(channel), dec3(lo));
    setControlValue(params, slot::keyHigh(channel), dec3(hi));
    setControlValue(params, slot::keyLowSoft(channel), soft);
    setControlValue(params, slot::keyHighSoft(channel), soft);
}

ColorReading readColor(PF_Pixel pixel) {
    const double r = pixel.red / 255.0;
    const double g = pixel.green / 255.0;
    const double b = pixel.blue / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    ColorReading reading;
    reading.hue = hueOf(r, g, b);
    // The power shifts hues between the primaries: 255, 128, 0 has a hue of about 0.084 as stored
    // but about 0.032 here.
    reading.hueInLight = hueOf(std::pow(r, kGammaExact), std::pow(g, kGammaExact), std::pow(b, kGammaExact));
    if (d >= kGreyLimit) {
        // mx + mn is twice the HSL lightness. For 204, 102, 102 the spread is 0.4 and u is 0.8, so
        // the saturation is 0.5.
        const double u = 1.0 - std::fabs(mx + mn - 1.0);
        reading.saturation = std::min(d / (u > 0 ? u : 1.0), 1.0);
    }
    reading.luma = lumaOf(r, g, b);
    // The cap matters for pure green, whose distance of about 1.011 times the gain exceeds 1.
    reading.boxSaturation = std::min(1.0, kBoxSaturationGain * std::hypot(r - reading.luma, b - reading.luma));
    return reading;
}

CurvePoints readHueCurvePoints(ParamList params, int curve) {
    const double stored = controlValue(params, slot::hueCurvePoints(curve));
    const int n = countOf(stored, 0, kCurvePointMax);
    CurvePoints points;
    for (int i = 0; i < n; ++i) {
        double x = clamp01NaNToZero(controlValue(params, slot::hueCurveIn(curve, i)));
        const double y = clamp01NaNToZero(controlValue(params, slot::hueCurveOut(curve, i)));
        if (hueAxis(curve)) x = wrap01(x - 0.5);
        points.push_back({x, y});
    }
    // The half-turn shift can reverse the order: stored hues 0.2 and 0.6 become 0.7 and 0.1.
    sortByX(points);
    return points;
}

// The list must not exceed kCurvePointMax points, because the count is stored as given while the
// loop stops there. Point numbers start at 0 here, but at 1 in the RGB functions.
void writeHueCurvePoints(ParamList params, int curve, const CurvePoints& points) {
    setControlValue(params, slot::hueCurvePoints(curve), static_cast<double>(points.size()));
    for (int i = 0; i < kCurvePointMax; ++i) {
        double in = 0.0;
        double out = 0.5;
        if (i < static_cast<int>(points.size())) {
            in = hueAxis(curve) ? wrap01(points[i].x + 0.5) : points[i].x;
            out = points[i].y;
        }
        setControlValue(params, slot::hueCurveIn(curve, i), dec4(in));
        setControlValue(params, slot::hueCurveOut(curve, i), dec4(out));
    }
}

CurvePoints readRgbCurvePoints(ParamList params, int curve) {
    const int n = countOf(controlValue(params, rgbCurvePointsIndex(curve)), 2, kCurvePointMax);
    CurvePoints points;
    for (int k = 1; k <= n; ++k) {
        CurvePoint point{clamp01NaNToZero(controlValue(params, rgbCurveInIndex(curve, k))),
                         clamp01NaNToZero(controlValue(params, rgbCurveOutIndex(curve, k)))};
        // Raises a falling x to its predecessor and keeps the order of points: In values 0.5, 0.3
        // read as 0.5, 0.5.
        if (!points.empty() && point.x < points.back().x) point.x = points.back().x;
        points.push_back(point);
    }
    return points;
}

void writeRgbCurvePoints(ParamList params, int curve, const CurvePoints& points) {
    setControlValue(params, rgbCurvePointsIndex(curve), static_cast<double>(points.size()));
    for (int k = 1; k <= kCurvePointMax; ++k) {
        const bool used = k <= static_cast<int>(points.size());
        // All places are written, so no old point remains behind a shorter curve.
        setControlValue(params, rgbCurveInIndex(curve, k), used ? dec4(points[k - 1].x) : 1.0);
        setControlValue(params, rgbCurveOutIndex(curve, k), used ? dec4(points[k - 1].y) : 1.0);
    }
}

std::atomic<int32_t>& selectedKeyPreset() {
    // One value for the whole process, not one per effect instance; it is atomic so threads can
    // share it without a lock.
    static std::atomic<int32_t> preset{kNoKeyPreset};
    return preset;
}

double dec3(double v) { return decimals(v, 1000.0); }
// Four decimals match the precision of the curve point sliders, as dec3 matches that of the key
// range sliders.
double dec4(double v) { return decimals(v, 10000.0); }

double wrapSigned(double d) {
    double u = d - std::trunc(d);
    if (u < 0) u += 1.0;
    // The half added here and removed below puts the jump at half a turn: 0.7 gives -0.3, -0.7
    // gives 0.3, and 0.5 gives -0.5.
    const double w = u + 0.5;
    return (w - std::trunc(w)) - 0.5;
}

}  // namespace tolvar
