// The frame road around a renderer: the settings and path it hands over, what it logs, what it returns.
#include "host/Frame.h"
#include "tests/processor/Grades.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

using namespace tolvar;

namespace {

struct RecordingRenderer final : FrameRenderer {
    const char* logSource() const override { return "card"; }
    FrameStatus render(const PreparedSettings& prepared, const FramePlan& plan, const FrameRequest& request,
                       FrameCompanion&) override {
        ++calls;
        seenPath = plan.path;
        seenCurves = prepared.settings().rgbCurves.rgbCurves != 0;
        seenInput = request.input.data;
        return answer;
    }
    FrameStatus answer = FrameStatus::Rendered;
    int calls = 0;
    RenderPath seenPath = RenderPath::Copy;
    bool seenCurves = false;
    const void* seenInput = nullptr;
};

}  // namespace

TEST(FrameRoad, HandsTheChosenPathToTheRendererAndLogsTheFrameUnderItsName) {
    testsupport::inFreshProcess([] {
        testsupport::TempHome home;
        testsupport::writeText(home.cache() / "count-renders", "");
        std::vector<uint8_t> in(4 * 4 * 2, 7), out(in.size());
        FrameRequest request;
        request.time = 12;
        request.geometry.layerWidth = 4;
        request.geometry.layerHeight = 2;
        request.input = {in.data(), 16, 4, 2};
        request.output = {out.data(), 16, 4, 2};
        const ControlValues curves = testgrades::valuesFor({{"Master Points", 3}, {"Master In 2", 0.4}, {"Master Out 2", 0.6}});

        RecordingRenderer renderer;
        const FrameOutcome outcome = renderFrameOnRoad(request, curves, renderer);
        EXPECT_EQ(outcome.status, FrameStatus::Rendered);
        EXPECT_EQ(outcome.path, RenderPath::CurvesOnly);
        EXPECT_EQ(renderer.calls, 1);
        EXPECT_EQ(renderer.seenPath, RenderPath::CurvesOnly);
        EXPECT_TRUE(renderer.seenCurves);
        EXPECT_EQ(renderer.seenInput, in.data());
        EXPECT_TRUE(std::regex_match(testsupport::readText(home.cache() / "renders.txt"),
                                     std::regex("[0-9]+ card 12 0\n")));
        EXPECT_TRUE(std::regex_match(testsupport::readText(home.cache() / "render-paths.txt"),
                                     std::regex("[0-9]+ card 12 curves only\n")));

        // A frame the renderer abandons is logged as rendered, but no path is reported for it.
        renderer.answer = FrameStatus::OutOfMemory;
        EXPECT_EQ(renderFrameOnRoad(request, defaultControlValues(), renderer).status, FrameStatus::OutOfMemory);
        EXPECT_EQ(testsupport::lineCount(home.cache() / "renders.txt"), 2);
        EXPECT_EQ(testsupport::lineCount(home.cache() / "render-paths.txt"), 1);
    });
}

TEST(FrameRoad, TheCpuRendererRunsTheProcessorsPasses) {
    std::vector<uint8_t> in(4 * 3 * 3), out(in.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 37);
    FrameRequest request;
    request.layout = PixelLayout::Bgra8;
    request.geometry.layerWidth = 3;
    request.geometry.layerHeight = 3;
    request.input = {in.data(), 12, 3, 3};
    request.output = {out.data(), 12, 3, 3};
    CpuFrameRenderer renderer;
    const FrameOutcome outcome = renderFrameOnRoad(request, defaultControlValues(), renderer);
    EXPECT_EQ(outcome.status, FrameStatus::Rendered);
    EXPECT_EQ(outcome.path, RenderPath::Copy);
    EXPECT_EQ(out, in);
}
