// The CPU frame driver on whole frames as a user sees it on video: the tolvar tool's built-in picture drawn
// at the frame size, with fresh grain in every iteration, so a cache across frames meets new colours as it
// would on footage. Each case reports its time as a ratio to a memcpy of the same frame in the same run
// ("x_memcpy"), its processor time per frame over all threads beside the memcpy's ("cpu_ms", "memcpy_cpu_ms")
// and the renderer's peak working memory beyond the input and output frames ("work_MB").
#include "cli/SamplePicture.h"
#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "processor/BufferPool.h"
#include "processor/FrameDriver.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tolvar::ControlValues;
using tolvar::PixelLayout;

enum class Grade { Copy, CurvesOnly, Typical, Everything, InputLutOnly };

// A 33-point cube in a LUT folder of the benchmark's own, serving as Input LUT and Look.
void prepareLut() {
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
    prepareLut();
    if (grade == Grade::InputLutOnly) {
        set("Input LUT", 1);
        return values;
    }
    set("Master Points", 3);
    set("Master In 2", 0.5);
    set("Master Out 2", 0.6);
    if (grade == Grade::CurvesOnly) return values;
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

// The picture's colours, 0..1 in red, green, blue order, and the frames handed to the driver.
struct Frames {
    int width = 0, height = 0;
    PixelLayout layout = PixelLayout::Bgra8;
    std::vector<float> picture;
    std::vector<std::byte> input, output;
    tolvar::FrameRequest request;
};

Frames makeFrames(int width, int height, PixelLayout layout) {
    Frames frames;
    frames.width = width;
    frames.height = height;
    frames.layout = layout;
    const tolvarcli::Picture picture = tolvarcli::samplePicture(width, height);
    frames.picture.resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        for (size_t ch = 0; ch < 3; ++ch) frames.picture[3 * i + ch] = picture.bytes[4 * i + ch] / 255.0f;
    const size_t rowBytes = static_cast<size_t>(width) * tolvar::bytesPerPixel(layout);
    frames.input.resize(rowBytes * height);
    frames.output.assign(rowBytes * height, std::byte{0});
    frames.request.layout = layout;
    frames.request.geometry.layerWidth = width;
    frames.request.geometry.layerHeight = height;
    frames.request.input = {frames.input.data(), static_cast<ptrdiff_t>(rowBytes), width, height};
    frames.request.output = {frames.output.data(), static_cast<ptrdiff_t>(rowBytes), width, height};
    return frames;
}

// The picture with grain of its own for this frame: about two 8-bit codes either way in every channel.
void grainFrame(Frames& frames, uint64_t frameNumber) {
    uint64_t state = 0x9E3779B97F4A7C15ull * (frameNumber + 1);
    const auto next = [&state] {  // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
    };
    const size_t pixels = static_cast<size_t>(frames.width) * frames.height;
    constexpr float kGrain = 2.0f / 255.0f;
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t bits = next();
        float c[3];
        for (int ch = 0; ch < 3; ++ch) {
            const float noise = static_cast<float>(static_cast<int>((bits >> (10 * ch)) & 1023) - 512) / 512.0f;
            c[ch] = frames.picture[3 * i + static_cast<size_t>(ch)] + noise * kGrain;
        }
        const float bgra[4] = {c[2], c[1], c[0], 1.0f};
        if (frames.layout == PixelLayout::Bgra32f) {
            std::memcpy(&frames.input[16 * i], bgra, sizeof bgra);
        } else {
            for (int k = 0; k < 4; ++k)
                frames.input[4 * i + static_cast<size_t>(k)] =
                    static_cast<std::byte>(std::clamp(bgra[k] * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    }
}

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of every thread of the process, user and system (page faults count there): on a machine
// shared with other work this moves far less than the wall clock.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// Resident memory of the process, and its peak since the last reset, in bytes (Linux).
int64_t statusBytes(const char* field) {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) return 0;
    char line[256];
    int64_t kb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::strncmp(line, field, length) == 0) kb = std::atoll(line + length + 1);
    std::fclose(file);
    return kb * 1024;
}
void resetPeakResident() {
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

void BM_Driver(benchmark::State& state, Grade grade, PixelLayout layout) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Frames frames = makeFrames(width, height, layout);
    const ControlValues values = controlsFor(grade);
    std::vector<std::byte> copy(frames.input.size(), std::byte{0});
    grainFrame(frames, 0);
    // Everything the renderer keeps or takes beyond this point counts as its working memory, including the
    // buffers it keeps between frames (emptied here, so that an earlier case's do not hide this one's).
    tolvar::releasePooledBuffers();
    const int64_t residentBefore = statusBytes("VmRSS:");
    resetPeakResident();
    double renderSeconds = 0, copySeconds = 0, renderProcessor = 0, copyProcessor = 0;
    uint64_t frameNumber = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grainFrame(frames, frameNumber++);
        const double copyStart = seconds(), copyProcessorStart = processorSeconds();
        std::memcpy(copy.data(), frames.input.data(), frames.input.size());
        benchmark::ClobberMemory();
        copySeconds += seconds() - copyStart;
        copyProcessor += processorSeconds() - copyProcessorStart;
        state.ResumeTiming();
        const double start = seconds(), processorStart = processorSeconds();
        const auto outcome = tolvar::renderFrame(frames.request, values);
        benchmark::DoNotOptimize(outcome);
        benchmark::ClobberMemory();
        renderSeconds += seconds() - start;
        renderProcessor += processorSeconds() - processorStart;
    }
    const int64_t pixels = static_cast<int64_t>(width) * height;
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetBytesProcessed(state.iterations() * pixels * static_cast<int64_t>(tolvar::bytesPerPixel(layout)));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_memcpy"] = copySeconds > 0 ? renderSeconds / copySeconds : 0;
    // Processor time per frame, all threads: the work itself, whatever else the machine runs.
    state.counters["cpu_ms"] = 1e3 * renderProcessor / static_cast<double>(state.iterations());
    state.counters["memcpy_cpu_ms"] = 1e3 * copyProcessor / static_cast<double>(state.iterations());
    state.counters["work_MB"] =
        static_cast<double>(std::max<int64_t>(0, statusBytes("VmHWM:") - residentBefore)) / (1024.0 * 1024.0);
}

void BM_Memcpy(benchmark::State& state, PixelLayout layout) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Frames frames = makeFrames(width, height, layout);
    grainFrame(frames, 0);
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
BENCHMARK_CAPTURE(BM_Driver, input_lut_only_8bit, Grade::InputLutOnly, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, typical_grade_8bit, Grade::Typical, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, every_section_8bit, Grade::Everything, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Memcpy, float, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, copy_float, Grade::Copy, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, curves_only_float, Grade::CurvesOnly, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, input_lut_only_float, Grade::InputLutOnly, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, typical_grade_float, Grade::Typical, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, every_section_float, Grade::Everything, PixelLayout::Bgra32f)->Apply(sizes);
