// The frame road around a renderer: the settings and path it hands over, what it logs, what it returns, and
// the CPU renderer on it.
#include "host/Frame.h"
#include "tests/processor/Grades.h"
#include "tests/processor/ScalarReference.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

using namespace tolvar;
using testreference::pictureFrame;
using testreference::TestFrame;

namespace {

// Draws nothing: it notes what the road passes in and hands back a preset answer. A test can then
// check the road's own decisions and force a failure, without a real renderer taking part.
struct RecordingRenderer final : FrameRenderer {
    // This name comes back as the second word of each log line matched below.
    const char* logSource() const override { return "card"; }
    FrameStatus render(const PreparedSettings& prepared, const FramePlan& plan, const FrameRequest& request,
                       FrameCompanion&) override {
        ++calls;
        seenPath = plan.path;
        seenCurves = prepared.settings().rgbCurves.rgbCurves != 0;
        // Only the address is kept, enough to show that the input arrives without being copied
        // first.
        seenInput = request.input.data;
        return answer;
    }
    FrameStatus answer = FrameStatus::Rendered;
    int calls = 0;
    // Starts at a path the first test does not expect, so a renderer that was never called cannot
    // pass the check.
    RenderPath seenPath = RenderPath::Copy;
    bool seenCurves = false;
    const void* seenInput = nullptr;
};

}  // namespace

TEST(FrameRoad, HandsTheChosenPathToTheRendererAndLogsTheFrameUnderItsName) {
    // The process and the home belong to this test alone, so the line counts further down cover
    // just its two frames.
    testsupport::inFreshProcess([] {
        testsupport::TempHome home;
        testsupport::writeText(home.cache() / "count-renders", "");
        // Four pixels of 4 bytes make the 16-byte rows given below, and two rows make 32 bytes.
        std::vector<uint8_t> in(4 * 4 * 2, 7), out(in.size());
        FrameRequest request;
        request.time = 12;
        request.geometry.layerWidth = 4;
        request.geometry.layerHeight = 2;
        request.input = {in.data(), 16, 4, 2};
        request.output = {out.data(), 16, 4, 2};
        // The middle point lifts 0.4 to 0.6, off the diagonal. With the other controls at their
        // defaults, the frame needs nothing but the curves.
        const ControlValues curves = testgrades::valuesFor({{"Master Points", 3}, {"Master In 2", 0.4}, {"Master Out 2", 0.6}});

        RecordingRenderer renderer;
        const FrameOutcome outcome = renderFrameOnRoad(request, curves, renderer);
        EXPECT_EQ(outcome.status, FrameStatus::Rendered);
        EXPECT_EQ(outcome.path, RenderPath::CurvesOnly);
        EXPECT_EQ(renderer.calls, 1);
        EXPECT_EQ(renderer.seenPath, RenderPath::CurvesOnly);
        EXPECT_TRUE(renderer.seenCurves);
        EXPECT_EQ(renderer.seenInput, in.data());
        // The pattern must match the whole file, so this also proves that one frame writes one
        // line. The 12 is request.time; the leading number is left open.
        EXPECT_TRUE(std::regex_match(testsupport::readText(home.cache() / "renders.txt"),
                                     std::regex("[0-9]+ card 12 0\n")));
        EXPECT_TRUE(std::regex_match(testsupport::readText(home.cache() / "render-paths.txt"),
                                     std::regex("[0-9]+ card 12 curves only\n")));

        // A frame the renderer abandons is logged as rendered, but no path is reported for it.
        renderer.answer = FrameStatus::OutOfMemory;
        // The renderer's failure comes back to the caller unchanged, and the log grows from one
        // line to two.
        EXPECT_EQ(renderFrameOnRoad(request, defaultControlValues(), renderer).status, FrameStatus::OutOfMemory);
        EXPECT_EQ(testsupport::lineCount(home.cache() / "renders.txt"), 2);
        EXPECT_EQ(testsupport::lineCount(home.cache() / "render-paths.txt"), 1);
    });
}

TEST(FrameRoad, TheCpuRendererRendersAGradeAsTheProcessorDoes) {
    // Every section at work, so the whole pipeline runs: key refinement, sharpening and the colour cache.
    const ControlValues grade = testgrades::valuesFor(testgrades::everySection());
    for (PixelLayout layout : {PixelLayout::Argb8, PixelLayout::Bgra8, PixelLayout::Bgra32f}) {
        // Both results get a buffer of their own, so neither run can see or overwrite the other's
        // pixels.
        TestFrame in = pictureFrame(layout, 37, 9), onRoad(layout, 37, 9), alone(layout, 37, 9);
        FrameRequest request;
        request.layout = layout;
        request.geometry.layerWidth = 37;
        request.geometry.layerHeight = 9;
        request.input = in.buffer();

        request.output = alone.buffer();
        // The direct call gives the reference. If it fails there is nothing to compare with, so
        // the test stops here.
        ASSERT_EQ(renderFrame(request, grade).status, FrameStatus::Rendered);
        request.output = onRoad.buffer();
        CpuFrameRenderer renderer;
        const FrameOutcome outcome = renderFrameOnRoad(request, grade, renderer);
        EXPECT_EQ(outcome.status, FrameStatus::Rendered);
        EXPECT_EQ(outcome.path, RenderPath::FullPipeline);
        // Bytes are compared without a tolerance, for the float layout too, so both routes must do
        // the same arithmetic.
        EXPECT_EQ(onRoad.bytes, alone.bytes) << "layout " << static_cast<int>(layout);
        // Without this, two plain copies of the input would pass as equal.
        EXPECT_NE(onRoad.bytes, in.bytes) << "layout " << static_cast<int>(layout);
    }
}
