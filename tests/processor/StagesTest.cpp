/*
 * Checks the colour steps, the finish steps, the key and the mask blur and refinement against
 * results worked out in the tests. Control pairs become settings with their tables through
 * settingsFor, and some tests then overwrite fields directly to reach a state without going
 * through the controls. The step helpers plan the frame again at each call, so such an edit counts
 * from the next call on. Colours go through the colour steps first, and the finish steps then take
 * that result with a mask weight and a vignette distance. Comparisons are by bits where two ways
 * of computing must agree exactly, and by tolerance where a table or another order of arithmetic
 * may round differently.
 */
#include "processor/ops/Key.h"
#include "tests/processor/PixelSteps.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace tolvar;
using namespace tolvar::test;
using testgrades::settingsFor;

namespace {

// The detail is the blurred light minus the pixel's own light, so zero stands for a pixel equal to
// its surroundings, which gives sharpening nothing to work on.
constexpr Rgb kNoDetail = {0, 0, 0};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares bytes rather than values: a NaN equals itself here, and -0.0 differs from 0.0, neither
// of which holds for the == of floats.
bool sameBits(const Rgb& a, const Rgb& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

// A fully saturated colour of the given hue (turns), scaled to a level.
Rgb ofHue(float hue, float level = 0.8f, float floor = 0.1f) {
    // Six sectors to a turn, each channel a clamped ramp around its own hue. Hue 0.05 gives h =
    // 0.3, so r = 1, g = 2 - 1.7 = 0.3 and b = 0; with the default level and floor the colour is
    // about (0.8, 0.31, 0.1).
    const float h = hue * 6;
    const float r = std::clamp(std::fabs(h - 3) - 1, 0.0f, 1.0f);
    const float g = std::clamp(2 - std::fabs(h - 2), 0.0f, 1.0f);
    const float b = std::clamp(2 - std::fabs(h - 4), 0.0f, 1.0f);
    return {floor + (level - floor) * r, floor + (level - floor) * g, floor + (level - floor) * b};
}

}  // namespace

TEST(StageA, DefaultSettingsPassEveryValueBitForBit) {
    const auto s = settingsFor({});
    // Negative values, values above 1, NaN and -0.0 are included because a clamp, or even an
    // addition of 0, in a step that should be idle would change their bits.
    for (const Rgb c : {Rgb{0, 0, 0}, Rgb{0.25f, 0.5f, 1}, Rgb{-0.5f, 1.5f, 2}, Rgb{kNaN, 0.3f, -0.0f}}) {
        EXPECT_TRUE(sameBits(throughColourSteps(*s, c, kNoDetail), c));
        EXPECT_TRUE(sameBits(throughFinishSteps(*s, c, 1, 0, kNoDetail), c));
    }
}

TEST(StageA, GreyAboveWhiteKeepsItsValueThroughBasicSaturation) {
    const auto s = settingsFor({{"Basic Saturation", 150}});
    // A grey has no chroma to scale, so the result must still be 2; a clamp to 1 anywhere on the
    // way would show here.
    const Rgb out = throughColourSteps(*s, {2, 2, 2}, kNoDetail);
    for (float v : out) EXPECT_NEAR(v, 2.0f, 1e-5);
}

TEST(StageA, VibranceLeavesBlackAndGreyAndProtectsSkin) {
    auto s = settingsFor({{"Vibrance", 100}});
    for (const Rgb c : {Rgb{0, 0, 0}, Rgb{0.4f, 0.4f, 0.4f}}) EXPECT_TRUE(sameBits(throughColourSteps(*s, c, kNoDetail), c));

    // Red largest, hue 20 degrees: full protection, so the stronger grid plays no part.
    const Rgb skin = {0.8f, 0.8f * 0.0f + 0.4f + (0.8f - 0.4f) * (20.0f / 60.0f), 0.4f};
    const Rgb sky = {0.3f, 0.5f, 0.8f};
    // Both results are taken before the grid is overwritten, since they are the baseline for the
    // comparisons after it.
    const Rgb skinBefore = throughColourSteps(*s, skin, kNoDetail);
    const Rgb skyBefore = throughColourSteps(*s, sky, kNoDetail);
    for (auto& row : s->creative.vibGridU)
        for (auto& cell : row) cell = {0.5f, 0.5f};
    EXPECT_TRUE(sameBits(throughColourSteps(*s, skin, kNoDetail), skinBefore));
    // The sky colour must change, otherwise the unchanged skin would prove nothing: the new grid
    // might simply not be read.
    EXPECT_FALSE(sameBits(throughColourSteps(*s, sky, kNoDetail), skyBefore));
}

TEST(StageA, HueVsHueTurnKeepsVideoLuma) {
    // An output of 0.5 means no turn, so this asks for a sixth of a turn. Both points get the same
    // output, to turn each hue by the same amount.
    const float turned = 0.5f + 1.0f / 6;
    const auto neutral = settingsFor({{"Hue vs Hue Points", 2}, {"Hue vs Hue In 2", 0.5}, {"Hue vs Hue Out 2", 0.5}});
    // Points that sit at the neutral output must leave the whole section switched off, not running
    // with no effect.
    EXPECT_EQ(neutral->hueCurves.hueCurves, 0);
    const auto s = settingsFor({{"Hue vs Hue Points", 2}, {"Hue vs Hue Out 1", turned}, {"Hue vs Hue In 2", 0.5},
                                {"Hue vs Hue Out 2", turned}});
    for (const Rgb c : {ofHue(0.0f), ofHue(0.3f), ofHue(0.7f, 0.6f, 0.3f)}) {
        const Rgb out = throughColourSteps(*s, c, kNoDetail);
        EXPECT_NEAR(luma3(out), luma3(c), 1e-5);
        float turn = hueSat(out).hue - hueSat(c).hue;
        // Takes the difference the short way round the hue circle: a step from 0.95 to 0.117 reads
        // as -0.833, and subtracting its rounded value -1 gives 0.167. The sign is dropped
        // afterwards, so the check accepts a turn in either direction.
        turn -= std::round(turn);
        EXPECT_NEAR(std::fabs(turn), 1.0f / 6, 0.01f);
    }
}

TEST(StageA, HueVsSatAtZeroGivesTheGreyOfLightLuma) {
    const auto s = settingsFor({{"Hue vs Sat Points", 2}, {"Hue vs Sat Out 1", 0}, {"Hue vs Sat In 2", 0.5},
                                {"Hue vs Sat Out 2", 0}});
    const Rgb c = {0.7f, 0.3f, 0.2f};
    // The luma is taken from the light values and then converted back to video, unlike the hue
    // turn, which is checked against luma of the video values. The two greys differ for a coloured
    // pixel.
    const float grey = lightToVideo(luma3(toLight(c)));
    for (float v : throughColourSteps(*s, c, kNoDetail)) EXPECT_NEAR(v, grey, 1e-6);
}

TEST(StageA, WheelInputBeyondTheTableUsesTheFormula) {
    const auto s = settingsFor({{"Highlights Wheel Level", 0.4}, {"Shadows Wheel Level", 0.1}});
    ASSERT_EQ(s->wheels.wheels, 1);
    const Rgb out = throughColourSteps(*s, {2.5f, -0.75f, 0.5f}, kNoDetail);
    // Red and green lie outside the table and must equal the formula exactly. Blue, at 0.5, is
    // read from the table, so it only has to come close.
    EXPECT_EQ(out[0], wheelSlow(s->wheels.lift[0], s->wheels.gammaPow[0], s->wheels.gainW[0], 2.5f));
    EXPECT_EQ(out[1], wheelSlow(s->wheels.lift[1], s->wheels.gammaPow[1], s->wheels.gainW[1], -0.75f));
    EXPECT_NEAR(out[2], wheelSlow(s->wheels.lift[2], s->wheels.gammaPow[2], s->wheels.gainW[2], 0.5f), 1e-5);
}

TEST(Key, WrappingHueRangeAndGreyPixels) {
    auto s = settingsFor({});
    // The key fields are set by hand, with only the hue range switched on, so that the result
    // depends on hue alone.
    s->key.keyAll = 0;
    s->key.keyOn = {1, 0, 0};
    // A low end above the high end means that the range runs through 0: from 0.9 up to 1 and on
    // from 0 to 0.1.
    s->key.keyLo[0] = 0.9f;
    s->key.keyHi[0] = 0.1f;
    s->key.keyLs[0] = s->key.keyHs[0] = 0.1f;
    EXPECT_EQ(keyOf(s->key, ofHue(0.95f)), 1);
    EXPECT_EQ(keyOf(s->key, ofHue(0.05f)), 1);
    EXPECT_EQ(keyOf(s->key, ofHue(0.5f)), 0);
    EXPECT_GT(keyOf(s->key, ofHue(0.14f)), 0);  // inside the softness above the range
    EXPECT_LT(keyOf(s->key, ofHue(0.14f)), 1);

    // A grey pixel has no hue: excluded by a partial range whatever the other ranges say.
    s->key.keyLo[0] = 0.2f;
    s->key.keyHi[0] = 0.4f;
    s->key.keyOn = {1, 1, 1};
    s->key.keyLo[1] = s->key.keyLo[2] = 0;
    s->key.keyHi[1] = s->key.keyHi[2] = 1;
    const Rgb grey = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(keyOf(s->key, grey), 0);
    // Inversion comes after the exclusion, so the excluded grey turns into a full weight rather
    // than staying at 0.
    s->key.invert = 1;
    EXPECT_EQ(keyOf(s->key, grey), 1);
    s->key.invert = 0;
    s->key.keyLo[0] = 0;
    s->key.keyHi[0] = 1;
    EXPECT_EQ(keyOf(s->key, grey), 1);  // a full range does not exclude it
}

TEST(Key, BoxBlurMatchesAPlainClampedBoxAppliedTwice) {
    const int width = 150, height = 23;  // three vertical strips, the last narrower
    std::vector<float> values(width * height);
    for (int i = 0; i < width * height; ++i) values[i] = static_cast<float>((i * 7919) % 101) / 100.0f;
    std::vector<float> expected = values;
    const int R = 4;
    // Sums the whole window afresh for each pixel in double precision. It shares no running sum
    // with the blur under test, which is why the comparison needs a tolerance.
    const auto box = [&](std::vector<float>& v) {
        std::vector<float> across(v.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                for (int k = -R; k <= R; ++k) sum += v[y * width + std::clamp(x + k, 0, width - 1)];
                across[y * width + x] = static_cast<float>(sum / (2 * R + 1));
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                for (int k = -R; k <= R; ++k) sum += across[std::clamp(y + k, 0, height - 1) * width + x];
                v[y * width + x] = static_cast<float>(sum / (2 * R + 1));
            }
    };
    box(expected);
    box(expected);
    boxBlur(MaskBuffer{values.data(), width, height}, R);
    for (int i = 0; i < width * height; ++i) ASSERT_NEAR(values[i], expected[i], 1e-5) << i;

    std::vector<float> single = {0.25f, 0.75f};  // one pixel wide: each row keeps its own value across
    // The window of 11 reads the same pixel 11 times: 2.75 / 11 is exactly 0.25, so equality can
    // be asked for.
    boxBlur(MaskBuffer{single.data(), 1, 1}, 5);
    EXPECT_EQ(single[0], 0.25f);
    // Radius 0 makes the window a single pixel, so the blur must hand the values back unchanged.
    boxBlur(MaskBuffer{single.data(), 1, 2}, 0);
    EXPECT_EQ(single[1], 0.75f);
}

namespace {

// The box as the card computes it too: a running sum in single precision, each output the sum divided by
// the box width (not multiplied by its reciprocal, which rounds differently).
void runningBox(std::vector<float>& v, int width, int height, int R) {
    const float count = static_cast<float>(2 * R + 1);
    // The result goes to a second buffer because the window still needs the old value of pixel x -
    // R after that pixel's output has been stored.
    std::vector<float> across(v.size());
    for (int y = 0; y < height; ++y) {
        const auto at = [&](int x) { return v[y * width + std::clamp(x, 0, width - 1)]; };
        float sum = 0;
        for (int k = -R; k <= R; ++k) sum += at(k);
        for (int x = 0; x < width; ++x) {
            across[y * width + x] = sum / count;
            // Slides the window by one, with the edge pixel repeated. For the row 1, 2, 4 and R =
            // 1 the sums are 1+1+2 = 4, then 4+4-1 = 7, then 7+4-1 = 10. Adding before subtracting
            // is part of the reference: the other order can round differently and break the bit
            // comparisons.
            sum = sum + at(x + R + 1) - at(x - R);
        }
    }
    for (int x = 0; x < width; ++x) {
        const auto at = [&](int y) { return across[std::clamp(y, 0, height - 1) * width + x]; };
        float sum = 0;
        for (int k = -R; k <= R; ++k) sum += at(k);
        for (int y = 0; y < height; ++y) {
            v[y * width + x] = sum / count;
            sum = sum + at(y + R + 1) - at(y - R);
        }
    }
}

}  // namespace

TEST(Key, BoxBlurDividesItsRunningSumsBitForBit) {
    const int width = 70, height = 9;
    std::vector<float> values(width * height);
    // Dividing by 991 gives mostly fractions that a float cannot hold exactly, so the running sums
    // round and a different order of operations can show in the bits. The values reach slightly
    // above 1, up to 996/991.
    for (int i = 0; i < width * height; ++i) values[i] = static_cast<float>((i * 7919) % 997) / 991.0f;
    for (int R : {1, 3}) {
        std::vector<float> expected = values;
        // One call of boxBlur is two applications of the box, hence the reference runs twice for
        // each radius.
        runningBox(expected, width, height, R);
        runningBox(expected, width, height, R);
        std::vector<float> blurred = values;
        boxBlur(MaskBuffer{blurred.data(), width, height}, R);
        EXPECT_EQ(std::memcmp(blurred.data(), expected.data(), blurred.size() * sizeof(float)), 0) << R;
    }
}

TEST(Key, BoxBlurKeepsItsBitsAtEveryFrameShape) {
    // Rows go through the blur sixteen at a time, down in bands of 64 with the rows across in a ring, and columns
    // down in strips of 256: frames that end inside a group, a band or a strip, a single row or column, a radius
    // wider than the frame, and frames of several bands whose ring wraps inside a group of rows.
    const struct {
        int width, height, R;
    } cases[] = {{1, 1, 5}, {1, 37, 2}, {41, 1, 3}, {300, 17, 1}, {263, 33, 6}, {19, 21, 40},
                 {300, 200, 1}, {37, 257, 9}, {23, 190, 70}, {5, 129, 64}};
    for (const auto& [width, height, R] : cases) {
        std::vector<float> values(width * height);
        // The product stays within int for these sizes: the largest frame, 300 x 200, ends at
        // 59999 * 7919 = 475132081. A much larger case would need a wider type.
        for (int i = 0; i < width * height; ++i) values[i] = static_cast<float>((i * 7919) % 997) / 991.0f;
        std::vector<float> expected = values;
        runningBox(expected, width, height, R);
        runningBox(expected, width, height, R);
        boxBlur(MaskBuffer{values.data(), width, height}, R);
        EXPECT_EQ(std::memcmp(values.data(), expected.data(), values.size() * sizeof(float)), 0)
            << width << "x" << height << " R " << R;
    }
}

TEST(Key, TheRefinementGoingDownTheFrameLeavesRefineMasksBitsRowByRow) {
    auto s = settingsFor({{"Key Denoise", 100}, {"Key Blur", 7}});
    const MaskRefinement refinement = maskRefinement(s->key);
    const int width = 45, height = 301;
    std::vector<float> raw(width * height);
    for (int i = 0; i < width * height; ++i) raw[i] = static_cast<float>((i * 7919) % 997) / 991.0f;
    std::vector<float> expected = raw;
    refineMask(refinement, MaskBuffer{expected.data(), width, height});
    // The steps hand over single rows, small groups, whole bands and more than a band at once;
    // with 301 rows, steps of 5, 64 and 200 end on a shorter last group.
    for (int step : {1, 5, 64, 200}) {
        // The raw weights are never negative, so a refiner that read a row too early would mix in
        // -1 and miss the expected bits.
        std::vector<float> values(raw.size(), -1.0f);  // rows not yet handed over hold no weight
        MaskRefiner refiner(refinement, MaskBuffer{values.data(), width, height});
        for (int ready = 0; ready < height;) {
            const int next = std::min(height, ready + step);
            std::copy(raw.begin() + ready * width, raw.begin() + next * width, values.begin() + ready * width);
            ready = next;
            const int refined = refiner.advance(ready);
            // The refiner may hold back at most lag() rows while more are to come, and must finish
            // all of them once the last row is in.
            ASSERT_GE(refined, ready == height ? height : ready - refiner.lag()) << "step " << step;
            // Compares from the top each time, so rows already reported as finished are also
            // checked for later changes.
            ASSERT_EQ(std::memcmp(values.data(), expected.data(), refined * width * sizeof(float)), 0)
                << "step " << step << ", rows above " << refined;
        }
    }
}

TEST(Key, DenoiseBlursThenRestoresTheEdgeThenKeyBlurSoftens) {
    // Key Denoise 100: three radius-1 blurs (100 / 40 truncated, plus 1), the edge step between 0.3 and 0.7,
    // then the Key Blur radius.
    auto s = settingsFor({{"Key Denoise", 100}, {"Key Blur", 2}});
    ASSERT_EQ(s->key.keyDenoisePasses, 3);
    ASSERT_EQ(s->key.keyBlurRadius, 2);
    const int width = 40, height = 12;
    std::vector<float> values(width * height);
    // The left half is a solid key at 0.9. The right half is noise from 0 to 0.2, all of it below
    // the 0.3 where the edge step begins.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) values[y * width + x] = x < 20 ? 0.9f : ((x * 13 + y * 7) % 5) * 0.05f;
    std::vector<float> expected = values;
    // Three blurs of two box applications each make six.
    for (int application = 0; application < 6; ++application) runningBox(expected, width, height, 1);
    // The divisor is written as a difference because 0.7f - 0.3f is not the same float as 0.4f,
    // and the bits are compared. A weight of 0.9 maps to 1.5, past the top of the step.
    for (float& m : expected) m = smooth01((m - 0.3f) / (0.7f - 0.3f));
    runningBox(expected, width, height, 2);
    runningBox(expected, width, height, 2);
    refineMask(maskRefinement(s->key), MaskBuffer{values.data(), width, height});
    EXPECT_EQ(std::memcmp(values.data(), expected.data(), values.size() * sizeof(float)), 0);
    // Six applications of radius 1 and two of radius 2 carry a value at most 10 columns. Columns 2
    // and 37 are 18 columns from the nearest pixel of the other half, so the edge cannot reach
    // them.
    EXPECT_GT(values[5 * width + 2], 0.99f);   // the keyed side stays full
    EXPECT_LT(values[5 * width + 37], 0.01f);  // weak noise goes to 0
}

TEST(StageB, MaskViews) {
    auto s = settingsFor({{"HSL Saturation", 150}, {"Key Show Mask", 1}, {"Vignette Amount", -3}});
    // The vignette has to be at work, or its absence from the mask views below would prove
    // nothing.
    ASSERT_EQ(s->hsl.hsl, 1);
    ASSERT_EQ(s->vignette.vignette, 1);
    const Rgb c = {0.6f, 0.3f, 0.2f};
    s->key.maskMode = 2;  // White/Black, and no vignette even far outside the outline
    EXPECT_EQ(throughFinishSteps(*s, c, 0.25f, 5.0f, kNoDetail), (Rgb{0.25f, 0.25f, 0.25f}));
    s->key.maskMode = 1;  // Color/Black
    EXPECT_EQ(throughFinishSteps(*s, c, 0, 5.0f, kNoDetail), (Rgb{0, 0, 0}));
    s->key.maskMode = 0;  // Color/Gray: where the key is 0, the pixel's own video grey
    for (float v : throughFinishSteps(*s, c, 0, 5.0f, kNoDetail)) EXPECT_FLOAT_EQ(v, luma3(c));
}

TEST(StageB, HslContrastLeavesBlack) {
    const auto s = settingsFor({{"HSL Contrast", 50}, {"Key Show Mask", 0}, {"Key H Low", 0}, {"Key H High", 1},
                                {"Key S Low", 0}, {"Key S High", 1}, {"Key L Low", 0}, {"Key L High", 1}});
    ASSERT_EQ(s->hsl.hsl, 1);
    // Full ranges on all three key components make the key cover everything.
    ASSERT_EQ(s->key.keyAll, 1);
    EXPECT_EQ(throughFinishSteps(*s, {0, 0, 0}, 1, 0, kNoDetail), (Rgb{0, 0, 0}));
    // A dark grey must move, which shows that the contrast is active and that black stays by its
    // own rule.
    EXPECT_NE(throughFinishSteps(*s, {0.3f, 0.3f, 0.3f}, 1, 0, kNoDetail), (Rgb{0.3f, 0.3f, 0.3f}));
}

TEST(StageB, VignetteAtTheCentreAndAFarCorner) {
    const int width = 160, height = 90;
    const auto s = settingsFor({{"Vignette Amount", -5}, {"Vignette Roundness", 40}, {"Vignette Feather", 20}}, width,
                               height);
    ASSERT_EQ(s->vignette.vignette, 1);
    const Rgb c = {0.6f, 0.4f, 0.3f};
    const float centre = vigTau(s->vignette, width / 2.0f, height / 2.0f);
    EXPECT_LT(centre, 0);
    // A distance this far inside the outline must return the pixel exactly, not just closely.
    EXPECT_EQ(throughFinishSteps(*s, c, 1, centre, kNoDetail), c);

    // Far outside: w = 1, the darkening gain and 2.55 times the chroma in light.
    const float corner = vigTau(s->vignette, -width, -height);
    // The sum and product here are the vignette weight before clamping; at 1 or more the full
    // effect applies, so the formula below needs no blend with the source colour.
    EXPECT_GE((corner + s->vignette.vHalf) * s->vignette.vInv, 1);
    const Rgb out = throughFinishSteps(*s, c, 1, corner, kNoDetail);
    // The gain is looked up by the fourth root of the light luma. The chroma is scaled around that
    // luma: a grey has l = Y, and -1.55Y + 2.55Y gives Y back.
    const Rgb l = toLight(c);
    const float Y = luma3(l);
    const float rho = readTable(s->vignette.vigGain.data(), kTableN, std::sqrt(std::sqrt(Y)));
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(out[ch], lightToVideo(std::max(0.0f, rho * ((1 - 2.55f) * Y + 2.55f * l[ch]))), 1e-6) << ch;
    EXPECT_LT(luma3(out), luma3(c));

    // A channel pushed below 0 by the chroma gain leaves as black.
    const Rgb saturated = throughFinishSteps(*s, {0.9f, 0.1f, 0.05f}, 1, corner, kNoDetail);
    EXPECT_EQ(saturated[2], 0);
}

// Within a run, every step passes over all the pixels before the next step: no pixel may see another's values.
TEST(Stages, APixelInARunComesOutAsItDoesAlone) {
    const testgrades::Controls grades[] = {
        testgrades::everySection(),
        {{"Log", 60}, {"Midtones", 40}, {"Vibrance", -60}, {"Creative Saturation", 150}, {"Faded Film", 50},
         {"Highlight Tint Y", 0.4}, {"Tint Balance", 20}, {"Sharpen", -40}},
        {{"Hue vs Hue Points", 2}, {"Hue vs Hue Out 1", 0.7}, {"Hue vs Luma Points", 2}, {"Hue vs Luma Out 2", 0.3},
         {"Sat vs Sat Points", 2}, {"Sat vs Sat Out 1", 0.3}, {"Luma vs Sat Points", 2}, {"Luma vs Sat Out 2", 0.8},
         {"Shadows Wheel Level", -0.4}, {"Key S Low", 0.2}, {"Key S High", 0.6}, {"Key S Low Soft", 0.1},
         {"Key Show Mask", 1}, {"Key Mask Mode", 1}},
        {{"Exposure", -1}, {"Blacks", 40}, {"HSL Three Wheels", 1}, {"HSL Shadows Wheel Level", 0.3},
         {"HSL Sharpen", 50}, {"HSL Saturation", 60}, {"Key L Low", 0.3}, {"Key L High", 0.6},
         {"Key L High Soft", 0.2}, {"Key Invert", 1}, {"Vignette Amount", 2}, {"Vignette Roundness", -50}},
    };
    // Greys, saturated hues, values outside 0..1 and NaN, with a detail and a vignette distance each.
    constexpr int count = kPixelRun;
    Rgb colours[count], details[count];
    float weights[count], distances[count];
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / count;
        // Every fourth pixel is a grey; among the others, those at multiples of 3 get a floor of
        // -0.2 and so a negative channel. Neighbours differ strongly, so a value leaking from one
        // pixel to the next would show.
        colours[i] = i % 4 == 0 ? Rgb{t, t, t} : ofHue(t, 0.2f + t, i % 3 == 0 ? -0.2f : 0.05f);
        details[i] = {0.1f * (t - 0.5f), -0.05f * t, 0.02f};
        weights[i] = t;
        distances[i] = 40 * t - 20;
    }
    // These two indices need a run of at least 12 pixels.
    colours[7] = {kNaN, 0.5f, 0.5f};
    colours[11] = {1.6f, 1.2f, 2.4f};

    for (const auto& grade : grades) {
        const auto s = settingsFor(grade);
        Rgb a[count];
        // The run works in place, so it gets a copy; the untouched colours are needed again for
        // the pixels taken alone.
        std::copy(colours, colours + count, a);
        throughColourSteps(*s, a, details, count);
        Rgb b[count];
        std::copy(a, a + count, b);
        throughFinishSteps(*s, b, weights, distances, details, count);
        for (int i = 0; i < count; ++i) {
            const Rgb alone = throughColourSteps(*s, colours[i], details[i]);
            EXPECT_TRUE(sameBits(a[i], alone)) << "stage A, pixel " << i;
            // The lone pixel continues from its own colour result, so this compares both stages
            // end to end. Bits are compared because the NaN pixel would fail an ordinary equality.
            EXPECT_TRUE(sameBits(b[i], throughFinishSteps(*s, alone, weights[i], distances[i], details[i]))) << "stage B, pixel " << i;
        }
    }
}
