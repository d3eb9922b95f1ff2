// The CPU frame driver on whole frames, next to a plain memcpy of the same frame as the limit.
#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "processor/FrameDriver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using tolvar::ControlValues;
using tolvar::PixelLayout;

enum class Grade { Copy, CurvesOnly, Typical, Everything };

// A 33-point Look in a LUT folder of the benchmark's own.
void prepareLookLut() {
    static const bool prepared = [] {
        const auto folder = std::filesystem::temp_directory_path() / "tolvar-bench-luts";
        std::filesystem::create_directories(folder);
        std::ofstream cube(folder / "1.lut");
        constexpr int n = 33;
        cube << "LUT_3D_SIZE " << n << "\n";
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) {
                    const double R = r / (n - 1.0), G = g / (n - 1.0), B = b / (n - 1.0);
                    cube << std::pow(R, 0.9) * 0.95 + 0.03 << " " << G << " " << std::pow(B, 1.1) * 0.9 << "\n";
                }
        ::setenv("TOLVAR_LUT_DIR", folder.c_str(), 1);
        return true;
    }();
    (void)prepared;
}

ControlValues controlsFor(Grade grade) {
    ControlValues values = tolvar::defaultControlValues();
    const auto set = [&values](const char* key, double value) { values.byIndex[tolvar::findControl(key)] = value; };
    if (grade == Grade::Copy) return values;
    set("Master Points", 3);
    set("Master In 2", 0.5);
    set("Master Out 2", 0.6);
    if (grade == Grade::CurvesOnly) return values;
    prepareLookLut();
    set("Exposure", 0.3);
    set("Contrast", 20);
    set("Temperature", 10);
    set("Basic Saturation", 110);
    set("Look", 1);
    set("Intensity", 80);
    set("Midtones Wheel X", 0.1);
    set("Highlights Wheel Level", 0.1);
    set("Shadows Wheel Y", -0.1);
    if (grade == Grade::Typical) return values;
    set("Sharpen", 40);
    set("HSL On", 1);
    set("Key H Low", 0.02);
    set("Key H High", 0.12);
    set("Key H Low Soft", 0.05);
    set("Key H High Soft", 0.05);
    set("Key S On", 0);
    set("Key L On", 0);
    set("Key Denoise", 50);
    set("Key Blur", 8);
    set("HSL Saturation", 130);
    set("Vignette Amount", -1.5);
    return values;
}

struct Frames {
    std::vector<std::byte> input, output;
    tolvar::FrameRequest request;
};

Frames makeFrames(int width, int height, PixelLayout layout) {
    Frames frames;
    const size_t rowBytes = static_cast<size_t>(width) * tolvar::bytesPerPixel(layout);
    frames.input.resize(rowBytes * height);
    frames.output.resize(rowBytes * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float c[4] = {static_cast<float>(x) / width, static_cast<float>(y) / height,
                                0.5f + 0.5f * std::sin(0.01f * static_cast<float>(x + y)), 1.0f};
            std::byte* p = &frames.input[y * rowBytes + x * tolvar::bytesPerPixel(layout)];
            const float bgra[4] = {c[2], c[1], c[0], c[3]};
            if (layout == PixelLayout::Bgra32f)
                std::memcpy(p, bgra, sizeof bgra);
            else
                for (int i = 0; i < 4; ++i) p[i] = static_cast<std::byte>(static_cast<int>(bgra[i] * 255.0f));
        }
    frames.request.layout = layout;
    frames.request.geometry.layerWidth = width;
    frames.request.geometry.layerHeight = height;
    frames.request.input = {frames.input.data(), static_cast<ptrdiff_t>(rowBytes), width, height};
    frames.request.output = {frames.output.data(), static_cast<ptrdiff_t>(rowBytes), width, height};
    return frames;
}

void BM_Driver(benchmark::State& state, Grade grade, PixelLayout layout) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Frames frames = makeFrames(width, height, layout);
    const ControlValues values = controlsFor(grade);
    for (auto _ : state) {
        const auto outcome = tolvar::renderFrame(frames.request, values);
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(frames.output.data());
    }
    const int64_t pixels = static_cast<int64_t>(width) * height;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * pixels * static_cast<int64_t>(tolvar::bytesPerPixel(layout)));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state, PixelLayout layout) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Frames frames = makeFrames(width, height, layout);
    for (auto _ : state) {
        std::memcpy(frames.output.data(), frames.input.data(), frames.input.size());
        benchmark::ClobberMemory();
    }
    const int64_t pixels = static_cast<int64_t>(width) * height;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frames.input.size()));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK_CAPTURE(BM_Memcpy, 8bit, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, copy_8bit, Grade::Copy, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, curves_only_8bit, Grade::CurvesOnly, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, typical_grade_8bit, Grade::Typical, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, every_section_8bit, Grade::Everything, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Memcpy, float, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, copy_float, Grade::Copy, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, curves_only_float, Grade::CurvesOnly, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, typical_grade_float, Grade::Typical, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, every_section_float, Grade::Everything, PixelLayout::Bgra32f)->Apply(sizes);
