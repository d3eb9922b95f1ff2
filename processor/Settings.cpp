#include "processor/Settings.h"

#include "controls/ControlTable.h"
#include "controls/ControlValues.h"
#include "lut/LutCache.h"
#include "maths/Clamp.h"
#include "maths/Colour.h"
#include "processor/Curves.h"
#include "processor/PiecewiseLinear.h"
#include "processor/Tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace tolvar {

namespace {

// --- Reading controls -------------------------------------------------------------------------------------

bool checked(const ControlValues& values, int slotNumber) { return std::trunc(values.bySlot(slotNumber)) != 0; }

double percent(const ControlValues& values, int slotNumber) { return values.bySlot(slotNumber) / 100; }

// value + 0.5 truncated, kept inside the int range; NaN gives 0.
int32_t truncatedHalfUp(double value) {
    const double t = std::trunc(value + 0.5);
    if (!(t == t)) return 0;
    return static_cast<int32_t>(std::clamp(t, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Nearest integer, halves away from zero, kept inside the int range; NaN gives 0.
int32_t nearestInt(double value) {
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(std::round(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// A LUT is named by a whole number from 1; anything else, or a number past this, names none.
constexpr double kLutNumberEnd = 2e9;

int64_t lutNumberOf(double value) { return value >= 0.5 && value < kLutNumberEnd ? std::llround(value) : 0; }

double frameScaleOf(const DownsampleFactor& factor) {
    return factor.num > 0 && factor.den != 0 ? static_cast<double>(factor.num) / factor.den : 1.0;
}

// --- White balance ----------------------------------------------------------------------------------------

constexpr std::array<double, 7> kBalanceKnots = {-1, -0.5, -0.25, 0, 0.25, 0.5, 1};
constexpr std::array<double, 7> kRedByTemperature = {-0.95, -0.452, -0.223, 0, 0.209, 0.406, 0.766};
constexpr std::array<double, 7> kRedBlueByTint = {-1.205, -0.573, -0.278, 0, 0.259, 0.494, 0.895};
constexpr std::array<double, 7> kGreenByTemperature = {0.05, 0.05, 0.035, 0, -0.04, -0.09, -0.237};
constexpr std::array<double, 7> kGreenByTint = {0.294, 0.177, 0.093, 0, -0.117, -0.256, -0.605};
constexpr std::array<double, 7> kBlueByTemperature = {1.05, 0.548, 0.279, 0, -0.29, -0.592, -1.233};

// Gains in light for temperature t and tint u (both control / 100); red and blue share the tint function.
Float3 balanceGains(double t, double u) {
    const double tint = piecewiseLinear(kBalanceKnots, kRedBlueByTint, u);
    return {static_cast<float>(std::exp2(piecewiseLinear(kBalanceKnots, kRedByTemperature, t) + tint)),
            static_cast<float>(std::exp2(piecewiseLinear(kBalanceKnots, kGreenByTemperature, t) +
                                         piecewiseLinear(kBalanceKnots, kGreenByTint, u))),
            static_cast<float>(std::exp2(piecewiseLinear(kBalanceKnots, kBlueByTemperature, t) + tint))};
}

// --- Curves -----------------------------------------------------------------------------------------------

constexpr int kRgbChannels = 3;

HermiteCurve rgbCurveOf(const ControlValues& values, int curve) {
    HermiteCurve points;
    points.count = countOf(values.at(rgbCurvePointsIndex(curve)), 2, kCurvePointMax);
    for (int k = 0; k < points.count; ++k) {
        points.x[k] = clamp01KeepNaN(values.at(rgbCurveInIndex(curve, k + 1)));
        points.y[k] = clamp01KeepNaN(values.at(rgbCurveOutIndex(curve, k + 1)));
        if (k > 0 && points.x[k] < points.x[k - 1]) points.x[k] = points.x[k - 1];
    }
    setMonotoneTangents(points);
    return points;
}

bool isIdentity(const HermiteCurve& curve) {
    return curve.count == 2 && curve.x[0] == 0 && curve.y[0] == 0 && curve.x[1] == 1 && curve.y[1] == 1;
}

void fillRgbCurves(const ControlValues& values, ProcessorSettings& settings) {
    settings.rgbCurves = 0;
    if (!checked(values, slot::CurvesOn) || !checked(values, slot::RgbCurvesOn)) return;
    std::array<HermiteCurve, kRgbCurveCount> curves;
    for (int c = 0; c < kRgbCurveCount; ++c) curves[c] = rgbCurveOf(values, c);
    if (std::all_of(curves.begin(), curves.end(), isIdentity)) return;
    settings.rgbCurves = 1;
    buildRgbCurveTables(settings, curves);
}

void fillHueCurves(const ControlValues& values, ProcessorSettings& settings) {
    settings.hueCurves = 0;
    settings.hcOn = {};
    if (!checked(values, slot::CurvesOn)) return;
    for (int j = 0; j < kHueCurveCount; ++j) {
        const int n = countOf(values.bySlot(slot::hueCurvePoints(j)), 0, kCurvePointMax);
        if (n == 0 || !checked(values, slot::hueCurveOn(j))) continue;
        std::array<CurvePoint, kCurvePointMax> points;
        for (int k = 0; k < n; ++k)
            points[k] = {clamp01KeepNaN(values.bySlot(slot::hueCurveIn(j, k))),
                         clamp01KeepNaN(values.bySlot(slot::hueCurveOut(j, k)))};
        std::stable_sort(points.begin(), points.begin() + n,
                         [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
        HueTable& table = settings.hueCurveTable[j];
        sampleCurve(std::span(points).first(n), hueCurveEnds(j), table);
        settings.hcOn[j] = std::any_of(table.begin(), table.end(), [](float v) { return v != 0.5f; });
        settings.hueCurves = settings.hueCurves || settings.hcOn[j];
    }
}

// --- Tints ------------------------------------------------------------------------------------------------

struct TintShape {
    float p0, p1, p2;  // the tint hue leans away from the wheel angle by p0 + p1 cos a + p2 sin a degrees
    float kHue;
    float fixedHue;
    float kFixed;
};
constexpr TintShape kShadowTint = {1.6f, -8.8f, -8.5f, 1.113f, 129.1f, 0.414f};
constexpr TintShape kHighlightTint = {1.4f, -0.2f, -9.4f, 0.77f, -25.6f, -0.08f};

double degreesInTurn(double degrees) {
    double reduced = std::fmod(degrees, 360.0);
    if (reduced < 0) reduced += 360;
    return reduced >= 360 ? 0.0 : reduced;
}

// The fully saturated colour of a hue in degrees (0..360), by sextants.
std::array<double, 3> hueColour(double degrees) {
    const double sextants = degrees / 60;
    const int k = std::clamp(static_cast<int>(sextants), 0, 5);
    const double f = sextants - k;
    switch (k) {
        case 0: return {1, f, 0};
        case 1: return {1 - f, 1, 0};
        case 2: return {0, 1, f};
        case 3: return {0, 1 - f, 1};
        case 4: return {f, 0, 1};
        default: return {1, 0, 1 - f};
    }
}

// First- and second-order coefficients of the tint factor (1 + w B)(1 + w C) for one wheel position.
void tintFactorPair(double x, double y, const TintShape& shape, Float3& first, Float3& second) {
    const double radius2 = x * x + y * y;
    if (radius2 == 0) {
        first = {};
        second = {};
        return;
    }
    const double r = std::min(1.0, std::sqrt(radius2));
    const double a = std::atan2(y, x);
    if (std::isnan(a)) {  // a NaN position: keep the numbers NaN without reading a colour for it
        first.fill(static_cast<float>(a));
        second.fill(static_cast<float>(a));
        return;
    }
    const double tintHue = degreesInTurn(a * 180 / std::numbers::pi + shape.p0 + shape.p1 * std::cos(a) +
                                         shape.p2 * std::sin(a));
    const std::array<double, 3> tint = hueColour(tintHue);
    const std::array<double, 3> fixed = hueColour(degreesInTurn(shape.fixedHue));
    const double tintLuma = lumaOf(tint[0], tint[1], tint[2]);
    const double fixedLuma = lumaOf(fixed[0], fixed[1], fixed[2]);
    for (int c = 0; c < 3; ++c) {
        const double b = (tint[c] / tintLuma - 1) * r * shape.kHue;
        const double k = (fixed[c] / fixedLuma - 1) * r * shape.kFixed;
        first[c] = static_cast<float>(b + k);
        second[c] = static_cast<float>(b * k);
    }
}

// --- Wheels -----------------------------------------------------------------------------------------------

// The colour direction of a wheel position: a hue, minus its luma, scaled by the radius (at most 1).
Float3 wheelDirection(double wheelX, double wheelY) {
    const float x = static_cast<float>(wheelX);
    const float y = static_cast<float>(wheelY);
    const float radius2 = x * x + y * y;
    if (!(radius2 > 0)) return {};
    const float r = std::min(1.0f, std::sqrt(radius2));
    float h = std::atan2(y, x) * 3 / std::numbers::pi_v<float>;
    if (h < 0) h += 6;
    const float red = clamp01KeepNaN(std::fabs(h - 3) - 1);
    const float green = clamp01KeepNaN(2 - std::fabs(h - 2));
    const float blue = clamp01KeepNaN(2 - std::fabs(h - 4));
    const float luma = kLumaR * red + kLumaG * green + kLumaB * blue;
    return {r * (red - luma), r * (green - luma), r * (blue - luma)};
}

// How far a wheel moves lift, midtone power and gain, per unit of colour direction and of level.
constexpr float kLiftPerDirection = 0.5f;
constexpr float kLiftPerLevel = 0.25f;
constexpr float kPowerPerDirection = 0.975f;
constexpr float kLeastPower = 0.05f;
constexpr float kPowerStopsRaised = -0.79f;  // midtone level above 0
constexpr float kPowerStopsLowered = -0.63f;
constexpr float kGainPerDirection = 0.4625f;
constexpr float kGainPerLevel = 0.25f;

struct WheelNumbers {
    Float3 lift, power, gain;
    bool neutral() const {
        for (int c = 0; c < 3; ++c)
            if (lift[c] != 0 || power[c] != 1 || gain[c] != 1) return false;
        return true;
    }
};

// Shadows, midtones and highlights wheels: slots for X, Y and Level of range 0, +1 and +2.
WheelNumbers wheelNumbers(const ControlValues& values, int xSlot, int ySlot, int levelSlot) {
    Float3 d[3];
    float level[3];
    for (int range = 0; range < 3; ++range) {
        d[range] = wheelDirection(values.bySlot(xSlot + range), values.bySlot(ySlot + range));
        level[range] = static_cast<float>(values.bySlot(levelSlot + range));
    }
    const float midPower = std::exp2(level[1] * (level[1] > 0 ? kPowerStopsRaised : kPowerStopsLowered));
    WheelNumbers numbers;
    for (int c = 0; c < 3; ++c) {
        numbers.lift[c] = kLiftPerDirection * d[0][c] + kLiftPerLevel * level[0];
        numbers.power[c] = std::max(kLeastPower, 1 - kPowerPerDirection * d[1][c]) * midPower;
        numbers.gain[c] = 1 + kGainPerDirection * d[2][c] + kGainPerLevel * level[2];
    }
    return numbers;
}

// --- Sharpen ----------------------------------------------------------------------------------------------

// Sharpening adds detail; softening always mixes 95% of the blur, whose width sets its strength.
constexpr float kSharpenGain = 2.33f;
constexpr float kSoftenMix = -0.95f;
constexpr float kSharpenBlurWidth = 0.9f;
constexpr float kSoftenBlurWidth = 2.4f;  // pixels at full softening

float sharpenAmount(double s) { return s == 0 ? 0.0f : s > 0 ? static_cast<float>(kSharpenGain * s) : kSoftenMix; }
float blurWidth(double s) { return s > 0 ? kSharpenBlurWidth : static_cast<float>(kSoftenBlurWidth * std::sqrt(-s)); }

constexpr double kLeastBlurSigma = 0.2;
constexpr double kBlurReachInSigmas = 3;

void fillSoftKernel(double width, double frameScale, ProcessorSettings& settings) {
    const double sigma = std::max(kLeastBlurSigma, frameScale * width);
    const double reach = std::ceil(kBlurReachInSigmas * sigma);
    settings.softR = reach < SOFT_MAX ? std::max(1, static_cast<int>(reach)) : SOFT_MAX;
    std::array<double, SOFT_MAX + 1> w{};
    double sideSum = 0;  // one side of the symmetric kernel, centre excluded
    for (int k = 0; k <= settings.softR; ++k) {
        w[k] = std::exp(-static_cast<double>(k * k) / (2 * sigma * sigma));
        if (k > 0) sideSum += w[k];
    }
    const double sum = w[0] + 2 * sideSum;
    settings.softW = {};
    for (int k = 0; k <= settings.softR; ++k) settings.softW[k] = static_cast<float>(w[k] / sum);
}

// --- Vignette ---------------------------------------------------------------------------------------------

constexpr std::array<double, 7> kKeepKnots = {0, 0.5, 1, 2, 3, 4, 5};
constexpr std::array<double, 7> kKeepBrighten = {1.0, 0.85, 0.755, 0.6, 0.478, 0.36, 0.245};
constexpr std::array<double, 7> kKeepDarken = {1.0, 1.24, 1.42, 1.73, 2.03, 2.29, 2.55};

// The outline's size at Midpoint 0 and its growth over the Midpoint's range, in half-widths.
constexpr double kMidpointBase = 0.625;
constexpr double kMidpointSpan = 0.75;
constexpr double kCircleGrowth = 0.41421356237309515;  // sqrt 2 - 1
constexpr double kSquarestCorner = 0.1;                // the corner size at Roundness -100
constexpr double kLeastCorner = 1e-4;
constexpr double kLeastFeatherPixels = 2;

// Frame size in render pixels along one axis: the layer's size scaled by the downsample factor, or the
// render size when the host gives no layer size.
double frameExtent(int32_t layerSize, const DownsampleFactor& factor, int renderSize) {
    const double extent = layerSize > 0 ? layerSize * frameScaleOf(factor) : renderSize;
    return extent < 1 ? renderSize : extent;
}

void fillVignette(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight,
                  ProcessorSettings& s) {
    const double amount = values.bySlot(slot::VignetteAmount);
    s.vignette = checked(values, slot::VignetteOn) && amount != 0;
    if (!s.vignette) {
        s.vOffX = s.vOffY = s.vScale = s.vTauV = s.vHalf = s.vInv = s.vAmount = s.vK = 0;
        s.vAspect = s.vExtentX = s.vExtentY = s.vCornerX = s.vCornerY = 0;
        return;
    }
    const double fw = frameExtent(geometry.layerWidth, geometry.downsampleX, renderWidth);
    const double fh = frameExtent(geometry.layerHeight, geometry.downsampleY, renderHeight);
    const double a = fh / fw;
    const double r = std::clamp(percent(values, slot::VignetteRoundness), -1.0, 1.0);
    const double m = kMidpointBase + kMidpointSpan * percent(values, slot::VignetteMidpoint);
    double extentX, extentY, cx, cy, growth;
    if (r >= 0) {  // an ellipse that becomes a circle at r = 1
        const double t = 0.5 * r * (1 - a);
        extentX = (1 - t) * m;
        extentY = (t + a) * m;
        cx = extentX;
        cy = extentY;
        growth = 1 + r * kCircleGrowth;
    } else if (r >= -0.5) {
        extentY = a * m;
        extentX = (1 - a) + extentY;
        cx = (extentY - extentX) * (-2 * r) + extentX;
        cy = extentY;
        growth = 1;
    } else {
        const double g = a + (kSquarestCorner - a) * 2 * (-0.5 - r);
        extentY = a - (1 - m) * g;
        cx = cy = g * m;
        extentX = (1 - a) + extentY;
        growth = g / a;
    }
    const double feather = std::max(m * percent(values, slot::VignetteFeather) * growth, kLeastFeatherPixels / fw);
    s.vExtentX = static_cast<float>(extentX);
    s.vExtentY = static_cast<float>(extentY);
    s.vCornerX = static_cast<float>(std::max(std::min(cx, extentX), kLeastCorner));
    s.vCornerY = static_cast<float>(std::max(std::min(extentY, cy), kLeastCorner));
    s.vAspect = static_cast<float>(a);
    s.vOffX = static_cast<float>(0.5 - geometry.originX - 0.5 * fw);
    s.vOffY = static_cast<float>(0.5 - geometry.originY - 0.5 * fh);
    s.vScale = static_cast<float>(2 / fw);
    s.vTauV = static_cast<float>(kVigGridRowN / a);
    s.vHalf = static_cast<float>(feather / 2);
    s.vInv = static_cast<float>(1 / feather);
    s.vAmount = static_cast<float>(amount);
    s.vK = static_cast<float>(piecewiseLinear(kKeepKnots, amount >= 0 ? kKeepBrighten : kKeepDarken,
                                              std::fabs(amount)));
}

// --- Key --------------------------------------------------------------------------------------------------

// An enabled key range narrower than this with no softness is collapsed to a range no value falls in.
constexpr double kCollapsedWidth = 1e-6;
constexpr double kCollapsedLow = 2, kCollapsedHigh = 3;

// Fills the key ranges; returns whether an enabled range collapsed (it then takes no value at all).
bool fillKey(const ControlValues& values, ProcessorSettings& s) {
    s.showMask = checked(values, slot::KeyShowMask);
    s.invert = checked(values, slot::KeyInvert);
    s.maskMode = truncatedHalfUp(values.bySlot(slot::KeyMaskMode));
    s.keyAll = !s.invert;
    bool collapsed = false;
    for (int range = 0; range < 3; ++range) {
        double low = values.bySlot(slot::KeyLow + range);
        double high = values.bySlot(slot::KeyHigh + range);
        const double lowSoft = values.bySlot(slot::KeyLowSoft + range);
        const double highSoft = values.bySlot(slot::KeyHighSoft + range);
        const bool on = checked(values, slot::KeyOn + range);
        if (range > 0 && low > high) std::swap(low, high);  // a hue range with low > high wraps through red
        if (on && (low > 0 || high < 1)) s.keyAll = 0;
        if (on && std::fabs(high - low) < kCollapsedWidth && lowSoft <= 0 && highSoft <= 0) {
            low = kCollapsedLow;
            high = kCollapsedHigh;
            collapsed = true;
        }
        s.keyOn[range] = on;
        s.keyLo[range] = static_cast<float>(low);
        s.keyHi[range] = static_cast<float>(high);
        s.keyLs[range] = static_cast<float>(lowSoft);
        s.keyHs[range] = static_cast<float>(highSoft);
    }
    return collapsed;
}

// The single HSL wheel adds colour along its direction, its square, and its level.
constexpr float kHslAddPerDirection = 0.35f;
constexpr float kHslAddPerSquare = 0.18f;
constexpr float kHslAddPerLevel = 0.17f;
constexpr float kContrastStops = 0.6f;
// Raising contrast steps the saturation to 1.08 at once; lowering it lowers the saturation gradually.
constexpr float kConSatPerLoweredContrast = 0.3f;
constexpr float kConSatStep = 1.08f;
constexpr float kConSatPerRaisedContrast = 0.075f;

void fillHsl(const ControlValues& values, ProcessorSettings& s) {
    const Float3 d = wheelDirection(values.bySlot(slot::HslWheelX), values.bySlot(slot::HslWheelY));
    const double level = values.bySlot(slot::HslWheelLevel);
    for (int c = 0; c < 3; ++c) s.hslAdd[c] = static_cast<float>(kHslAddPerDirection * d[c] + kHslAddPerSquare * (d[c] * d[c]) + kHslAddPerLevel * level);
    if (checked(values, slot::HslThreeWheels)) {
        const WheelNumbers wheels =
            wheelNumbers(values, slot::HslRangeWheelX, slot::HslRangeWheelY, slot::HslRangeWheelLevel);
        s.hslLift = wheels.lift;
        s.hslPow = wheels.power;
        s.hslGainW = wheels.gain;
        s.hsl3 = !wheels.neutral();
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
    s.hslConSat = contrast < 0   ? static_cast<float>(1 + kConSatPerLoweredContrast * contrast)
                  : contrast > 0 ? static_cast<float>(kConSatStep + kConSatPerRaisedContrast * contrast)
                                 : 1.0f;
    const double sharpen = percent(values, slot::HslSharpen);
    s.hslSharpen = sharpenAmount(sharpen);
    s.hslSoftSigma = blurWidth(sharpen);
    s.hslSat = static_cast<float>(percent(values, slot::HslSaturation));
}

bool hslCorrectionNeutral(const ProcessorSettings& s) {
    return s.hslAdd == Float3{0, 0, 0} && s.hslGain == Float3{1, 1, 1} && s.hslContrast == 1 &&
           s.hslSharpen == 0 && s.hslSat == 1;
}

constexpr double kMostLookMix = 2.0;       // Intensity 200%
constexpr float kMidtonesStops = -0.6f;     // midtone power, in stops per full Midtones
constexpr float kShadowTintPower = 1.48f;   // the shadow tint's weight falls as (1 - luma) to this power
constexpr float kTintBalanceScale = -0.28f;
constexpr double kDenoisePerPass = 40;      // Key Denoise per extra pass
constexpr double kMostDenoisePasses = 1e6;
constexpr float kDenoiseEdge = 0.6f;

}  // namespace

void refreshLuts(ProcessorSettings& settings) {
    settings.inputLut = settings.basicEnabled ? loadLut(settings.inputLutNumber) : nullptr;
    settings.lookLut = settings.creativeEnabled && settings.lookMix != 0 ? loadLut(settings.lookNumber) : nullptr;
}

void fillSettings(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight,
                  ProcessorSettings& s) {
    const double frameScale = frameScaleOf(geometry.downsampleX);

    // 1. RGB curves.
    fillRgbCurves(values, s);

    // 2. White balance.
    s.basicEnabled = checked(values, slot::BasicOn);
    const double temperature = percent(values, slot::Temperature);
    const double tint = percent(values, slot::Tint);
    s.linGain = s.basicEnabled && !(temperature == 0 && tint == 0);
    s.gain = s.linGain ? balanceGains(temperature, tint) : Float3{1, 1, 1};

    // 3. Tone and saturation.
    s.basicSat = s.basicEnabled ? static_cast<float>(percent(values, slot::BasicSaturation)) : 1.0f;
    const ToneControls tone = {values.bySlot(slot::Exposure),   percent(values, slot::Contrast),
                               percent(values, slot::Highlights), percent(values, slot::Shadows),
                               percent(values, slot::Whites),   percent(values, slot::Blacks)};
    s.toneOn = s.basicEnabled && (tone.exposure != 0 || tone.contrast != 0 || tone.highlights != 0 ||
                                  tone.shadows != 0 || tone.whites != 0 || tone.blacks != 0);
    s.basic = s.linGain || s.toneOn || s.basicSat != 1;
    if (s.toneOn) buildToneTable(s, tone);

    // 4. LUTs.
    s.inputLutNumber = lutNumberOf(values.bySlot(slot::InputLut));
    s.lookNumber = lutNumberOf(values.bySlot(slot::Look));
    const double intensity = percent(values, slot::Intensity);
    s.lookMix = intensity > 0 ? static_cast<float>(std::min(intensity, kMostLookMix)) : 0.0f;
    s.creativeEnabled = checked(values, slot::CreativeOn);
    refreshLuts(s);

    // 5. Log and Midtones.
    s.logMix = 0;
    s.midOn = 0;
    s.midPow = 1;
    if (s.basicEnabled) {
        const double log = percent(values, slot::Log);
        s.logMix = log > 0 ? static_cast<float>(std::min(log, 1.0)) : 0.0f;
        if (s.logMix > 0) buildLogTable(s);
        const double midtones = values.bySlot(slot::Midtones);
        s.midOn = midtones != 0;
        if (s.midOn) {
            s.midPow = static_cast<float>(std::exp2(kMidtonesStops * (midtones / 100)));
            buildMidTable(s);
        }
    }

    // 6. Faded Film.
    const double fade = percent(values, slot::FadedFilm);
    s.fadeOn = s.creativeEnabled && fade != 0;
    if (s.fadeOn) buildFadeTables(s, fade);

    // 7. Sharpen.
    const double sharpen = percent(values, slot::Sharpen);
    s.sharpen = s.creativeEnabled ? sharpenAmount(sharpen) : 0.0f;
    s.softSigma = blurWidth(sharpen);

    // 8. Vibrance and Creative Saturation.
    if (s.creativeEnabled) {
        s.vibrance = static_cast<float>(percent(values, slot::Vibrance));
        if (s.vibrance != 0) buildVibranceGrids(s);
        s.creativeSat = static_cast<float>(percent(values, slot::CreativeSaturation));
    } else {
        s.vibrance = 0;
        s.creativeSat = 1;
    }

    // 9. Tints, computed whatever the checkbox.
    tintFactorPair(values.bySlot(slot::ShadowTintX), values.bySlot(slot::ShadowTintY), kShadowTint, s.tintS,
                   s.tintS2);
    tintFactorPair(values.bySlot(slot::HighlightTintX), values.bySlot(slot::HighlightTintY), kHighlightTint,
                   s.tintH, s.tintH2);
    s.tintSP = kShadowTintPower;
    s.tintBal = static_cast<float>(percent(values, slot::TintBalance) * kTintBalanceScale);
    const auto anyNonZero = [](const Float3& v) { return v[0] != 0 || v[1] != 0 || v[2] != 0; };
    s.tintsOn = s.creativeEnabled && (anyNonZero(s.tintS) || anyNonZero(s.tintH));

    // 10. The Creative flag (the Look goes by its own reference).
    s.creative = s.fadeOn || s.tintsOn || s.sharpen != 0 || s.vibrance != 0 || s.creativeSat != 1;

    // 11. Hue curves.
    fillHueCurves(values, s);

    // 12. Colour wheels.
    const WheelNumbers wheels = wheelNumbers(values, slot::WheelX, slot::WheelY, slot::WheelLevel);
    s.lift = wheels.lift;
    s.gammaPow = wheels.power;
    s.gainW = wheels.gain;
    s.wheels = checked(values, slot::WheelsOn) && !wheels.neutral();

    // 13. HSL correction numbers.
    fillHsl(values, s);

    // 14. Key.
    const bool collapsed = fillKey(values, s);

    // 15. HSL costs nothing while it changes nothing, unless its mask is shown.
    s.hsl = checked(values, slot::HslOn) && (s.showMask || !hslCorrectionNeutral(s) || s.hsl3) &&
            (!collapsed || s.invert || s.showMask);

    // 16. Mask refinement.
    const double denoise = values.bySlot(slot::KeyDenoise);
    s.keyBlurRadius = nearestInt(frameScale * values.bySlot(slot::KeyBlur));
    s.keyDenoisePasses = denoise > 0 ? static_cast<int32_t>(std::min(denoise / kDenoisePerPass, kMostDenoisePasses)) + 1 : 0;
    s.keyDenoiseEdge = static_cast<float>(kDenoiseEdge * (denoise / 100));
    s.maskPass = s.hsl && !s.keyAll && (s.keyBlurRadius > 0 || s.keyDenoisePasses > 0);

    // 17. Vignette.
    fillVignette(geometry, values, renderWidth, renderHeight, s);

    // 18. Sharpen blur: one blur serves both; Sharpen's width wins when both are at work.
    s.softR = 0;
    s.softW = {};
    s.softW[0] = 1;
    if (s.sharpen != 0) {
        s.detail = 1;
        fillSoftKernel(s.softSigma, frameScale, s);
    } else if (!s.hsl) {
        s.detail = 0;
    } else {
        s.detail = s.hslSharpen != 0;
        if (s.detail) fillSoftKernel(s.hslSoftSigma, frameScale, s);
    }
}

void buildTables(ProcessorSettings& settings) {
    settings.decodeTable = &decodeTable();
    settings.encodeTable = &encodeTable();
    if (settings.wheels) buildWheelTables(settings);
    if (settings.vignette) {
        buildVignetteGrid(settings);
        buildVignetteGain(settings);
    }
}

}  // namespace tolvar
