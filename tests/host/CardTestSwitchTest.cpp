/*
 * Checks renderForCardTest, which renders a frame on the card only while TOLVAR_GPU_TEST is set
 * and otherwise reports that the CPU must do it. Results come back in three ways: the outcome's
 * flags, the output pixels, and the environment variables for the run time and the comparison. The
 * output starts with a marker value, so the tests can show that a declined or failed frame was not
 * touched. Card results are held against a CPU render of the same input.
 */
#include "host/CardTestSwitch.h"

#include "tests/gpu/CardFrames.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tolvar;
using namespace cardframes;

namespace {

// Sets the switch and clears both result variables, so a value found later comes from this scope's
// own run. The destructor removes only the switch.
struct SwitchScope {
    explicit SwitchScope(const char* value) {
        setenv("TOLVAR_GPU_TEST", value, 1);
        unsetenv("TOLVAR_GPU_RUN_MS");
        unsetenv("TOLVAR_GPU_COMPARED");
    }
    ~SwitchScope() { unsetenv("TOLVAR_GPU_TEST"); }
};

struct Frames {
    Frames(int width, int height) : width(width), height(height) {
        std::mt19937 random(17);
        input = randomPicture(width, height, random);
        // Every float starts at -7, so a single write to the output can be seen.
        output.assign(input.size(), -7.0f);
    }
    // The frame only points at the settings and at this object's pixels, so both must outlive it.
    CardTestFrame frame(const ProcessorSettings& settings, RenderPath path = RenderPath::FullPipeline,
                        PixelLayout layout = PixelLayout::Bgra32f) {
        // Rows are packed without padding: at a width of 50 a row takes 800 bytes.
        const auto rowBytes = static_cast<ptrdiff_t>(width * 16);
        return {&settings, path, layout, {input.data(), rowBytes, width, height},
                {output.data(), rowBytes, width, height}, nullptr};
    }
    int width, height;
    std::vector<float> input, output;
};

TEST(CardTestSwitch, RendersFloatFramesOfTheFullPipelineOnTheCard) {
    Card card;
    const auto settings = testgrades::settingsFor(testgrades::everySection(), 50, 20);
    for (const char* value : {"1", "half", "inplace"}) {
        const SwitchScope scope(value);
        // New frames for each value, so output from the round before cannot pass for this one's.
        Frames frames(50, 20);
        const CardTestOutcome outcome = renderForCardTest({&card.device, card.queue.get()}, frames.frame(*settings));
        ASSERT_TRUE(outcome.rendered) << value;
        EXPECT_FALSE(outcome.compared);
        // Checked first because atof must not be given a null pointer.
        ASSERT_NE(std::getenv("TOLVAR_GPU_RUN_MS"), nullptr);
        EXPECT_GE(std::atof(std::getenv("TOLVAR_GPU_RUN_MS")), 0.0);
        const bool half = std::string(value) == "half";
        // In the half mode the card sees the input rounded to 16 bits, so the CPU must start from
        // the same rounded input.
        const std::vector<float> cpu = renderedOnCpu(*settings, half ? throughHalf(frames.input) : frames.input, 50, 20);
        const double tolerance = half ? 1e-3 : 2.5e-4;  // 16-bit frames also round on the way out
        // The tolerance is absolute up to 1 and relative above it: for a half frame, a value of 4
        // may be off by 0.004.
        for (size_t i = 0; i < cpu.size(); ++i)
            ASSERT_NEAR(frames.output[i], cpu[i], tolerance * std::max(1.0f, std::fabs(cpu[i]))) << value << " " << i;
    }
}

TEST(CardTestSwitch, LeavesEveryOtherFrameToTheCpu) {
    Card card;
    const auto settings = testgrades::settingsFor({{"Exposure", 1}});
    Frames frames(8, 4);
    // This call must come before the SwitchScope below, since it needs the variable unset.
    EXPECT_FALSE(renderForCardTest({&card.device, card.queue.get()}, frames.frame(*settings)).rendered)
        << "switch not set";
    const SwitchScope scope("1");
    EXPECT_FALSE(renderForCardTest({&card.device, card.queue.get()},
                                   frames.frame(*settings, RenderPath::CurvesOnly)).rendered);
    // Only the layout's name changes here. The buffers still hold floats, and the call must
    // decline without touching them.
    EXPECT_FALSE(renderForCardTest({&card.device, card.queue.get()},
                                   frames.frame(*settings, RenderPath::FullPipeline, PixelLayout::Bgra8)).rendered);
    EXPECT_EQ(frames.output, std::vector<float>(frames.input.size(), -7.0f));
}

TEST(CardTestSwitch, ACardThatFailsLeavesTheFrameToTheCpuUntouched) {
    auto program = std::make_shared<card::Program>(*kernelProgram());
    // One extra space makes the program's source differ from the kernels', and that is enough for
    // this device to fail.
    program->source += " ";
    card::Device device({program});
    const auto queue = device.newCommandQueue();
    const auto settings = testgrades::settingsFor({{"Exposure", 1}});
    Frames frames(8, 4);
    const SwitchScope scope("1");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(renderForCardTest({&device, queue.get()}, frames.frame(*settings)).rendered);
    // Ends the capture and drops the text; the failure message is not what is tested here.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(renderForCardTest({nullptr, nullptr}, frames.frame(*settings)).rendered) << "no device";
    // A run that rendered nothing must not leave a run time behind.
    EXPECT_EQ(std::getenv("TOLVAR_GPU_RUN_MS"), nullptr);
    EXPECT_EQ(frames.output, std::vector<float>(frames.input.size(), -7.0f));
}

TEST(CardTestSwitch, ComposesADueComparisonOnTheCard) {
    Card card;
    const auto settings = testgrades::settingsFor({{"Exposure", 1}});
    Frames frames(8, 4);
    const uint8_t rgb[3] = {255, 128, 0};
    const CardReference reference{rgb, 1, 1, 4242};
    CardTestFrame frame = frames.frame(*settings);
    // The frame keeps only the address, so the reference must live until the call returns.
    frame.comparison = &reference;
    const SwitchScope scope("1");
    const CardTestOutcome outcome = renderForCardTest({&card.device, card.queue.get()}, frame);
    EXPECT_TRUE(outcome.rendered && outcome.compared);
    ASSERT_NE(std::getenv("TOLVAR_GPU_COMPARED"), nullptr);
    EXPECT_STREQ(std::getenv("TOLVAR_GPU_COMPARED"), "1");
    EXPECT_EQ(frames.output[(4 * 1 + 1) * 4 + 3], 1.0f) << "the reference is shown opaque";
}

}  // namespace
