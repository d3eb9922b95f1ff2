/*
 * Applies the creative look: faded film, sharpening, vibrance, saturation and the shadow and
 * highlight tints, in that order. fillCreative turns the controls into flags, tables, mixed
 * vibrance grids and tint coefficients, so that creativeRun has only lookups and short sums left
 * per pixel. Each step takes video in and gives video back, and feeds the next one. Tables and
 * grids are filled only when their step is on, so both creativeRun and the packing functions test
 * the same settings before touching them.
 */
#include "processor/ops/Creative.h"

#include "controls/ControlTable.h"
#include "processor/CardPacking.h"
#include "processor/LookCurves.h"
#include "processor/SettingsSource.h"
#include "processor/StageConstants.h"
#include "processor/Tables.h"
#include "processor/ops/ControlReading.h"
#include "processor/ops/Sharpen.h"

#include <numbers>

namespace tolvar {

namespace {

constexpr float kShadowTintPower = 1.48f;  // the shadow tint's weight falls as (1 - luma) to this power
constexpr float kTintBalanceScale = -0.28f;

// --- Faded Film lift: rows at f = 0.2, 0.4 ... 1.0, in 8-bit units over video-level knots ---------------

constexpr int kFadeKnotCount = 13;
constexpr std::array<double, kFadeKnotCount> kFadeKnots = {0, 13, 29, 58, 76, 87, 107, 121, 139, 145, 151, 165, 255};
constexpr std::array<std::array<double, kFadeKnotCount>, 5> kFadeLiftRows = {{
    {13, 19.2, 23.3, 24.2, 22.2, 19, 13, 8, 0, 0, 0, 0, 0},
    {26, 30.4, 33.9, 35.2, 32.3, 28.8, 22.1, 14, 2, 0, 0, 0, 0},
    {38, 40.9, 44.4, 44.1, 41.3, 37.8, 29.9, 22.1, 9, 2, 0, 0, 0},
    {51, 52.2, 55.8, 54.1, 50.2, 47.2, 37.9, 30.2, 16.1, 10.1, 3.1, 0, 0},
    {64, 64.4, 69.5, 63.7, 60.2, 55.9, 47.2, 39.6, 25.7, 18.7, 12.5, 0, 0},
}};

// Faded Film 0..1 to a position among its seven look rows: slow at first, quicker through the middle.
double fadedFilmPosition(double f) {
    // The pieces meet at 2 and 4 and end at 6, the last of the seven rows; f = 0.5 gives position
    // 3.
    if (f <= 0.4) return 5 * f;
    if (f <= 0.6) return 2 + 10 * (f - 0.4);
    return 4 + 5 * (f - 0.6);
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
    // fmod keeps the sign, so -30 comes back as 330. A tiny negative remainder can round up to 360
    // when the turn is added, and the last line folds that to 0.
    double reduced = std::fmod(degrees, 360.0);
    if (reduced < 0) reduced += 360;
    return reduced >= 360 ? 0.0 : reduced;
}

// The fully saturated colour of a hue in degrees (0..360), by sextants.
std::array<double, 3> hueColour(double degrees) {
    const double sextants = degrees / 60;
    // For 90 degrees sextants is 1.5, so k = 1, f = 0.5 and the colour is (0.5, 1, 0). The clamp
    // keeps an input of exactly 360 in the last sextant.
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
    // Multiplied out, the factor is 1 + w (B + C) + w^2 B C, so first holds B + C and second holds
    // B C. B comes from the hue the wheel points at, C from the shape's fixed hue, and both grow
    // with the radius up to 1.
    const double radius2 = x * x + y * y;
    if (radius2 == 0) {
        first = {};
        second = {};
        return;
    }
    const double r = std::min(1.0, std::sqrt(radius2));
    const double a = std::atan2(y, x);
    // Without this return the hue would reach hueColour as NaN, and converting that to an int is
    // undefined.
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
        // Dividing by the tint's own luma measures each channel against a grey of equal luma:
        // channels above it are raised, those below it lowered. The luma is not 0, since hueColour
        // always has one channel at 1.
        const double b = (tint[c] / tintLuma - 1) * r * shape.kHue;
        const double k = (fixed[c] / fixedLuma - 1) * r * shape.kFixed;
        first[c] = static_cast<float>(b + k);
        second[c] = static_cast<float>(b * k);
    }
}

// Lift and gain are both looked up at the pixel's luma and shared by the three channels. The lift
// is added before the gain because buildFadeTables computes the gain for light that is already
// lifted.
Rgb fadePx(const CreativeSettings& s, const Rgb& c) {
    const Rgb l = toLight(c);
    const float yv = lightToVideo(luma3(l));
    const float lift = through(s.fadeLiftTable.data(), yv);
    const float gain = through(s.fadeGainTable.data(), yv);
    return {lightToVideo((l[0] + lift) * gain), lightToVideo((l[1] + lift) * gain), lightToVideo((l[2] + lift) * gain)};
}

struct GainRatio {
    float gain, ratio;
};

// Bilinear in a vibrance grid: along the ratio in the two level rows, then along the level.
GainRatio readVibrance(const VibranceGrid& grid, int i, int j, float fu, float fv) {
    // Reads rows i and i + 1 and columns j and j + 1, so the caller must keep both indices at most
    // kVibranceCells - 1. fu runs along the level, fv along the ratio.
    GainRatio rows[2];
    for (int r = 0; r < 2; ++r) {
        const auto& left = grid[i + r][j];
        const auto& right = grid[i + r][j + 1];
        rows[r] = {left[0] + (right[0] - left[0]) * fv, left[1] + (right[1] - left[1]) * fv};
    }
    return {rows[0].gain + (rows[1].gain - rows[0].gain) * fu, rows[0].ratio + (rows[1].ratio - rows[0].ratio) * fu};
}

// Re-spreads the channels between a new darkest and brightest light value, so the hue stays.
Rgb vibrancePx(const CreativeSettings& s, const Rgb& c) {
    const float mx = largest(c);
    const float mn = smallest(c);
    // Near black the ratio mn / mx below has no usable divisor, so the pixel passes unchanged; the
    // grey test further down does the same for the division by span.
    if (mx <= kVibranceBlack) return c;
    const Rgb l = toLight(c);
    const float lmx = largest(l);
    const float lmn = smallest(l);
    const float span = lmx - lmn;
    if (span <= kVibranceGreySpan) return c;
    const float u = clamp01NaNToZero(mx) * kVibranceCells;
    const float v = clamp01NaNToZero(mn / mx) * kVibranceCells;
    // A level of exactly 1 gives u = kVibranceCells; the min keeps it in the last cell with fu =
    // 1, which reads the grid's edge.
    const int i = std::min(static_cast<int>(u), kVibranceCells - 1);
    const int j = std::min(static_cast<int>(v), kVibranceCells - 1);
    const float fu = u - static_cast<float>(i);
    const float fv = v - static_cast<float>(j);
    const GainRatio plain = readVibrance(s.vibGrid, i, j, fu, fv);
    // The gain multiplies the unclamped mx, so a channel above 1 keeps its excess although its
    // grid cell is the topmost.
    const float vmx = mx * plain.gain;
    float nmx = videoToLight(vmx);
    float nmn = videoToLight(vmx * plain.ratio);
    if (s.vibrance > 0) {
        // p is the share of skin protection: 1 keeps the plain grid, 0 takes the stronger one. It
        // can rise above 0 only where red is the largest channel. deg is then the hue's distance
        // from red, negative towards magenta and positive towards yellow, and p ramps down on
        // either side between the full and none limits.
        float p = 0;
        if (c[0] >= c[1] && c[0] >= c[2]) {
            const float deg = kDegreesPerSextant * (c[1] - c[2]) / (mx - mn);
            p = deg < 0 ? clamp01NaNToZero((deg - kSkinNoneLow) / (kSkinFullLow - kSkinNoneLow))
                        : clamp01NaNToZero((kSkinNoneHigh - deg) / (kSkinNoneHigh - kSkinFullHigh));
        }
        if (p < 1) {
            const GainRatio strong = readVibrance(s.vibGridU, i, j, fu, fv);
            const float xm = videoToLight(mx * strong.gain);
            const float xn = videoToLight(mx * strong.gain * strong.ratio);
            // The two results are mixed in light, after each grid's answer has been converted. At
            // p = 0.25 a quarter of the plain result and three quarters of the stronger one
            // remain.
            nmx = xm + (nmx - xm) * p;
            nmn = xn + (nmn - xn) * p;
        }
    }
    // A negative darkest channel was read from the grid as ratio 0, so its part below 0 is added
    // back here.
    nmn = nmn + std::min(lmn, 0.0f);
    const float k = (nmx - nmn) / span;
    return {lightToVideo(nmn + (l[0] - lmn) * k), lightToVideo(nmn + (l[1] - lmn) * k),
            lightToVideo(nmn + (l[2] - lmn) * k)};
}

Rgb tintsPx(const CreativeSettings& s, const Rgb& c) {
    // Luma 0.25 with no balance gives the shadow tint a weight of 0.75^1.48 = 0.65 and the
    // highlight tint 0.25. The clamp keeps the base of the power from going negative.
    const float t = clamp01NaNToZero(luma3(c) + s.tintBal);
    const float ws = std::pow(1 - t, s.tintSP);
    const float wh = t;
    Rgb out;
    for (int ch = 0; ch < 3; ++ch) {
        // Each bracket is one wheel's factor pair from tintFactorPair, evaluated at this pixel's
        // weight. The factors apply in light, though the weights come from video luma.
        const float factor = (1 + ws * s.tintS[ch] + ws * ws * s.tintS2[ch]) *
                             (1 + wh * s.tintH[ch] + wh * wh * s.tintH2[ch]);
        out[ch] = lightToVideo(videoToLight(c[ch]) * factor);
    }
    return out;
}

}  // namespace

// Makes two tables over video luma: the lift to add in light, and the gain that then brings a grey
// of that luma onto the faded film curve.
void buildFadeTables(double fade, CreativeSettings& settings) {
    const HermiteCurve curve = lookCurve(LookFamily::FadedFilm, fadedFilmPosition(fade));
    // Lift rows stand at f = 0.2 .. 1.0; below 0.2 the lift fades in from none. A fade outside 0..1 (or NaN)
    // keeps the row numbers inside the table.
    const double scaled = 5 * fade;
    // A fade of 0.5 gives scaled = 2.5, a = 2, r = 2 and q = 0.5, halfway between the rows for 0.4
    // and 0.6. A fade of 1 gives a = 5, but r stays 4 and q becomes 1, which is the last row in
    // full. While a is 0 the lower row counts as no lift.
    const int a = scaled > 0 ? static_cast<int>(std::min(scaled, 5.0)) : 0;
    const int r = std::min(a, 4);
    const double q = scaled - r;
    const auto rowAt = [](int row, int s, double u) {
        return kFadeLiftRows[row][s] + (kFadeLiftRows[row][s + 1] - kFadeLiftRows[row][s]) * u;
    };
    const auto& pointLight = tablePointLight();
    for (int i = 0; i <= kTableN; ++i) {
        const double v = static_cast<double>(i) / kTableN;
        const double light = pointLight[i];
        const double z = 255 * v;
        // Finds the knot segment that holds z, stopping at the last one so that s + 1 stays a
        // valid knot. For z = 100 it is 87..107, with u = 13 / 20 = 0.65.
        int s = 0;
        while (s + 1 < kFadeKnotCount - 1 && kFadeKnots[s + 1] < z) ++s;
        const double u = (z - kFadeKnots[s]) / (kFadeKnots[s + 1] - kFadeKnots[s]);
        const double upper = rowAt(r, s, u);
        const double lower = a > 0 ? rowAt(r - 1, s, u) : 0.0;
        const double lift = lower + (upper - lower) * q;
        settings.fadeLiftTable[i] = static_cast<float>(std::pow(std::max(0.0, lift / 255), kGammaWidened));
        // Uses the stored float, the same lift that fadePx will add, so the gain matches it. Where
        // the lifted light is practically 0 there is nothing to divide by and the gain stays 1.
        const double lifted = light + settings.fadeLiftTable[i];
        settings.fadeGainTable[i] =
            lifted > 1e-9
                ? static_cast<float>(std::pow(std::max(0.0, evaluateCurve(curve, v)), kGammaWidened) / lifted)
                : 1.0f;
    }
}

void fillCreative(const SettingsSource& source, CreativeSettings& s) {
    const ControlValues& values = source.values;
    const bool enabled = checked(values, slot::CreativeOn);

    const double fade = percent(values, slot::FadedFilm);
    s.fadeOn = enabled && fade != 0;
    if (s.fadeOn) buildFadeTables(fade, s);

    const double sharpen = percent(values, slot::Sharpen);
    s.sharpen = enabled ? sharpenAmount(sharpen) : 0.0f;
    s.softSigma = blurWidth(sharpen);

    if (enabled) {
        s.vibrance = static_cast<float>(percent(values, slot::Vibrance));
        // A negative vibrance needs only the plain grid; the stronger one is mixed for positive
        // values alone, the same condition under which vibrancePx reads it.
        if (s.vibrance != 0) {
            mixVibranceGrids(vibranceKnots(), s.vibrance, s.vibGrid);
            if (s.vibrance > 0) mixVibranceGrids(vibranceKnotsUnprotected(), s.vibrance, s.vibGridU);
        }
        s.creativeSat = static_cast<float>(percent(values, slot::CreativeSaturation));
    } else {
        // With the checkbox off both go to their neutral values, 0 for vibrance and 1 for
        // saturation, because creativeRun tests these numbers and not the checkbox.
        s.vibrance = 0;
        s.creativeSat = 1;
    }

    // The tints are computed whatever the checkbox.
    tintFactorPair(values.at(slot::ShadowTintX), values.at(slot::ShadowTintY), kShadowTint, s.tintS,
                   s.tintS2);
    tintFactorPair(values.at(slot::HighlightTintX), values.at(slot::HighlightTintY), kHighlightTint,
                   s.tintH, s.tintH2);
    s.tintSP = kShadowTintPower;
    // A positive balance lowers the luma the tints see, favouring the shadow tint: at control 50
    // the shift is -0.14, so luma 0.5 is weighted as 0.36.
    s.tintBal = static_cast<float>(percent(values, slot::TintBalance) * kTintBalanceScale);
    const auto anyNonZero = [](const Float3& v) { return v[0] != 0 || v[1] != 0 || v[2] != 0; };
    // A NaN coefficient counts as not 0, so a NaN wheel position turns the tints on.
    s.tintsOn = enabled && (anyNonZero(s.tintS) || anyNonZero(s.tintH));

    s.creative = s.fadeOn || s.tintsOn || s.sharpen != 0 || s.vibrance != 0 || s.creativeSat != 1;
}

// detail is read only while sharpening is on and then needs one entry per pixel of the run.
void creativeRun(const CreativeSettings& s, Rgb* c, const Rgb* detail, int count) {
    if (s.fadeOn)
        for (int i = 0; i < count; ++i) c[i] = fadePx(s, c[i]);
    if (s.sharpen != 0)
        for (int i = 0; i < count; ++i) c[i] = sharpenPx(c[i], s.sharpen, detail[i]);
    if (s.vibrance != 0)
        for (int i = 0; i < count; ++i) c[i] = vibrancePx(s, c[i]);
    if (s.creativeSat != 1) saturateVideo(c, count, s.creativeSat);
    if (s.tintsOn)
        for (int i = 0; i < count; ++i) c[i] = tintsPx(s, c[i]);
}

SharpenUse sharpenUseOf(const CreativeSettings& s) { return {s.sharpen, s.softSigma}; }

void packCreative(const CreativeSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    g.creative = s.creative;
    g.fadeOn = s.fadeOn;
    g.tintsOn = s.tintsOn;
    g.sharpen = s.sharpen;
    g.vibrance = s.vibrance;
    g.creativeSat = s.creativeSat;
    g.tintBal = s.tintBal;
    g.tintSP = s.tintSP;
    copy3(g.tintS, s.tintS);
    copy3(g.tintH, s.tintH);
    copy3(g.tintS2, s.tintS2);
    copy3(g.tintH2, s.tintH2);
    // The number of grid points along a side, one more than a cell index may reach.
    g.vibN = kVibranceGridSize;
    g.skinLo0 = kSkinNoneLow;
    g.skinLo1 = kSkinFullLow;
    g.skinHi1 = kSkinFullHigh;
    g.skinHi0 = kSkinNoneHigh;
}

// Appends a table only under the condition its step runs on. Offsets of tables left out are not
// set here, so a reader must test the packed vibrance and fadeOn before using them.
void packCreativeTables(const CreativeSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    if (s.vibrance != 0) g.oVib = packed.append(s.vibGrid);  // NaN counts as not 0
    if (s.vibrance > 0) g.oVibU = packed.append(s.vibGridU);
    if (s.fadeOn) {
        g.oFade = packed.append(s.fadeGainTable);
        g.oFadeL = packed.append(s.fadeLiftTable);
    }
}

}  // namespace tolvar
