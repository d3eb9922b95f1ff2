// The same frames rendered by the CPU driver and on the software card. The card runs the kernels one thread
// at a time on the same processor, so the figure measures the card path's overhead (packing, buffers,
// encoding, the queue and the scalar kernels), not a graphics card's speed.
#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "gpu/CardKernels.h"
#include "gpu/CardDispatcher.h"
#include "processor/FrameDriver.h"
#include "tests/processor/PixelSteps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Times one 1920 by 1080 grade down two paths, the first benchmark argument choosing the same
// settings in both. The settings, the picture, the card device and its buffers are made before the
// timed loop, so their cost stays out of the figures. The CPU path reads the float picture in
// place, while the card path works from shared buffers sized for float or half channels.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::unique_ptr<tolvar::ProcessorSettings> gradeSettings(bool split) {
    tolvar::ControlValues values = tolvar::defaultControlValues();
    // The index from findControl is used unchecked, so every key set below must name an existing
    // control.
    const auto set = [&values](const char* key, double value) { values.byIndex[tolvar::findControl(key)] = value; };
    set("Exposure", 0.3);
    set("Contrast", 20);
    set("Vibrance", 30);
    set("Sharpen", 40);
    set("Midtones Wheel X", 0.1);
    set("Vignette Amount", -1);
    set("Key H Low", 0.9);
    set("Key H High", 0.15);
    set("Key S On", 0);
    set("Key L On", 0);
    set("HSL Saturation", 140);
    // This control alone separates the two cases, so the gap between their times is what it adds.
    if (split) set("Key Blur", 3);
    auto settings = std::make_unique<tolvar::ProcessorSettings>();
    tolvar::HostGeometry geometry;
    geometry.layerWidth = kWidth;
    geometry.layerHeight = kHeight;
    tolvar::fillSettings(geometry, values, kWidth, kHeight, *settings);
    tolvar::buildTables(*settings);
    return settings;
}

std::vector<float> picture() {
    std::vector<float> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    // The sine keeps every channel between 0.05 and 0.95, alpha included, as it is simply each
    // fourth float.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0.5f + 0.45f * std::sin(0.001f * static_cast<float>(i));
    return pixels;
}

void BM_CpuDriver(benchmark::State& state) {
    const auto settings = gradeSettings(state.range(0) != 0);
    std::vector<float> in = picture(), out(in.size());
    // The stride is in bytes: four 4-byte floats make 16 a pixel, so 30720 a row.
    const tolvar::FrameBuffer input{in.data(), kWidth * 16, kWidth, kHeight};
    const tolvar::FrameBuffer output{out.data(), kWidth * 16, kWidth, kHeight};
    for (auto _ : state)
        tolvar::runPlan(tolvar::test::fullPipeline(*settings), tolvar::PixelLayout::Bgra32f, input, output);
}
BENCHMARK(BM_CpuDriver)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoftwareCard(benchmark::State& state) {
    const auto settings = gradeSettings(state.range(0) != 0);
    const bool isHalf = state.range(1) != 0;
    tolvar::card::Device device({tolvar::kernelProgram()});
    const auto queue = device.newCommandQueue();
    const std::vector<float> in = picture();
    // The 8,294,400 channel values take 33,177,600 bytes as floats and 16,588,800 as halves.
    const size_t bytes = in.size() * (isHalf ? 2 : 4);
    const auto source = device.newBuffer(bytes, tolvar::card::StorageMode::Shared);
    const auto destination = device.newBuffer(bytes, tolvar::card::StorageMode::Shared);
    if (!isHalf) std::memcpy(source->contents(), in.data(), bytes);
    const tolvar::CardFrameShape shape{kWidth, kHeight, kWidth, kHeight, kWidth, kWidth, isHalf};
    for (auto _ : state)
        if (!tolvar::renderOnCard(device, queue.get(), *settings, source, destination, shape, true))
            state.SkipWithError("the card refused the frame");
}
// The first two cases pair with BM_CpuDriver's 0 and 1; the third repeats the first with 2-byte
// channels.
BENCHMARK(BM_SoftwareCard)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
