/*
 * Renders small test pictures through the frame driver and compares the result with a second way
 * of getting the same pixels: the stages run one by one, the curve tables, a single thread, or a
 * run without the colour cache. A grade is a list of control names and values; settingsFor turns
 * it into settings, planFrame chooses a plan from them and runPlan executes it on two buffers.
 * renderFrame is the entry that takes a whole request with the control values instead.
 */
#include "processor/ColourCache.h"
#include "processor/FrameDriver.h"
#include "tests/processor/PixelSteps.h"
#include "tests/processor/Grades.h"
#include "tests/processor/ScalarReference.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace tolvar;
using namespace tolvar::test;
using testgrades::settingsFor;
using testgrades::valuesFor;
using testreference::pictureFrame;
using testreference::renderedByTheStages;
using testreference::TestFrame;

namespace {

// Takes the renderFrame route and returns the output bytes. The path is checked too, so that two
// equal results cannot come from a frame that was merely copied. The checks are EXPECT because
// gtest's ASSERT macros return without a value and so cannot be used in a function that returns
// one.
std::vector<std::byte> render(PixelLayout layout, const testgrades::Controls& grade, int width, int height) {
    TestFrame in = pictureFrame(layout, width, height);
    TestFrame out(layout, width, height);
    FrameRequest request;
    request.layout = layout;
    request.geometry.layerWidth = width;
    request.geometry.layerHeight = height;
    request.input = in.buffer();
    request.output = out.buffer();
    const FrameOutcome outcome = renderFrame(request, valuesFor(grade));
    EXPECT_EQ(outcome.status, FrameStatus::Rendered);
    EXPECT_EQ(outcome.path, RenderPath::FullPipeline);
    return out.bytes;
}

}  // namespace

TEST(FrameDriver, FullPipelineIsTheStagesPixelByPixel) {
    const testgrades::Controls withoutMaskPass = {
        {"Sharpen", 60},         {"Exposure", 0.4},     {"Key H Low", 0.9},          {"Key H High", 0.2},
        {"Key H Low Soft", 0.1}, {"Key S On", 0},       {"Key L On", 0},             {"HSL Contrast", 30},
        {"Vignette Amount", -3}, {"Vignette Feather", 30}};
    // The base grade needs no mask pass; adding Key Denoise and Key Blur makes the plan ask for
    // one. Both variants run in each layout, and the plan is checked below to confirm which
    // variant is being tested.
    for (bool refined : {false, true})
        for (PixelLayout layout : {PixelLayout::Argb8, PixelLayout::Bgra8, PixelLayout::Bgra32f}) {
            testgrades::Controls grade = withoutMaskPass;
            if (refined) grade.insert(grade.end(), {{"Key Denoise", 60}, {"Key Blur", 2}});
            // More than one run across, several bands of rows down; a refined key goes down in steps of 256 rows
            // with its colours in a ring, so that frame is taller than two steps.
            const int width = kPixelRun + 9, height = refined ? 600 : 75;
            const auto s = settingsFor(grade, width, height);
            // Without sharpening, vignette and HSL all switched on, the comparison could pass
            // while leaving those stages out.
            ASSERT_TRUE(s->sharpen.detail && s->vignette.vignette && s->hsl.hsl);
            ASSERT_EQ(planFrame(*s, true).maskPass, refined);
            const TestFrame in = pictureFrame(layout, width, height);
            TestFrame out(layout, width, height);
            // The driver gets its own copy of the picture, so the reference is computed from
            // pixels that the run cannot have changed.
            TestFrame input = in;
            ASSERT_EQ(runPlan(fullPipeline(*s), layout, input.buffer(), out.buffer()), FrameStatus::Rendered);
            const std::vector<std::byte> expected = renderedByTheStages(*s, in);
            bool same = true;
            for (int y = 0; y < height; ++y) {
                const std::byte* got = out.bytes.data() + y * out.rowBytes;
                // Each picture is stepped by its own row size, and only width times the pixel size
                // is compared, so bytes beyond the last pixel of a row play no part.
                const std::byte* want = expected.data() + y * in.rowBytes;
                if (layout != PixelLayout::Bgra32f) {
                    same = same && std::memcmp(got, want, width * bytesPerPixel(layout)) == 0;
                    continue;
                }
                // The HSL contrast raises to a power on the vector unit: float values within its tolerance.
                for (int k = 0; k < 4 * width; ++k) {
                    float g, w;
                    std::memcpy(&g, got + 4 * k, 4);
                    std::memcpy(&w, want + 4 * k, 4);
                    // The relative part governs ordinary values and the absolute part those near
                    // zero: for a wanted 0.5 the difference may be 5e-6 + 1e-6 = 6e-6, for a
                    // wanted 0 only 1e-6. A NaN on either side fails the comparison.
                    same = same && std::fabs(g - w) <= 1e-5f * std::fabs(w) + 1e-6f;
                }
            }
            EXPECT_TRUE(same) << "mask pass " << refined << ", layout " << static_cast<int>(layout);
        }
}

TEST(FrameDriver, OneThreadAndManyThreadsGiveTheSameBytes) {
    for (PixelLayout layout : {PixelLayout::Argb8, PixelLayout::Bgra32f}) {
        const auto parallel = render(layout, testgrades::everySection(), 150, 70);
        std::vector<std::byte> serial;
        {
            // The limit holds only while this object lives, so the inner block confines it to the
            // serial render and later tests get their threads back.
            tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
            serial = render(layout, testgrades::everySection(), 150, 70);
        }
        EXPECT_TRUE(parallel == serial) << static_cast<int>(layout);
    }
}

TEST(FrameDriver, ChoosesThePathFromTheSettings) {
    EXPECT_EQ(pathOf(*settingsFor({}), true), RenderPath::Copy);
    // Moving the middle master point off the diagonal, from 0.5 to 0.6, needs nothing but the
    // curve tables, whereas Midtones needs the full pipeline. With false as the second argument
    // even that grade ends as a copy.
    EXPECT_EQ(pathOf(*settingsFor({{"Master Points", 3}, {"Master In 2", 0.5}, {"Master Out 2", 0.6}}), true),
              RenderPath::CurvesOnly);
    EXPECT_EQ(pathOf(*settingsFor({{"Midtones", 20}}), true), RenderPath::FullPipeline);
    EXPECT_EQ(pathOf(*settingsFor({{"Midtones", 20}}), false), RenderPath::Copy);
}

TEST(FrameDriver, CurvesOnlyIsTheEightBitTableLookup) {
    // Red gets a curve of its own on top of the master curve, so confusing red's place with that
    // of another channel can show up in the comparison.
    const auto settings = settingsFor({{"Red Points", 3}, {"Red In 2", 0.4}, {"Red Out 2", 0.7}, {"Master Points", 2},
                                       {"Master Out 1", 0.1}});
    const int width = 16 * 3 + 5, height = 8;  // whole vectors of pixels and a few over
    for (PixelLayout layout : {PixelLayout::Argb8, PixelLayout::Bgra8, PixelLayout::Rgba8}) {
        TestFrame in = pictureFrame(layout, width, height);
        TestFrame out(layout, width, height);
        ASSERT_EQ(runPlan(planFrame(*settings, true), layout, in.buffer(), out.buffer()), FrameStatus::Rendered);
        const ChannelOrder order = channelOrderOf(layout);
        // Maps channel 0, 1, 2 (red, green, blue) to its byte within the pixel. The curve tables
        // are indexed by channel and the pixels by place, so the same loop serves all three
        // layouts.
        const int places[3] = {order.red, order.green, order.blue};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(in.bytes.data() + y * in.rowBytes + 4 * x);
                const auto* q = reinterpret_cast<const uint8_t*>(out.bytes.data() + y * out.rowBytes + 4 * x);
                ASSERT_EQ(q[order.alpha], p[order.alpha]) << static_cast<int>(layout);
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(q[places[ch]], settings->rgbCurves.curveTable8[ch][p[places[ch]]])
                        << static_cast<int>(layout) << " at " << x << ", " << y;
            }
    }
}

TEST(FrameDriver, AFrameWhoseBuffersCannotBeAllocatedIsAbandoned) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on allocations this large instead of failing them";
#else
    // The frame claims far more pixels than any machine holds; the driver must give up before touching them.
    std::vector<std::byte> in(64), out(64, std::byte{0x5A});
    // A row takes 2^30 * 16 = 2^34 bytes and the whole frame 2^64, one more than a 64-bit size can
    // express. The cast below comes before the multiplication because the product does not fit an
    // int.
    const int huge = 1 << 30;
    FrameRequest request;
    request.layout = PixelLayout::Bgra32f;
    request.input = {in.data(), static_cast<ptrdiff_t>(huge) * 16, huge, huge};
    request.output = {out.data(), static_cast<ptrdiff_t>(huge) * 16, huge, huge};
    const FrameOutcome outcome = renderFrame(request, valuesFor(testgrades::everySection()));
    EXPECT_EQ(outcome.status, FrameStatus::OutOfMemory);
    // The real output holds just four float pixels, filled with a pattern beforehand; finding it
    // unchanged shows that the abandoned frame wrote nothing there.
    EXPECT_EQ(out, std::vector<std::byte>(64, std::byte{0x5A}));
#endif
}

// 8-bit frames whose colours the cache serves, up to the vignette or through the whole frame, against the same
// frames rendered without it. The second frame is the first turned half round, so that each colour kept comes
// back at another place, where the vignette weighs it differently.
TEST(FrameDriver, TheColourCacheGivesTheBytesOfRenderingEveryPixel) {
    const testgrades::Controls typical = {{"Exposure", 0.3}, {"Contrast", 20}, {"Temperature", 10},
                                          {"Master Points", 3}, {"Master In 2", 0.5}, {"Master Out 2", 0.6},
                                          {"Midtones Wheel X", 0.1}};
    const testgrades::Controls key = {{"Key H Low", 0.9}, {"Key H High", 0.2}, {"Key H Low Soft", 0.1},
                                      {"Key S On", 0}, {"Key L On", 0}, {"HSL Contrast", 30}};
    // Takes the base grade by value and appends to that copy, so typical and key stay as they are
    // for the other cases.
    const auto with = [](testgrades::Controls grade, const testgrades::Controls& more) {
        grade.insert(grade.end(), more.begin(), more.end());
        return grade;
    };
    const testgrades::Controls darkening = {{"Vignette Amount", -3}, {"Vignette Feather", 30}};
    const std::pair<const char*, testgrades::Controls> grades[] = {
        {"typical", typical},
        {"typical with a vignette", with(typical, darkening)},
        {"brightening vignette, round", {{"Vignette Amount", 2}, {"Vignette Roundness", 60}, {"Exposure", -0.2}}},
        {"key and vignette", with(key, darkening)},
        {"mask view over a vignette", with(with(key, darkening), {{"Key Show Mask", 1}})},
    };
    // Two full runs and five pixels over, so the cached route also meets a run that is not full.
    const int width = 2 * kPixelRun + 5, height = 37;
    for (const auto& [why, grade] : grades)
        for (PixelLayout layout : {PixelLayout::Argb8, PixelLayout::Rgba8}) {
            const auto s = settingsFor(grade, width, height);
            const FramePlan plan = planFrame(*s, true);
            ASSERT_EQ(plan.path, RenderPath::FullPipeline) << why;
            const TestFrame first = pictureFrame(layout, width, height);
            TestFrame turned = first;
            // Pixel (x, y) comes from (width - 1 - x, height - 1 - y): the top left pixel is the
            // former bottom right one. Copying four bytes at a time fits because both layouts here
            // are 8-bit.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    std::memcpy(turned.bytes.data() + y * turned.rowBytes + 4 * x,
                                first.bytes.data() + (height - 1 - y) * first.rowBytes + 4 * (width - 1 - x), 4);
            // Outlives both frames, so the second can be served colours kept during the first.
            // Each grade and layout starts with a new cache, because entries are looked up by
            // colour alone and a result holds only for the plan that produced it.
            ColourCache cache;
            for (int frame = 0; frame < 2; ++frame) {
                TestFrame input = frame == 0 ? first : turned, cached(layout, width, height), plain(layout, width, height);
                // The same plan and input run twice, with and without the cache argument, so the
                // cache is the only difference between the two outputs.
                ASSERT_EQ(runPlan(plan, layout, input.buffer(), cached.buffer(), &cache), FrameStatus::Rendered);
                ASSERT_EQ(runPlan(plan, layout, input.buffer(), plain.buffer()), FrameStatus::Rendered);
                EXPECT_TRUE(cached.bytes == plain.bytes) << why << ", layout " << static_cast<int>(layout)
                                                         << (frame == 0 ? ", first frame" : ", turned frame");
            }
        }
}
