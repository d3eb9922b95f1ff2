#include "processor/Tables.h"

#include "processor/PiecewiseLinear.h"
#include "processor/StageConstants.h"
#include "processor/VibranceGrids.h"

#include <algorithm>
#include <cmath>

namespace tolvar {

namespace {

constexpr double kEncodeExponent = 4 * kInverseGamma;  // the encode table is read at the fourth root

Table transferTable(double exponent) {
    Table table{};
    for (int i = 0; i < kTableN; ++i)
        table[i] = static_cast<float>(std::pow(static_cast<double>(i) / kTableN, exponent));
    table[kTableN] = 1;
    return table;
}

// --- Look curves: rows of 8-bit values over 23 fixed knots ---------------------------------------------

constexpr int kLookKnotCount = 23;
using LookRow = std::array<double, kLookKnotCount>;
constexpr LookRow kLookKnots = {0,   5,   13,  26,  38,  51,  64,  77,  89,  102, 115, 128,
                                140, 153, 166, 178, 191, 204, 217, 229, 242, 250, 255};

constexpr std::array<LookRow, 9> kHighlightRows = {{
    {0, 5, 12, 24, 36, 46, 56, 66, 75, 84, 93, 101, 110, 118, 127, 137, 148, 162, 180, 202, 228, 246, 255},
    {0, 5, 13, 25, 36, 47, 58, 68, 78, 88, 98, 107, 116, 126, 136, 147, 159, 173, 190, 210, 233, 247, 255},
    {0, 5, 13, 25, 37, 48, 60, 71, 82, 92, 103, 113, 124, 135, 146, 157, 170, 184, 199, 217, 237, 249, 255},
    {0, 5, 13, 25, 37, 50, 62, 73, 85, 97, 109, 120, 132, 144, 156, 168, 181, 194, 209, 224, 240, 249, 255},
    kLookKnots,
    {0, 5, 13, 26, 39, 53, 66, 80, 94, 108, 122, 135, 149, 163, 176, 189, 201, 213, 224, 234, 244, 250, 255},
    {0, 5, 13, 27, 40, 55, 69, 84, 99, 114, 129, 143, 158, 172, 186, 198, 210, 221, 230, 238, 245, 251, 255},
    {0, 5, 13, 27, 42, 57, 72, 88, 104, 120, 136, 152, 167, 181, 195, 207, 218, 227, 234, 240, 246, 251, 255},
    {0, 5, 13, 28, 43, 59, 76, 93, 110, 127, 143, 159, 175, 189, 202, 214, 224, 231, 237, 241, 246, 251, 255},
}};

constexpr std::array<LookRow, 9> kShadowRows = {{
    {0, 4, 9, 14, 18, 24, 32, 41, 53, 66, 80, 96, 112, 129, 146, 163, 179, 196, 212, 227, 242, 250, 255},
    {0, 4, 9, 15, 21, 28, 37, 48, 61, 74, 89, 104, 119, 135, 151, 167, 183, 198, 214, 228, 242, 250, 255},
    {0, 5, 10, 17, 25, 35, 45, 57, 70, 83, 97, 112, 127, 141, 156, 171, 186, 201, 215, 229, 242, 250, 255},
    {0, 5, 11, 21, 31, 42, 54, 66, 79, 93, 106, 120, 134, 147, 161, 175, 189, 202, 216, 229, 242, 250, 255},
    kLookKnots,
    {0, 6, 15, 31, 47, 61, 74, 87, 100, 112, 123, 135, 147, 158, 170, 182, 194, 206, 218, 230, 243, 250, 255},
    {0, 7, 18, 38, 56, 71, 85, 98, 110, 121, 131, 142, 152, 163, 174, 185, 196, 207, 218, 230, 243, 250, 255},
    {0, 8, 22, 46, 66, 82, 96, 108, 119, 129, 139, 148, 158, 167, 177, 187, 197, 208, 219, 231, 243, 250, 255},
    {0, 10, 27, 54, 76, 93, 107, 118, 128, 137, 146, 154, 162, 171, 180, 189, 199, 209, 220, 231, 243, 250, 255},
}};

constexpr std::array<LookRow, 7> kFadedFilmRows = {{
    kLookKnots,
    {13, 16, 22, 32, 43, 54, 66, 78, 90, 102, 115, 128, 140, 153, 166, 178, 191, 204, 217, 229, 242, 250, 255},
    {26, 27, 32, 40, 49, 59, 69, 80, 92, 103, 115, 128, 140, 153, 166, 178, 191, 204, 217, 229, 242, 250, 255},
    {32, 33, 37, 44, 52, 61, 71, 82, 92, 104, 116, 128, 140, 153, 166, 178, 191, 204, 217, 229, 242, 250, 255},
    {38, 39, 42, 48, 56, 64, 73, 83, 94, 105, 116, 128, 140, 153, 165, 177, 189, 201, 212, 223, 233, 239, 242},
    {51, 52, 53, 58, 64, 71, 78, 87, 96, 107, 117, 128, 139, 150, 161, 172, 182, 191, 199, 207, 213, 215, 217},
    {64, 64, 65, 68, 73, 78, 85, 92, 100, 109, 118, 128, 137, 146, 155, 163, 170, 177, 182, 187, 190, 191, 191},
}};

template <size_t Rows>
HermiteCurve lookCurveOf(const std::array<LookRow, Rows>& rows, double position) {
    constexpr int last = static_cast<int>(Rows) - 1;
    const double p = position > 0 ? std::min(position, static_cast<double>(last)) : 0.0;
    const int j = std::min(last - 1, static_cast<int>(p));
    const double f = p - j;
    HermiteCurve curve;
    curve.count = kLookKnotCount;
    for (int i = 0; i < kLookKnotCount; ++i) {
        curve.x[i] = kLookKnots[i] / 255;
        curve.y[i] = (rows[j][i] + (rows[j + 1][i] - rows[j][i]) * f) / 255;
    }
    setPchipTangents(curve);
    return curve;
}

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
    if (f <= 0.4) return 5 * f;
    if (f <= 0.6) return 2 + 10 * (f - 0.4);
    return 4 + 5 * (f - 0.6);
}

// --- Vignette gain curves ---------------------------------------------------------------------------------

constexpr std::array<double, 14> kVignetteLevels = {0, 0.1, 0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5};
// Darkening: output video = v^P x D.
constexpr std::array<double, 14> kDarkenPower = {1.0,    1.1602, 1.2432, 1.3725, 1.4557, 1.5526, 1.6984,
                                                 1.8648, 1.9986, 2.1179, 2.2972, 2.3556, 2.503,  2.6577};
constexpr std::array<double, 14> kDarkenScale = {1.0,    1.0053, 0.9968, 0.995,  0.9744, 0.9595, 0.8994,
                                                 0.8347, 0.7518, 0.658,  0.5709, 0.4726, 0.3876, 0.3125};
// Brightening: one curve per level, over these input video values; curve 0 is the identity.
constexpr std::array<double, 17> kBrightenInputs = {0,     0.031, 0.059, 0.102, 0.169, 0.251, 0.329, 0.4, 0.478,
                                                    0.549, 0.62,  0.698, 0.78,  0.851, 0.898, 0.949, 1};
constexpr std::array<std::array<double, 17>, 14> kBrightenCurves = {{
    kBrightenInputs,
    {0, 0.031, 0.067, 0.11, 0.184, 0.271, 0.353, 0.427, 0.51, 0.584, 0.655, 0.737, 0.812, 0.878, 0.925, 0.965, 1},
    {0, 0.035, 0.071, 0.118, 0.196, 0.286, 0.376, 0.451, 0.537, 0.608, 0.678, 0.761, 0.835, 0.898, 0.937, 0.973, 1},
    {0, 0.043, 0.082, 0.133, 0.22, 0.314, 0.404, 0.482, 0.569, 0.643, 0.714, 0.788, 0.859, 0.918, 0.953, 0.98, 1},
    {0, 0.051, 0.094, 0.149, 0.243, 0.341, 0.435, 0.514, 0.6, 0.675, 0.741, 0.816, 0.878, 0.929, 0.961, 0.984, 1},
    {0, 0.059, 0.11, 0.169, 0.267, 0.369, 0.463, 0.545, 0.631, 0.702, 0.769, 0.835, 0.898, 0.941, 0.969, 0.988, 1},
    {0, 0.082, 0.141, 0.212, 0.318, 0.427, 0.525, 0.604, 0.686, 0.753, 0.816, 0.875, 0.925, 0.961, 0.98, 0.992, 1},
    {0, 0.11, 0.18, 0.259, 0.376, 0.486, 0.588, 0.663, 0.741, 0.8, 0.855, 0.906, 0.949, 0.973, 0.988, 0.996, 1},
    {0, 0.149, 0.227, 0.314, 0.439, 0.553, 0.647, 0.722, 0.792, 0.843, 0.89, 0.933, 0.965, 0.984, 0.992, 0.996, 1},
    {0, 0.192, 0.282, 0.376, 0.502, 0.616, 0.706, 0.773, 0.835, 0.882, 0.918, 0.953, 0.976, 0.988, 0.996, 1, 1},
    {0, 0.243, 0.345, 0.443, 0.569, 0.678, 0.761, 0.82, 0.875, 0.914, 0.941, 0.969, 0.984, 0.992, 0.996, 1, 1},
    {0, 0.306, 0.412, 0.514, 0.639, 0.737, 0.812, 0.863, 0.906, 0.937, 0.961, 0.976, 0.988, 0.996, 1, 1, 1},
    {0, 0.373, 0.482, 0.584, 0.702, 0.792, 0.859, 0.898, 0.933, 0.957, 0.973, 0.984, 0.996, 0.996, 1, 1, 1},
    {0, 0.443, 0.557, 0.655, 0.761, 0.843, 0.894, 0.929, 0.953, 0.973, 0.984, 0.992, 0.996, 1, 1, 1, 1},
}};

// Ellipse offset g with f^2 / (cx + g)^2 + e^2 / (cy + g)^2 = 1. Newton from the left, where the function
// is positive, decreasing and convex, so every step stays where both half-axes are positive.
double ellipseOffset(double f, double e, double cx, double cy) {
    double g = std::max(e - cy, f - cx);
    for (int step = 0; step < 40; ++step) {
        const double ax = cx + g;
        const double ay = cy + g;
        const double value = f * f / (ax * ax) + e * e / (ay * ay) - 1;
        const double slope = -2 * f * f / (ax * ax * ax) - 2 * e * e / (ay * ay * ay);
        const double move = value / slope;
        g -= move;
        if (std::fabs(move) < 1e-9) break;
    }
    return g;
}

}  // namespace

Table buildDecodeTable() { return transferTable(kGammaWidened); }

Table buildEncodeTable() { return transferTable(kEncodeExponent); }

const std::array<std::array<float, kSatEaseSize>, kSatEaseSize> satEaseTable = {{
    {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f},
    {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f},
    {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.69f, 1.79f, 1.89f, 1.98f},
    {1.0f, 1.1f, 1.2f, 1.3f, 1.405f, 1.51f, 1.6f, 1.69f, 1.775f, 1.86f, 1.947f},
    {1.0f, 1.1f, 1.2f, 1.31f, 1.405f, 1.5f, 1.575f, 1.651f, 1.728f, 1.8f, 1.86f},
    {1.0f, 1.105f, 1.205f, 1.291f, 1.372f, 1.441f, 1.506f, 1.554f, 1.604f, 1.651f, 1.697f},
    {1.0f, 1.12f, 1.187f, 1.26f, 1.308f, 1.349f, 1.392f, 1.432f, 1.47f, 1.496f, 1.52f},
    {1.0f, 1.12f, 1.179f, 1.215f, 1.243f, 1.272f, 1.295f, 1.314f, 1.334f, 1.353f, 1.372f},
    {1.0f, 1.115f, 1.137f, 1.156f, 1.17f, 1.18f, 1.191f, 1.202f, 1.209f, 1.217f, 1.227f},
    {1.0f, 1.081f, 1.082f, 1.083f, 1.085f, 1.09f, 1.095f, 1.098f, 1.099f, 1.1f, 1.1f},
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
}};

void buildRgbCurveTables(ProcessorSettings& settings, const std::array<HermiteCurve, 4>& curves) {
    const HermiteCurve& master = curves[0];
    const auto value = [&](int channel, double v) {
        const double a = clamp01NaNToZero(evaluateCurve(curves[channel + 1], v));
        return clamp01NaNToZero(evaluateCurve(master, a));
    };
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i <= kTableN; ++i)
            settings.curveTable[c][i] = static_cast<float>(value(c, static_cast<double>(i) / kTableN));
        for (int k = 0; k < 256; ++k)
            settings.curveTable8[c][k] = static_cast<uint8_t>(value(c, k / 255.0) * 255 + 0.5);
    }
}

HermiteCurve lookCurve(LookFamily family, double position) {
    switch (family) {
        case LookFamily::Highlights: return lookCurveOf(kHighlightRows, position);
        case LookFamily::Shadows: return lookCurveOf(kShadowRows, position);
        case LookFamily::FadedFilm: break;
    }
    return lookCurveOf(kFadedFilmRows, position);
}

void buildToneTable(ProcessorSettings& settings, const ToneControls& tone) {
    const HermiteCurve highlights = lookCurve(LookFamily::Highlights, (1 + tone.highlights) * 4);
    const HermiteCurve shadows = lookCurve(LookFamily::Shadows, (1 + tone.shadows) * 4);
    const double whitesGain = std::exp2(tone.whites);
    const double exposureGain = std::exp2(tone.exposure);
    const double contrastPower = std::exp2(0.6 * tone.contrast);
    double previous = -1e9;
    for (int i = 0; i <= kTableN; ++i) {
        double light = std::pow(static_cast<double>(i) / kTableN, kGammaWidened);
        if (tone.whites != 0) light *= whitesGain;
        if (tone.blacks != 0) light += 0.02 * tone.blacks * std::pow(std::max(0.0, 1 - std::min(1.0, light)), 1.116);
        if (tone.exposure != 0) {
            // Brightening approaches white without passing it.
            light = exposureGain <= 1 ? light * exposureGain
                                      : 1 - std::pow(std::max(0.0, 1 - light), exposureGain);
        }
        double video = std::pow(std::max(light, 0.0), kInverseGamma);
        if (tone.contrast != 0) {
            const double x = std::min(1.0, video);
            video = x < 0.5 ? 0.5 * std::pow(2 * x, contrastPower) : 1 - 0.5 * std::pow(2 * (1 - x), contrastPower);
        }
        if (tone.highlights != 0) video = evaluateCurve(highlights, video);
        if (tone.shadows != 0) video = evaluateCurve(shadows, video);
        settings.toneTable[i] = static_cast<float>(std::max(previous, video));
        previous = settings.toneTable[i];
    }
}

void buildLogTable(ProcessorSettings& settings) {
    for (int i = 0; i < kTableN; ++i) {
        const float v = static_cast<float>(i) / kTableN;
        const float light = LOG_GREY_LIGHT * (std::pow(10.0f, (v - LOG_GRAY) / LOG_RANGE) - LOG_FLOOR) / LOG_SPAN;
        if (light <= 0) {
            settings.logTable[i] = 0;
            continue;
        }
        const float t = std::pow(light, LOG_SHOW_G);
        settings.logTable[i] = std::min(1.0f, LOG_SHOW_A * t / (t + LOG_SHOW_B));
    }
    settings.logTable[kTableN] = 1;
}

void buildMidTable(ProcessorSettings& settings) {
    for (int i = 0; i < kTableN; ++i)
        settings.midTable[i] = std::pow(static_cast<float>(i) / kTableN, settings.midPow);
    settings.midTable[kTableN] = 1;
}

void buildFadeTables(ProcessorSettings& settings, double fade) {
    const HermiteCurve curve = lookCurve(LookFamily::FadedFilm, fadedFilmPosition(fade));
    // Lift rows stand at f = 0.2 .. 1.0; below 0.2 the lift fades in from none. A fade outside 0..1 (or NaN)
    // keeps the row numbers inside the table.
    const double scaled = 5 * fade;
    const int a = scaled > 0 ? static_cast<int>(std::min(scaled, 5.0)) : 0;
    const int r = std::min(a, 4);
    const double q = scaled - r;
    const auto rowAt = [](int row, int s, double u) {
        return kFadeLiftRows[row][s] + (kFadeLiftRows[row][s + 1] - kFadeLiftRows[row][s]) * u;
    };
    for (int i = 0; i <= kTableN; ++i) {
        const double v = static_cast<double>(i) / kTableN;
        const double light = std::pow(v, kGammaWidened);
        const double z = 255 * v;
        int s = 0;
        while (s + 1 < kFadeKnotCount - 1 && kFadeKnots[s + 1] < z) ++s;
        const double u = (z - kFadeKnots[s]) / (kFadeKnots[s + 1] - kFadeKnots[s]);
        const double upper = rowAt(r, s, u);
        const double lower = a > 0 ? rowAt(r - 1, s, u) : 0.0;
        const double lift = lower + (upper - lower) * q;
        settings.fadeLiftTable[i] = static_cast<float>(std::pow(std::max(0.0, lift / 255), kGammaWidened));
        const double lifted = light + settings.fadeLiftTable[i];
        settings.fadeGainTable[i] =
            lifted > 1e-9
                ? static_cast<float>(std::pow(std::max(0.0, evaluateCurve(curve, v)), kGammaWidened) / lifted)
                : 1.0f;
    }
}

void buildVibranceGrids(ProcessorSettings& settings) {
    const float v = settings.vibrance;
    mixVibranceGrids(vibranceKnots(), v, settings.vibGrid);
    if (v > 0) mixVibranceGrids(vibranceKnotsUnprotected(), v, settings.vibGridU);
}

float wheelSlow(float lift, float gammaPow, float gainW, float x) {
    x = x + lift * (1 - x);
    if (x > 0 && gammaPow != 1) x = std::pow(x, gammaPow);
    const float y = x * gainW;
    if (!(gainW > 1 && y > GAIN_KNEE)) return y;
    if (y >= gainW) return 1 + (y - gainW) / gainW;
    const float room = 1 - GAIN_KNEE;
    const float power = (gainW - GAIN_KNEE) / room;
    return GAIN_KNEE + room * (1 - std::pow(1 - (y - GAIN_KNEE) / (gainW - GAIN_KNEE), power));
}

void buildWheelTables(ProcessorSettings& settings) {
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i <= kWheelTableN; ++i) {
            const float x = static_cast<float>(i) * kWheelTableSpan / kWheelTableN + kWheelTableStart;
            settings.wheelTable[c][i] = wheelSlow(settings.lift[c], settings.gammaPow[c], settings.gainW[c], x);
        }
    }
}

void buildVignetteGrid(ProcessorSettings& settings) {
    const double extentX = settings.vExtentX;
    const double extentY = settings.vExtentY;
    const double cx = settings.vCornerX;
    const double cy = settings.vCornerY;
    const bool circular = cx == cy;
    for (int i = 0; i <= kVigGridRowN; ++i) {
        const double y = static_cast<double>(i) / kVigGridRowN * settings.vAspect;
        const double e = y - (extentY - cy);  // how far the row reaches into the corner zone
        const double ey = y - extentY;
        for (int j = 0; j <= kVigGridColumnN; ++j) {
            const double x = static_cast<double>(j) / kVigGridColumnN;
            const double f = x - (extentX - cx);
            double distance;
            if (e <= 0)
                distance = f > 0 ? x - extentX : std::max(ey, x - extentX);
            else if (f <= 0)
                distance = ey;
            else if (circular)
                distance = std::sqrt(f * f + e * e) - cx;
            else
                distance = ellipseOffset(f, e, cx, cy);
            settings.vigGrid[i][j] = static_cast<float>(distance);
        }
    }
}

void buildVignetteGain(ProcessorSettings& settings) {
    const double amount = settings.vAmount;
    const double a = std::fabs(amount);
    const bool darken = amount < 0;
    // Brightening blends two neighbouring level curves.
    int e = 0;
    while (e < 12 && a > kVignetteLevels[e + 1]) ++e;
    const double c = clamp01NaNToZero((a - kVignetteLevels[e]) / (kVignetteLevels[e + 1] - kVignetteLevels[e]));
    const double power = piecewiseLinear(kVignetteLevels, kDarkenPower, a);
    const double scale = piecewiseLinear(kVignetteLevels, kDarkenScale, a);
    const auto gainAt = [&](double luma) {
        const double v = std::pow(luma, kInverseGamma);
        const double out = darken ? std::pow(v, power) * scale
                                  : (1 - c) * piecewiseLinear(kBrightenInputs, kBrightenCurves[e], v) +
                                        c * piecewiseLinear(kBrightenInputs, kBrightenCurves[e + 1], v);
        return std::pow(std::max(0.0, out), kGammaWidened) / luma;
    };
    settings.vigGain[0] = darken ? 0.0f : static_cast<float>(gainAt(std::ldexp(1.0, -48)));
    for (int k = 1; k <= kTableN; ++k) {
        const double root = static_cast<double>(k) / kTableN;
        settings.vigGain[k] = static_cast<float>(gainAt(root * root * root * root));
    }
}

}  // namespace tolvar
