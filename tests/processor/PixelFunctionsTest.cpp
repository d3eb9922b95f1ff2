/*
 * Checks the per-pixel colour arithmetic and the LUT lookup on single colours whose results can be
 * worked out by hand. The first tests cover luma, the smooth step, the fast arctangent, hue and
 * saturation, with the edge cases of grey, black and the hue wrap. The LUT tests build small
 * tables in memory through `lutOf` and `cube2` and pass colours through `lutApply`, so no file or
 * parser takes part.
 */
#include "lut/Lut.h"
#include "processor/PixelFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolvar;

TEST(PixelFunctions, LumaAndSmoothStep) {
    // Each pure primary picks out one luma weight. The three add up to 1, so white keeps a luma of
    // 1.
    EXPECT_FLOAT_EQ(luma3(1, 0, 0), 0.2126f);
    EXPECT_FLOAT_EQ(luma3(0, 1, 0), 0.7152f);
    EXPECT_FLOAT_EQ(luma3(0, 0, 1), 0.0722f);
    EXPECT_EQ(smooth01(-1), 0);
    EXPECT_EQ(smooth01(0.5f), 0.5f);
    EXPECT_EQ(smooth01(3), 1);
}

TEST(PixelFunctions, QuickAtan2FollowsTheLibrary) {
    // The step 0.125 is exact in binary, so the loops hit both axes and the end value 2 exactly.
    // Zero is reached as +0, so on the negative x axis the expected angle is +pi, not -pi.
    for (float y = -2; y <= 2; y += 0.125f)
        for (float x = -2; x <= 2; x += 0.125f)
            if (x != 0 || y != 0) {
                EXPECT_NEAR(quickAtan2(y, x), std::atan2(y, x), 2e-5) << x << ", " << y;
            }
    EXPECT_EQ(quickAtan2(0, 0), 0);
}

TEST(PixelFunctions, HueSatOfPrimariesAndGrey) {
    EXPECT_NEAR(hueSat({1, 0, 0}).hue, 0, 1e-6);
    EXPECT_NEAR(hueSat({0, 1, 0}).hue, 1.0 / 3, 1e-5);
    EXPECT_NEAR(hueSat({0, 0, 1}).hue, 2.0 / 3, 1e-5);
    EXPECT_EQ(hueSat({1, 0, 0}).sat, 1);
    EXPECT_EQ(hueSat({0.4f, 0.4f, 0.4f}).sat, 0);
    // Black has a maximum of 0, so dividing by it would give NaN; the result must be 0.
    EXPECT_EQ(hueSat({0, 0, 0}).sat, 0);
    // The raw hue here is roughly -1e-8 of a turn. Adding 1 to that in float rounds to exactly 1,
    // so the upper check catches a wrap that leaves the half-open range.
    const float h = hueSat({1, 0, 1e-7f}).hue;  // just below red wraps into 0..1
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 1);
}

TEST(PixelFunctions, SatEaseHoldsFullySaturatedColours) {
    EXPECT_FLOAT_EQ(satEase(1.5f, 0.3f, 0.0f, 0.9f), 1.0f);  // a channel at 0: saturation 1, last row
    EXPECT_FLOAT_EQ(satEase(1.5f, 0.5f, 0.5f, 0.5f), 1.5f);  // grey: no saturation, the factor as asked
    EXPECT_FLOAT_EQ(satEase(1.5f, 0.0f, 0.0f, 0.0f), 1.5f);  // black
    const Rgb grey = saturateLight({2, 2, 2}, 1.5f);
    EXPECT_EQ(grey, (Rgb{2, 2, 2}));
}

namespace {

// `data` must hold `n1` rows of three floats followed by `n3` cubed rows of three; a size of 0
// means that part is absent. The factors turn a distance from `lo` into a table position: two
// points over -0.5 to 1.5 give 1 / 2 = 0.5, so 1.5 lands on index 1.
Lut lutOf(int n1, int n3, std::vector<float> data, float lo = 0, float hi = 1) {
    Lut lut;
    lut.n1 = n1;
    lut.n3 = n3;
    for (int ch = 0; ch < 3; ++ch) {
        lut.lo1[ch] = lut.lo3[ch] = lo;
        lut.k1[ch] = n1 > 0 ? (n1 - 1) / (hi - lo) : 0;
        lut.k3[ch] = n3 > 0 ? (n3 - 1) / (hi - lo) : 0;
    }
    lut.data = std::move(data);
    return lut;
}

// A 2-point cube whose point (i, j, k) holds the given function of the corner.
std::vector<float> cube2(Rgb (*corner)(float, float, float)) {
    std::vector<float> data;
    // Red runs fastest and blue slowest, so point (r, g, b) starts at float 3 * (r + 2 * g + 4 *
    // b).
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                const Rgb c = corner(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
                data.insert(data.end(), c.begin(), c.end());
            }
    return data;
}

}  // namespace

TEST(LutApply, OneDimensionalOnlyThreeDimensionalOnlyAndBoth) {
    // 1D: each channel inverted, over 3 rows.
    const Lut inverse1d = lutOf(3, 0, {1, 1, 1, 0.5f, 0.5f, 0.5f, 0, 0, 0});
    // With three rows over 0..1, 0.25 falls at position 0.5, halfway between 1 and 0.5, which
    // gives 0.75.
    const Rgb a = lutApply(inverse1d, {0.25f, 0.5f, 1});
    EXPECT_FLOAT_EQ(a[0], 0.75f);
    EXPECT_FLOAT_EQ(a[1], 0.5f);
    EXPECT_FLOAT_EQ(a[2], 0.0f);

    // 3D: red and blue swapped, trilinear between the corners.
    const Lut swap3d = lutOf(0, 2, cube2([](float r, float g, float b) { return Rgb{b, g, r}; }));
    const Rgb b = lutApply(swap3d, {0.2f, 0.6f, 0.9f});
    EXPECT_NEAR(b[0], 0.9f, 1e-6);
    EXPECT_NEAR(b[1], 0.6f, 1e-6);
    EXPECT_NEAR(b[2], 0.2f, 1e-6);

    // Both: the 1D rows first, then the cube reads their result.
    std::vector<float> both = {1, 1, 1, 0, 0, 0};  // 2-row inversion
    const auto cube = cube2([](float r, float g, float b) { return Rgb{b, g, r}; });
    both.insert(both.end(), cube.begin(), cube.end());
    // Inversion turns the input into 0.8, 0.4, 0.1, and the swap then gives 0.1, 0.4, 0.8.
    const Rgb c = lutApply(lutOf(2, 2, both), {0.2f, 0.6f, 0.9f});
    EXPECT_NEAR(c[0], 0.1f, 1e-6);
    EXPECT_NEAR(c[1], 0.4f, 1e-6);
    EXPECT_NEAR(c[2], 0.8f, 1e-6);
}

TEST(LutApply, ValuesOutsideTheDomainAndNaNAreClamped) {
    // The corners hold the ends of the domain itself, 0 giving -0.5 and 1 giving 1.5, so inside
    // the domain the cube changes nothing and a clamped input shows up as the end it was held to.
    const auto corner = [](float r, float g, float b) { return Rgb{2 * r - 0.5f, 2 * g - 0.5f, 2 * b - 0.5f}; };
    const Lut identity = lutOf(0, 2, cube2(corner), -0.5f, 1.5f);
    const Rgb out = lutApply(identity, {-3, 7, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_FLOAT_EQ(out[0], -0.5f);
    EXPECT_FLOAT_EQ(out[1], 1.5f);
    EXPECT_FLOAT_EQ(out[2], -0.5f);  // NaN lands on the first point
}
