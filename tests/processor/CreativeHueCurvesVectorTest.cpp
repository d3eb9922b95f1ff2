// Creative's and the hue curves' vector steps against their scalar steps on every compiled vector unit:
// Faded Film, Sharpen, Vibrance (its skin protection too), Saturation and the hue reads give the same bits;
// the tints' power and the Hue vs Hue turn's cosine and sine stay within 1e-5 relative + 1e-6 and match the
// library's bits in nearly every pixel.
#include "processor/VectorSteps.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace tolvar;

// One set of controls and how strictly its results are compared: exact asks for the same bits,
// otherwise the tolerance of within applies.
struct Case {
    const char* name;
    testgrades::Controls grade;
    bool exact;  // no per-pixel power, cosine or sine at work
};

// Builds the grades to compare, first single controls and then combinations, so that a failure in
// a combined case can be narrowed down by the single ones.
std::vector<Case> cases() {
    const auto hueCurve = [](const char* curve, std::vector<std::pair<double, double>> points) {
        testgrades::Controls grade;
        // A deque, because adding at its end leaves the existing strings where they are. A growing
        // vector would move them, and the pointers to the characters of short strings would
        // dangle. It is static so the keys outlive this function along with the grades it returns.
        static std::deque<std::string> keys;  // holds the characters of the grade's keys
        const auto key = [&](std::string k) { return keys.emplace_back(std::move(k)).c_str(); };
        // The point count comes first, then In and Out pairs numbered from 1. For Hue vs Sat this
        // gives "Hue vs Sat Points" = 2, "Hue vs Sat In 1" = 0.2, "Hue vs Sat Out 1" = 0.9, and
        // the same for point 2.
        grade.emplace_back(key(std::string(curve) + " Points"), static_cast<double>(points.size()));
        for (size_t k = 0; k < points.size(); ++k) {
            grade.emplace_back(key(std::string(curve) + " In " + std::to_string(k + 1)), points[k].first);
            grade.emplace_back(key(std::string(curve) + " Out " + std::to_string(k + 1)), points[k].second);
        }
        return grade;
    };
    const auto join = [](std::initializer_list<testgrades::Controls> parts) {
        testgrades::Controls all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const auto hueVsHue = hueCurve("Hue vs Hue", {{0.1, 0.8}, {0.5, 0.2}, {0.9, 0.6}});
    const auto hueVsSat = hueCurve("Hue vs Sat", {{0.2, 0.9}, {0.7, 0.3}});
    const auto lumaVsSat = hueCurve("Luma vs Sat", {{0.1, 0.2}, {0.9, 0.7}});
    const auto satVsSat = hueCurve("Sat vs Sat", {{0.0, 0.8}, {0.6, 0.4}});
    const auto hueVsLuma = hueCurve("Hue vs Luma", {{0.3, 0.9}, {0.8, 0.1}});
    const testgrades::Controls tints = {{"Shadow Tint X", 0.6}, {"Shadow Tint Y", -0.4}, {"Highlight Tint X", -0.3},
                                        {"Highlight Tint Y", 0.7}, {"Tint Balance", 30}};
    // exact is false just where the tints or Hue vs Hue take part; adding either to another case
    // means clearing its flag too.
    return {
        {"fade and sharpen", {{"Faded Film", 40}, {"Sharpen", 60}}, true},
        {"soften", {{"Sharpen", -50}}, true},
        {"vibrance with skin protection", {{"Vibrance", 70}}, true},
        {"negative vibrance", {{"Vibrance", -60}}, true},
        {"creative saturation up", {{"Creative Saturation", 160}}, true},
        {"creative saturation down", {{"Creative Saturation", 40}}, true},
        {"tints", tints, false},
        {"all of creative", join({{{"Faded Film", 70}, {"Sharpen", 30}, {"Vibrance", 45}, {"Creative Saturation", 130}},
                                  tints}),
         false},
        {"saturation curves", join({hueVsSat, lumaVsSat, satVsSat}), true},
        {"hue vs luma", hueVsLuma, true},
        {"hue vs hue", hueVsHue, false},
        {"every hue curve", join({hueVsHue, hueVsSat, lumaVsSat, satVsSat, hueVsLuma}), false},
    };
}

// Edge values of every channel combined, then random colours in and beyond 0..1.
std::vector<Rgb> colours() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 13 values in three channels give 2197 colours, so a NaN or an infinity also meets ordinary
    // values in the other channels.
    const float edges[] = {nan, -inf, -1.0f, -0.0f, 0.0f, 1e-7f, 1e-6f, 0.2f, 0.5f, 0.8f, 1.0f, 1.3f, inf};
    std::vector<Rgb> all;
    for (float r : edges)
        for (float g : edges)
            for (float b : edges) all.push_back({r, g, b});
    // Skin tones: red largest, green between, across the protection's ramps.
    for (float g = 0.2f; g <= 0.8f; g += 0.01f) all.push_back({0.85f, g, 0.25f});
    // The fixed seed repeats the same colours on each run with the same standard library, so a
    // failing colour can be found again.
    std::mt19937 random(25);
    std::uniform_real_distribution<float> wide(-0.3f, 1.4f);
    for (int i = 0; i < 6000; ++i) all.push_back({wide(random), wide(random), wide(random)});
    return all;
}

// Any NaN matches any other, whatever its payload. Otherwise the bytes decide, so -0 and 0 count
// as different, which == would miss.
bool sameBits(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// For a scalar result of 0.5 the allowed distance is 5e-6 + 1e-6 = 6e-6. The absolute part keeps
// the bound usable near 0.
bool within(float vector, float scalar) {
    // These values need an exact match, as the difference of two equal infinities is NaN and would
    // fail the comparison below.
    if (std::isnan(vector) || std::isnan(scalar) || std::isinf(scalar)) return sameBits(vector, scalar);
    return std::fabs(vector - scalar) <= 1e-5f * std::fabs(scalar) + 1e-6f;
}

// For each case the scalar steps make the expected colours once, then each vector target the
// machine supports is forced in turn and compared with them, in full runs and in short ones.
TEST(CreativeHueCurvesVector, EveryTargetGivesTheScalarStepsResult) {
    const std::vector<Rgb> in = colours();
    // One detail value per pixel, shared by both routes and by all cases, so any difference comes
    // from the steps alone.
    std::vector<Rgb> details(in.size());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> detail(-0.2f, 0.2f);
    for (Rgb& d : details) d = {detail(random), detail(random), detail(random)};

    for (const Case& c : cases()) {
        const auto settings = testgrades::settingsFor(c.grade);
        ColourSteps steps;
        // steps points into settings, which must therefore live as long as steps is used. A null
        // pointer leaves that group of steps out.
        steps.creative = settings->creative.creative ? &settings->creative : nullptr;
        steps.hueCurves = settings->hueCurves.hueCurves ? &settings->hueCurves : nullptr;
        // A case whose controls switch nothing on would compare unchanged colours and pass without
        // testing anything.
        ASSERT_TRUE(steps.creative || steps.hueCurves) << c.name;

        std::vector<Rgb> expected = in;
        // The scalar steps overwrite expected in place, at most kPixelRun pixels at a time; the
        // last run takes what is left.
        for (size_t first = 0; first < in.size(); first += kPixelRun) {
            const int count = static_cast<int>(std::min<size_t>(kPixelRun, in.size() - first));
            runColourSteps(steps, &expected[first], &details[first], count);
        }
        for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
            // Limits Highway's dispatch to this one target, so the calls below run its code and
            // not that of the best unit available.
            hwy::SetSupportedTargetsForTest(target);
            SCOPED_TRACE(std::string(c.name) + " on " + vectorTargetName());
            // Counts pixels over both run lengths. With about 8250 colours, the two passes compare
            // some 16500 pixels, of which the check after them lets about 330 differ in their
            // bits.
            size_t differing = 0;
            // Runs of 37 pixels too, so the last vector's lanes past the run hold values of no pixel.
            for (const int run : {kPixelRun, 37}) {
                for (size_t first = 0; first < in.size(); first += run) {
                    const int count = static_cast<int>(std::min<size_t>(run, in.size() - first));
                    ColourPlanes planes, detailPlanes;
                    for (int ch = 0; ch < 3; ++ch)
                        for (int i = 0; i < kPixelRun; ++i) {
                            // Fills the planes with NaN and huge values before loading, -4e31 at i
                            // = 0 for example. Places from count on keep them, so a step that let
                            // those lanes affect real pixels would give wrong colours.
                            planes[ch][i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : 1e30f * (i - 40);
                            detailPlanes[ch][i] = -1e30f;
                        }
                    toPlanes(&in[first], count, planes);
                    toPlanes(&details[first], count, detailPlanes);
                    runColourStepsVector(steps, planes, detailPlanes, count);
                    for (int i = 0; i < count; ++i) {
                        const Rgb got = planes.at(i);
                        const Rgb& want = expected[first + i];
                        const Rgb& from = in[first + i];
                        bool same = true;
                        for (int ch = 0; ch < 3; ++ch) {
                            // Gathers all three channels, so a pixel that differs in several is
                            // counted once.
                            same = same && sameBits(got[ch], want[ch]);
                            if (c.exact)
                                ASSERT_TRUE(sameBits(got[ch], want[ch]))
                                    << "colour " << from[0] << ' ' << from[1] << ' ' << from[2] << " channel " << ch
                                    << ": " << got[ch] << " for " << want[ch];
                            else
                                ASSERT_TRUE(within(got[ch], want[ch]))
                                    << "colour " << from[0] << ' ' << from[1] << ' ' << from[2] << " channel " << ch
                                    << ": " << got[ch] << " for " << want[ch];
                        }
                        differing += same ? 0 : 1;
                    }
                }
            }
            // The double-precision route rounds as the library does in nearly every pixel (of both passes).
            EXPECT_LE(differing, 2 * in.size() * 2 / 100);
        }
        // Zero lifts the restriction, so later code gets Highway's normal choice of target again.
        hwy::SetSupportedTargetsForTest(0);
    }
}

}  // namespace
