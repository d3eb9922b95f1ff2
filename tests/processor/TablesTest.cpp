/*
 * Pins down the numeric behaviour of the precomputed tables and curves behind a grade: transfer,
 * tone, log, fade, wheel and vignette. Most tests fill the few settings they need, call one build
 * function and then compare single entries with a closed formula in double precision, or check a
 * whole table for order or bounds. Exact comparisons mark values that must hit to the bit, such as
 * black, white and curve knots; interpolated or rounded values get a tolerance. The build
 * functions read the settings at the time of the call, so the fields have to be set first.
 */
#include "processor/Tables.h"
#include "processor/LookCurves.h"
#include "processor/Settings.h"
#include "processor/ops/EllipseOffsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace tolvar {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

TEST(TransferTables, ExactEndsAndSignKeepingPowersOutside) {
    EXPECT_EQ(videoToLight(1.0f), 1.0f);
    EXPECT_EQ(lightToVideo(1.0f), 1.0f);
    EXPECT_EQ(videoToLight(0.0f), 0.0f);
    EXPECT_EQ(videoToLight(-0.5f), -std::pow(0.5f, 2.4f));
    EXPECT_EQ(videoToLight(1.5f), std::pow(1.5f, 2.4f));
    EXPECT_EQ(lightToVideo(4.0f), std::pow(4.0f, 1.0f / 2.4f));
    EXPECT_EQ(lightToVideo(-0.25f), -std::pow(0.25f, 1.0f / 2.4f));
    EXPECT_TRUE(std::isnan(videoToLight(kNaNf)));
    // Entry 2048 stands for 0.5. The exponent is the float 2.4 widened to double, so the table has
    // to be computed in double and rounded once to match exactly.
    EXPECT_EQ(decodeTable()[2048], static_cast<float>(std::pow(0.5, 2.4000000953674316)));
    // The encode table is indexed by the fourth root of light, which gives dark values more
    // entries. Entry 2048 therefore holds light 0.5^4 = 0.0625, and the exponent is 4 /
    // 2.4000000953674316.
    EXPECT_EQ(encodeTable()[2048], static_cast<float>(std::pow(0.5, 1.6666666004392863)));
    for (float v = 0.02f; v < 1; v += 0.05f) {
        EXPECT_NEAR(videoToLight(v), std::pow(v, 2.4f), 2e-6) << v;
        // The round trip goes through both tables, so it gets a wider tolerance than the single
        // decode above.
        EXPECT_NEAR(lightToVideo(videoToLight(v)), v, 2e-4) << v;
    }
}

TEST(TransferTables, BuiltOnceWhenThreadsArriveTogether) {
    std::vector<const Table*> seen(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of a vector that already has its full size, so the
    // writes need no lock. t is captured by value because the loop goes on changing it.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&seen, t] { seen[t] = &encodeTable(); });
    for (auto& thread : threads) thread.join();
    for (const Table* table : seen) EXPECT_EQ(table, seen[0]);
    // The index kTableN is valid: a table has kTableN + 1 entries, so that both ends of 0..1 are
    // stored.
    EXPECT_EQ((*seen[0])[kTableN], 1.0f);
}

TEST(TableReaders, ExtendBeyondTheirRange) {
    Table ramp{};
    // The ramp runs from 0.25 to 0.75 with slope 0.5. Since neither its ends nor its slope match
    // the identity, going on with slope 1 and going on with the table's own slope give different
    // results.
    for (int i = 0; i <= kTableN; ++i) ramp[i] = 0.25f + 0.5f * i / kTableN;
    EXPECT_FLOAT_EQ(through(ramp.data(), 0.5f), 0.5f);
    EXPECT_EQ(through(ramp.data(), 1.5f), 0.75f + 0.5f);  // slope 1 outside 0..1
    EXPECT_EQ(through(ramp.data(), -0.2f), 0.25f - 0.2f);
    EXPECT_EQ(through(ramp.data(), kNaNf), 0.25f);  // NaN counts as 0
    // readTable extrapolates the end intervals.
    EXPECT_FLOAT_EQ(readTable(ramp.data(), kTableN, 1.5f), 1.0f);
    // The ramp's own slope carries on: 0.25 - 0.5 * 0.5 = 0, where through would give 0.25 - 0.5 =
    // -0.25.
    EXPECT_FLOAT_EQ(readTable(ramp.data(), kTableN, -0.5f), 0.0f);

    HueTable hue{};
    for (int i = 0; i <= kHueCurveN; ++i) hue[i] = static_cast<float>(i) / kHueCurveN;
    EXPECT_FLOAT_EQ(readHue(hue.data(), kHueCurveN, 0.25f, true), 0.25f);
    // With the last argument true the valid range excludes 1: position 1.0 reads 0 although the
    // last entry is 1. With false, as below, positions clamp to the end entries and NaN reads 0.
    for (float outside : {-0.1f, 1.0f, 1.3f, kNaNf}) EXPECT_EQ(readHue(hue.data(), kHueCurveN, outside, true), 0.0f);
    EXPECT_EQ(readHue(hue.data(), kHueCurveN, 1.3f, false), 1.0f);
    EXPECT_EQ(readHue(hue.data(), kHueCurveN, -2.0f, false), 0.0f);
    EXPECT_EQ(readHue(hue.data(), kHueCurveN, kNaNf, false), 0.0f);
}

TEST(Curves, MonotoneTangentsNeverOvershoot) {
    HermiteCurve curve;
    curve.count = 4;
    const double xs[] = {0, 0.1, 0.2, 1};
    // The segment slopes fall from 8 to 0.5 to 0.1875. Such a sharp bend makes a cubic with
    // unlimited tangents swing past its knots.
    const double ys[] = {0, 0.8, 0.85, 1};
    for (int k = 0; k < 4; ++k) curve.x[k] = xs[k], curve.y[k] = ys[k];
    // The tangents are derived from count, x and y, so this call comes after those are filled and
    // before the curve is evaluated.
    setMonotoneTangents(curve);
    double previous = 0;
    for (int i = 0; i <= 1000; ++i) {
        const double v = evaluateCurve(curve, i / 1000.0);
        // The small slack allows for rounding between neighbouring samples; a real dip would be
        // far larger.
        ASSERT_GE(v, previous - 1e-12) << i;
        ASSERT_LE(v, 1.0) << i;
        previous = v;
    }
    for (int k = 0; k < 4; ++k) EXPECT_EQ(evaluateCurve(curve, xs[k]), ys[k]);
    // Outside the knots the curve holds its end values and does not extrapolate.
    EXPECT_EQ(evaluateCurve(curve, -1), 0);
    EXPECT_EQ(evaluateCurve(curve, 2), 1);

    // An extremum gets a flat tangent; points at the same x give the right one's value.
    HermiteCurve peak;
    peak.count = 4;
    const double px[] = {0, 0.5, 0.5, 1};
    const double py[] = {0, 1, 0.2, 0};
    for (int k = 0; k < 4; ++k) peak.x[k] = px[k], peak.y[k] = py[k];
    setMonotoneTangents(peak);
    EXPECT_EQ(peak.m[1], 0);
    EXPECT_EQ(evaluateCurve(peak, 0.5), 0.2);
    // 0.45 lies in the segment that climbs from 0 to 1, so the drop to 0.2 at its right end must
    // not push the curve above 1.
    EXPECT_LE(evaluateCurve(peak, 0.45), 1.0);
}

TEST(Curves, LookCurvesPassThroughTheirRows) {
    // Row 4 is the identity for this family, which is why the curve must return its input between
    // knots as well as on them.
    const HermiteCurve identity = lookCurve(LookFamily::Highlights, 4);
    for (double v : {0.0, 0.1, 0.33, 0.5, 0.9, 1.0}) EXPECT_NEAR(evaluateCurve(identity, v), v, 1e-12) << v;
    const HermiteCurve faded = lookCurve(LookFamily::FadedFilm, 6);
    EXPECT_DOUBLE_EQ(evaluateCurve(faded, 0), 64.0 / 255);
    EXPECT_DOUBLE_EQ(evaluateCurve(faded, 1), 191.0 / 255);
    // Between rows the values mix linearly: half way from Sh4 (identity) to Sh5 at knot 26.
    const HermiteCurve shadows = lookCurve(LookFamily::Shadows, 4.5);
    // Sh4 gives 26 at this knot and Sh5 gives 31, so half way is 28.5.
    EXPECT_DOUBLE_EQ(evaluateCurve(shadows, 26.0 / 255), 28.5 / 255);
    // Positions outside the rows hold the end rows.
    EXPECT_DOUBLE_EQ(evaluateCurve(lookCurve(LookFamily::Shadows, 12), 26.0 / 255), 54.0 / 255);
    // A NaN position still selects a usable curve: 14 at this knot, against the 54 that position
    // 12 gives.
    EXPECT_DOUBLE_EQ(evaluateCurve(lookCurve(LookFamily::Shadows, std::nan("")), 26.0 / 255), 14.0 / 255);
}

// Builds the tone table alone; the other tables in the returned settings are not built, so callers
// should read nothing but basic.toneTable.
std::unique_ptr<ProcessorSettings> withTone(const ToneControls& tone) {
    auto s = std::make_unique<ProcessorSettings>();
    buildToneTable(tone, s->basic.toneTable);
    return s;
}

TEST(ToneTable, ExposureBrightensWithoutPassingWhiteAndDarkensByHalving) {
    const auto up = withTone({.exposure = 1});
    for (int i = 0; i <= kTableN; ++i) ASSERT_LE(up->basic.toneTable[i], 1.0f) << i;
    EXPECT_EQ(up->basic.toneTable[kTableN], 1.0f);
    EXPECT_GT(up->basic.toneTable[1024], 0.25f);

    const auto down = withTone({.exposure = -1});
    for (int i : {100, 1000, 2048, 4096}) {
        // Exposure -1 halves light, not video. For entry 2048, 0.5^2.4 is about 0.189, half of
        // that is 0.095, and encoding gives about 0.375. White comes down too, to about 0.749.
        const double light = std::pow(i / 4096.0, 2.4000000953674316);
        EXPECT_NEAR(down->basic.toneTable[i], std::pow(light / 2, 0.41666665010982157), 1e-6) << i;
    }
}

TEST(ToneTable, NeverDecreasesWithBlacksDown) {
    const auto s = withTone({.blacks = -1});
    EXPECT_EQ(s->basic.toneTable[0], 0.0f);
    EXPECT_EQ(s->basic.toneTable[400], 0.0f);  // crushed
    EXPECT_LT(s->basic.toneTable[1200], 1200.0f / 4096);
    // Equal neighbours are allowed because the crushed start is a flat run of zeros.
    for (int i = 1; i <= kTableN; ++i) ASSERT_GE(s->basic.toneTable[i], s->basic.toneTable[i - 1]) << i;
}

TEST(ToneTable, ContrastIsAnSCurveAboutHalf) {
    const auto s = withTone({.contrast = 1});
    // Video 0.5 is the pivot: it stays put while 0.25 gets darker and 0.75 brighter.
    EXPECT_NEAR(s->basic.toneTable[2048], 0.5f, 1e-6);
    EXPECT_LT(s->basic.toneTable[1024], 0.25f);
    EXPECT_GT(s->basic.toneTable[3072], 0.75f);
}

TEST(LogTable, SamplesTheLogDisplayCurve) {
    auto s = std::make_unique<ProcessorSettings>();
    buildLogTable(s->log);
    EXPECT_EQ(s->log.logTable[0], 0.0f);
    EXPECT_EQ(s->log.logTable[kTableN], 1.0f);
    const float t = std::pow(0.18f, 0.93f);  // grey at video 0.39 ...
    // Video 0.39 falls at 0.39 * 4096 = 1597.4, so 1597 is the nearest entry. The formula gives
    // about 0.416 there.
    EXPECT_NEAR(s->log.logTable[1597], 1.06f * t / (t + 0.314f), 1e-3);  // 1597 / 4096 = 0.38989
    for (int i = 1; i <= kTableN; ++i) ASSERT_GE(s->log.logTable[i], s->log.logTable[i - 1]) << i;
}

TEST(FadedFilm, FullFadeLiftsBlackTo64) {
    auto s = std::make_unique<ProcessorSettings>();
    buildFadeTables(1.0, s->creative);
    const double lift64 = std::pow(64.0 / 255, 2.4000000953674316);
    EXPECT_FLOAT_EQ(s->creative.fadeLiftTable[0], static_cast<float>(lift64));
    // A grey of video 0 leaves at 64 / 255; every grey leaves at the curve's value.
    EXPECT_FLOAT_EQ(s->creative.fadeLiftTable[0] * s->creative.fadeGainTable[0], static_cast<float>(lift64));
    const HermiteCurve curve = lookCurve(LookFamily::FadedFilm, 6);
    for (int i : {512, 2048, 3500, 4096}) {
        const double v = i / 4096.0;
        // The lift is added in light before the gain multiplies. At entry 4096 the lift is 0, so
        // the gain alone brings white down to 191 / 255 in video, about 0.5 in light.
        const double out = (std::pow(v, 2.4000000953674316) + s->creative.fadeLiftTable[i]) * s->creative.fadeGainTable[i];
        EXPECT_NEAR(out, std::pow(evaluateCurve(curve, v), 2.4000000953674316), 1e-6) << i;
    }
    // Nothing is lifted above the last lifted knot (165).
    EXPECT_EQ(s->creative.fadeLiftTable[3000], 0.0f);
}

TEST(FadedFilm, SmallFadesFadeInFromNoLift) {
    auto s = std::make_unique<ProcessorSettings>();
    buildFadeTables(0.1, s->creative);  // half of the 0.2 row
    // The 0.2 row lifts black to 13, and a fade of 0.1 goes half way there from 0, hence 6.5. The
    // mix is made in video and only then raised to light.
    EXPECT_FLOAT_EQ(s->creative.fadeLiftTable[0], static_cast<float>(std::pow(6.5 / 255, 2.4000000953674316)));
    // Out-of-range fades stay inside the rows.
    for (double fade : {-0.5, 1.7, std::nan("")}) {
        buildFadeTables(fade, s->creative);
        EXPECT_FALSE(std::isinf(s->creative.fadeLiftTable[0])) << fade;
    }
}

// The arguments are lift, power, gain and the input value. With gain 1.5 the knee lies at input
// 0.6, where the product is 0.9; from there the curve bends so that the product 1.5 lands on 1.
TEST(WheelTable, GainRollsOffIntoWhite) {
    EXPECT_EQ(wheelSlow(0, 1, 1.5f, 1.0f), 1.0f);           // the product 1.5 maps to 1
    // The product is 1.8, which is 0.3 past 1.5, and 0.3 / 1.5 adds 0.2 to 1.
    EXPECT_FLOAT_EQ(wheelSlow(0, 1, 1.5f, 1.2f), 1.2f);     // then slope 1 / 1.5
    EXPECT_FLOAT_EQ(wheelSlow(0, 1, 1.5f, 0.5f), 0.75f);    // below the knee: the plain product
    const float atKnee = wheelSlow(0, 1, 1.5f, 0.6f);
    EXPECT_NEAR(wheelSlow(0, 1, 1.5f, 0.6001f) - atKnee, 1.5f * 0.0001f, 1e-6);  // slope kept at the knee
    for (float x = 0.6f; x < 1.0f; x += 0.01f) EXPECT_LE(wheelSlow(0, 1, 1.5f, x), 1.0f) << x;
    EXPECT_LT(wheelSlow(0, 1, 1.5f, 0.9f), 1.0f);
    EXPECT_FLOAT_EQ(wheelSlow(0.2f, 1, 1, 0.0f), 0.2f);  // lift raises black, keeps white
    EXPECT_FLOAT_EQ(wheelSlow(0.2f, 1, 1, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(wheelSlow(0, 2, 1, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(wheelSlow(0, 2, 1, -0.2f), -0.2f);  // no power below 0
}

// Sets the outline's extents, corner radii and aspect, then builds the grid from them. The gain
// table is not built here.
std::unique_ptr<ProcessorSettings> vignetteOutline(float extentX, float extentY, float cornerX, float cornerY,
                                                   float aspect) {
    auto s = std::make_unique<ProcessorSettings>();
    s->vignette.vExtentX = extentX;
    s->vignette.vExtentY = extentY;
    s->vignette.vCornerX = cornerX;
    s->vignette.vCornerY = cornerY;
    s->vignette.vAspect = aspect;
    buildVignetteGrid(s->vignette);
    return s;
}

TEST(VignetteGrid, SignedDistanceFromTheOutline) {
    const float aspect = 0.5625f;
    // A circle of radius 0.8: the distance from the centre less the radius.
    const auto circle = vignetteOutline(0.8f, 0.8f, 0.8f, 0.8f, aspect);
    // The grid covers one quarter of the frame from the centre outwards, with y scaled by the
    // aspect so that both axes share a unit. Entry [216][384] is the frame's corner: hypot(1,
    // 0.5625) - 0.8 is about 0.347.
    for (auto [i, j] : {std::pair{0, 0}, {100, 200}, {216, 384}, {50, 300}}) {
        const double x = j / 384.0;
        const double y = i / 216.0 * aspect;
        EXPECT_NEAR(circle->vignette.vigGrid[i][j], std::hypot(x, y) - 0.8, 1e-6) << i << " " << j;
    }
    // Elliptical corners: the offset puts the point on the grown ellipse.
    const float ex = 1.0f, ey = 0.5f, cx = 0.3f, cy = 0.2f;
    const auto ellipse = vignetteOutline(ex, ey, cx, cy, aspect);
    for (auto [i, j] : {std::pair{216, 384}, {200, 350}, {190, 330}}) {
        const double x = j / 384.0;
        const double y = static_cast<double>(i) / 216 * aspect;
        // f and e are measured from the centre of the corner ellipse, here (0.7, 0.3). The ellipse
        // equation applies only where both are positive, which the assertions below make sure of.
        const double f = x - (ex - cx);
        const double e = y - (ey - cy);
        ASSERT_GT(f, 0);
        ASSERT_GT(e, 0);
        const double g = ellipse->vignette.vigGrid[i][j];
        // The stored distance g lengthens both half axes by the same amount, and the point must
        // then lie on that larger ellipse.
        EXPECT_NEAR(f * f / ((cx + g) * (cx + g)) + e * e / ((cy + g) * (cy + g)), 1.0, 1e-5) << i << " " << j;
    }
    // Beside the straight sides: the larger of the two distances; inside is negative.
    EXPECT_FLOAT_EQ(ellipse->vignette.vigGrid[0][0], -0.5f);
    // Here x = 1 lies on the side itself: max(1 - 1, 0 - 0.5) = 0. At the centre it is max(0 - 1,
    // 0 - 0.5) = -0.5.
    EXPECT_FLOAT_EQ(ellipse->vignette.vigGrid[0][384], 0.0f);
    EXPECT_LT(ellipse->vignette.vigGrid[100][100], 0.0f);
}

TEST(VignetteGrid, EllipseSolvesOnVectorsGiveTheScalarBits) {
    // Corner ellipses from round to flat, a grid row's reach into the corner from a sliver to all of it, and
    // counts that end inside a vector.
    const double corners[][2] = {{0.3, 0.2}, {0.05, 0.4}, {0.6, 0.01}, {1e-4, 0.3}};
    for (const auto& [cx, cy] : corners)
        for (double e : {1e-6, 0.05, 0.3, 0.9})
            for (int count : {1, 7, 17, 385}) {
                std::vector<double> f(count), solved(count);
                // Spreads f evenly up to 1.3 and never starts at 0; with a count of 1 the only
                // value is 1.3.
                for (int i = 0; i < count; ++i) f[i] = (i + 1) * 1.3 / count;
                ellipseOffsets(f.data(), e, cx, cy, count, solved.data());
                for (int i = 0; i < count; ++i) {
                    const double scalar = ellipseOffset(f[i], e, cx, cy);
                    // Comparing bytes is stricter than ==, which would let 0 and -0 pass as equal.
                    ASSERT_EQ(std::memcmp(&solved[i], &scalar, sizeof scalar), 0)
                        << cx << " " << cy << " e " << e << " f " << f[i] << " count " << count;
                }
            }
}

// A gain entry is the output light divided by the input light Y. The curves work on video, so each
// expected value encodes Y, applies the curve, decodes the result and divides by Y.
TEST(VignetteGain, DarkeningAndBrighteningCurves) {
    auto s = std::make_unique<ProcessorSettings>();
    s->vignette.vAmount = 0.05f;  // half way from the identity to curve 1
    buildVignetteGain(s->vignette);
    // k = 3072: Y = 0.75^4, v = Y^0.41666665, between the input knots 0.549 and 0.62.
    const double y = std::pow(0.75, 4);
    const double v = std::pow(y, 0.41666665010982157);
    ASSERT_GT(v, 0.549);
    ASSERT_LT(v, 0.62);
    const double curve1 = 0.584 + (0.655 - 0.584) * (v - 0.549) / (0.62 - 0.549);
    // Curve 1 belongs to amount 0.1, so c is about 0.5. The amount goes through float first
    // because the setting stores it that way. With v about 0.619 and curve1 about 0.654, the gain
    // comes to about 1.07.
    const double c = (static_cast<double>(0.05f) - 0) / 0.1;
    EXPECT_NEAR(s->vignette.vigGain[3072], std::pow((1 - c) * v + c * curve1, 2.4000000953674316) / y, 1e-5);
    EXPECT_NEAR(s->vignette.vigGain[kTableN], 1.0f, 1e-6);

    s->vignette.vAmount = -1;
    buildVignetteGain(s->vignette);
    // Y is 0 at this entry, so the plain quotient would be 0 / 0; a darkening amount has to give 0
    // here.
    EXPECT_EQ(s->vignette.vigGain[0], 0.0f);
    EXPECT_NEAR(s->vignette.vigGain[3072], std::pow(std::pow(v, 1.5526) * 0.9595, 2.4000000953674316) / y, 1e-5);

    s->vignette.vAmount = -7;  // beyond 5 the end values hold
    buildVignetteGain(s->vignette);
    EXPECT_NEAR(s->vignette.vigGain[3072], std::pow(std::pow(v, 2.6577) * 0.3125, 2.4000000953674316) / y, 1e-5);
    s->vignette.vAmount = 9;
    buildVignetteGain(s->vignette);
    // White keeps gain 1 even at the strongest brightening, while entry 2048, where Y is 0.0625,
    // gains more than half.
    EXPECT_NEAR(s->vignette.vigGain[kTableN], 1.0f, 1e-6);
    EXPECT_GT(s->vignette.vigGain[2048], 1.5f);
    EXPECT_GT(s->vignette.vigGain[0], 3.0f);  // the first segment of curve 13 is steep
}

}  // namespace
}  // namespace tolvar
