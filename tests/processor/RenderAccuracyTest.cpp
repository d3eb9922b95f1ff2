// The renderer's paths (settings kept between frames, the 8-bit colour cache, runs of pixels) against the
// plain pixel-by-pixel reference: 8-bit within one code and the same on at least 99.9% of samples, float within
// 1e-5 relative or 1e-6 absolute.
#include "lut/LutCache.h"
#include "processor/FrameDriver.h"
#include "tests/lut/LutFiles.h"
#include "tests/processor/Grades.h"
#include "tests/processor/ScalarReference.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tolvar;
using testgrades::Controls;
using testreference::pictureFrame;
using testreference::renderedByTheStages;
using testreference::TestFrame;

namespace {

// A size-3 cube that bends every channel, and the same behind a shaper.
std::string bendingCube(double gamma) {
    std::string text = "LUT_3D_SIZE 3\n";
    // Red runs fastest, giving 27 rows. With gamma 0.7 the middle red point is 0.5^0.7, about
    // 0.616, the middle blue is 0.5^(1/0.7), about 0.371, and green runs 0.1, 0.5, 0.9. The
    // channels bend differently, so mixing them up changes the picture.
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 3; ++g)
            for (int r = 0; r < 3; ++r)
                text += std::to_string(std::pow(r / 2.0, gamma)) + " " + std::to_string(0.1 + 0.8 * g / 2.0) + " " +
                        std::to_string(std::pow(b / 2.0, 1 / gamma)) + "\n";
    return text;
}

// Renders through the public entry point, with the layer the same size as the frame. The input is
// copied, so one picture can serve several renders and the reference. A failed status is reported
// but `out` is still returned.
TestFrame rendered(PixelLayout layout, const Controls& grade, const TestFrame& in) {
    TestFrame input = in, out(layout, in.width, in.height);
    FrameRequest request;
    request.layout = layout;
    request.geometry.layerWidth = in.width;
    request.geometry.layerHeight = in.height;
    request.input = input.buffer();
    request.output = out.buffer();
    EXPECT_EQ(renderFrame(request, testgrades::valuesFor(grade)).status, FrameStatus::Rendered);
    return out;
}

// Whether the processed area of `got` holds to `expected` (rows as the test frames lay them out).
::testing::AssertionResult holdsTo(const TestFrame& got, const std::vector<std::byte>& expected) {
    const bool isFloat = got.layout == PixelLayout::Bgra32f;
    size_t samples = 0, differing = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            for (int k = 0; k < 4; ++k, ++samples) {
                // One offset serves both buffers, so `expected` must have the same row stride as
                // `got`. Only pixels inside the width are visited.
                const size_t at = static_cast<size_t>(y * got.rowBytes) + static_cast<size_t>(x) * bytesPerPixel(got.layout);
                if (isFloat) {
                    float a, b;
                    std::memcpy(&a, got.bytes.data() + at + 4 * k, 4);
                    std::memcpy(&b, expected.data() + at + 4 * k, 4);
                    // NaN in both places counts as agreement. NaN in only one fails below, because
                    // the tolerance test is written as a negated <=, which a NaN can never
                    // satisfy.
                    if (std::isnan(a) && std::isnan(b)) continue;
                    // The larger of the two limits applies: at 0.5 the relative one allows 5e-6,
                    // while below 0.1 the absolute 1e-6 takes over, so values near zero are not
                    // held to a vanishing tolerance.
                    if (!(std::fabs(a - b) <= std::max(1e-6f, 1e-5f * std::fabs(b))))
                        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") sample " << k << ": " << a
                                                             << " against " << b;
                } else {
                    const int a = static_cast<int>(got.bytes[at + k]), b = static_cast<int>(expected[at + k]);
                    if (std::abs(a - b) > 1)
                        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") byte " << k << ": " << a
                                                             << " against " << b;
                    differing += a != b;
                }
            }
    // The share is taken over the whole frame. 67 x 5 pixels have 1340 samples and may differ in
    // one, while 1 x 1 and 1 x 6 have 4 and 24 and may differ in none. Float frames never raise
    // `differing`, so they pass here.
    if (static_cast<double>(differing) > 0.001 * static_cast<double>(samples))
        return ::testing::AssertionFailure() << differing << " of " << samples << " bytes differ by one code";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(RenderAccuracy, EveryGradeHoldsToThePlainReference) {
    const lutfiles::LutFolder luts("accuracy");
    luts.write(1, bendingCube(0.7));
    // `bendingCube` brings its own LUT_3D_SIZE line, so appending it to the 1D rows makes one file
    // with both parts.
    luts.write(2, "LUT_1D_SIZE 4\n0 0 0\n0.3 0.25 0.2\n0.6 0.55 0.5\n1 1 1\n" + bendingCube(1.3));
    // Shared by the three key grades below, so that they differ only in refinement and in showing
    // the mask.
    const Controls hslKey = {{"Key H Low", 0.9}, {"Key H High", 0.2}, {"Key H Low Soft", 0.1}, {"Key S On", 0},
                             {"Key L On", 0},    {"HSL Saturation", 150}, {"HSL Contrast", 30}};
    // Takes `grade` by value, so the shared lists stay unchanged. Controls are applied in order,
    // so where a name occurs twice the appended value wins, as with LUT numbers set on top of a
    // full grade.
    const auto with = [](Controls grade, const Controls& more) {
        grade.insert(grade.end(), more.begin(), more.end());
        return grade;
    };
    // A mismatch in one of the narrow grades points to its own stage; "typical" and "every
    // section" check that the stages also agree when they run together.
    const std::pair<const char*, Controls> grades[] = {
        {"basic", {{"Exposure", 0.4}, {"Contrast", 25}, {"Highlights", -30}, {"Shadows", 20}, {"Whites", 10},
                   {"Blacks", -5}, {"Temperature", -20}, {"Tint", 15}, {"Basic Saturation", 130}}},
        {"input LUT", {{"Input LUT", 1}}},
        {"log and midtones", {{"Log", 40}, {"Midtones", -30}}},
        {"look", {{"Look", 2}, {"Intensity", 70}}},
        {"faded film", {{"Faded Film", 35}}},
        {"sharpen", {{"Sharpen", 60}}},
        {"soften", {{"Sharpen", -50}}},
        {"vibrance", {{"Vibrance", 60}}},
        {"saturation and tints",
         {{"Creative Saturation", 140}, {"Shadow Tint X", 0.3}, {"Highlight Tint Y", -0.4}, {"Tint Balance", 20}}},
        {"RGB curves", {{"Master Points", 3}, {"Master In 2", 0.4}, {"Master Out 2", 0.6}, {"Red Out 1", 0.1}}},
        {"hue curves",
         {{"Hue vs Sat Points", 2}, {"Hue vs Sat Out 1", 0.7}, {"Hue vs Sat In 2", 0.5}, {"Hue vs Hue Points", 1},
          {"Hue vs Hue Out 1", 0.6}, {"Luma vs Sat Points", 2}, {"Luma vs Sat In 2", 1}, {"Luma vs Sat Out 2", 0.3}}},
        {"wheels", {{"Shadows Wheel X", 0.3}, {"Midtones Wheel Y", -0.2}, {"Highlights Wheel Level", 0.3}}},
        {"HSL key per pixel", hslKey},
        {"HSL key refined", with(hslKey, {{"Key Denoise", 60}, {"Key Blur", 2}})},
        {"mask view", with(hslKey, {{"Key Show Mask", 1}, {"Key Mask Mode", 0}})},
        {"vignette", {{"Vignette Amount", -3}, {"Vignette Feather", 30}}},
        {"typical", {{"Exposure", 0.3}, {"Contrast", 20}, {"Temperature", 10}, {"Look", 1}, {"Intensity", 80},
                     {"Master Points", 3}, {"Master In 2", 0.5}, {"Master Out 2", 0.6}, {"Midtones Wheel X", 0.1}}},
        {"every section", with(testgrades::everySection(), {{"Input LUT", 2}, {"Look", 1}})},
    };
    // The widths 67 and 130 leave 3 and 2 pixels over after groups of four or eight, so the ends
    // of rows are tested too. The one-pixel widths have no full group at all.
    const std::pair<int, int> sizes[] = {{67, 5}, {1, 1}, {1, 6}, {130, 2}};
    for (const auto& [why, grade] : grades)
        for (PixelLayout layout : {PixelLayout::Argb8, PixelLayout::Bgra8, PixelLayout::Rgba8, PixelLayout::Bgra32f})
            for (const auto& [width, height] : sizes) {
                const TestFrame in = pictureFrame(layout, width, height);
                // These settings are built directly from the controls rather than taken from those
                // kept between frames, so stale settings in the renderer show up as a difference
                // from the reference.
                const auto settings = testgrades::settingsFor(grade, width, height);
                const std::vector<std::byte> expected = renderedByTheStages(*settings, in);
                // Twice: the second frame finds its settings kept and, for 8-bit, its colours cached.
                for (int frame = 0; frame < 2; ++frame)
                    EXPECT_TRUE(holdsTo(rendered(layout, grade, in), expected))
                        << why << ", layout " << static_cast<int>(layout) << ", " << width << " x " << height
                        << ", frame " << frame;
            }
}

TEST(RenderAccuracy, TheColourCacheServesOnlyTheSettingsThatFilledIt) {
    const lutfiles::LutFolder luts("colour-cache");
    luts.write(1, bendingCube(0.7));
    // The two grades share the LUT and differ by only 0.05 in exposure, so cached colours can be
    // told apart only by noticing that one control.
    const Controls first = {{"Input LUT", 1}, {"Exposure", 0.3}};
    const Controls second = {{"Input LUT", 1}, {"Exposure", 0.35}};
    const TestFrame in = pictureFrame(PixelLayout::Bgra8, 90, 7);
    // Builds new settings on each call, which matters for the last call: it has to pick up the
    // table from the changed file.
    const auto expectedFor = [&in](const Controls& grade) {
        return renderedByTheStages(*testgrades::settingsFor(grade, in.width, in.height), in);
    };

    const auto firstBytes = expectedFor(first);
    // Exact equality over the whole buffer, stricter than `holdsTo`: a few colours left over from
    // another grade could otherwise hide within the one-code tolerance.
    EXPECT_EQ(rendered(PixelLayout::Bgra8, first, in).bytes, firstBytes);
    const auto secondBytes = expectedFor(second);
    // If both grades gave the same bytes, serving old colours would go unnoticed, so the test
    // stops here.
    ASSERT_NE(secondBytes, firstBytes);
    EXPECT_EQ(rendered(PixelLayout::Bgra8, second, in).bytes, secondBytes) << "after a control changed";
    // Returning to the first grade checks the other direction: colours filled in under the second
    // must not answer for the first.
    EXPECT_EQ(rendered(PixelLayout::Bgra8, first, in).bytes, firstBytes) << "back to the first controls";

    // The same controls over a LUT file changed on disk, once the LUT cache looks at the file again.
    luts.write(1, bendingCube(1.6) + "\n");
    // The wait has to come before the reference is computed as well as before the render, since
    // both need the new table and the LUT cache may hand out the old one until the interval is
    // over.
    std::this_thread::sleep_for(std::chrono::duration<double>(LutCache::kReexamineSeconds + 0.2));
    const auto changedBytes = expectedFor(second);
    ASSERT_NE(changedBytes, secondBytes);
    // The controls are exactly those of the earlier second render and only the table behind them
    // has changed, so control values alone are not enough to decide whether cached colours still
    // hold.
    EXPECT_EQ(rendered(PixelLayout::Bgra8, second, in).bytes, changedBytes) << "after the LUT file changed";
}
