// The CPU frame driver on whole frames as a user sees it on video: a photograph-like picture drawn at the
// frame size, with fresh grain in every iteration, so a cache across frames meets new colours as it
// would on footage. Each case reports its time as a ratio to a memcpy of the same frame in the same run
// ("x_memcpy"), its processor time per frame over all threads beside the memcpy's ("cpu_ms", "memcpy_cpu_ms")
// and the renderer's peak working memory beyond the input and output frames ("work_MB"). A `cold` case
// nudges one control of the grade before every frame, as a user does while grading, so the settings, their
// tables and the colour cache are built again for each frame and that cost is counted.
#include "bench/BenchGrades.h"
#include "bench/PhotoLikePicture.h"
#include "bench/ResidentMemory.h"
#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "processor/BufferPool.h"
#include "processor/ColourCache.h"
#include "processor/FrameDriver.h"
#include "processor/VectorSteps.h"
#include "toolkit/OutsideProgram.h"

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

using benchgrades::Grade;

ControlValues controlsFor(Grade grade) {
    ControlValues values = tolvar::defaultControlValues();
    for (const auto& [key, value] : benchgrades::gradeControls(grade)) values.byIndex[tolvar::findControl(key)] = value;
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
    frames.picture = benchpicture::photoLikePicture(width, height);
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


enum class Settings { Kept, Cold };

void BM_Driver(benchmark::State& state, Grade grade, PixelLayout layout, Settings settings = Settings::Kept) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Frames frames = makeFrames(width, height, layout);
    ControlValues values = controlsFor(grade);
    const benchgrades::Nudge nudge = benchgrades::nudgeFor(grade);
    const size_t nudged = tolvar::findControl(nudge.key);
    std::vector<std::byte> copy(frames.input.size(), std::byte{0});
    grainFrame(frames, 0);
    // Everything the renderer keeps or takes beyond this point counts as its working memory, including the
    // buffers it keeps between frames (emptied here, so that an earlier case's do not hide this one's). The
    // settings kept from the case before (two at most) stay, with their colour caches (64 MiB each at most):
    // a cache whose memory this case takes over from them does not show.
    tolvar::releasePooledBuffers();
    tolvar::releaseLeftBehindColours();
    const int64_t residentBefore = benchmemory::statusBytes("VmRSS:");
    benchmemory::resetPeakResident();
    // One frame before the timing, as the frame before each one while grading: the buffers kept from frame to
    // frame are then in place, as they are after the first frame of a session.
    benchmark::DoNotOptimize(tolvar::renderFrame(frames.request, values));
    double renderSeconds = 0, copySeconds = 0, renderProcessor = 0, copyProcessor = 0;
    uint64_t frameNumber = 1;
    for (auto _ : state) {
        state.PauseTiming();
        grainFrame(frames, frameNumber);
        if (settings == Settings::Cold) values.byIndex[nudged] = benchgrades::nudgedValue(nudge, frameNumber);
        ++frameNumber;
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
    state.SetLabel(tolvar::vectorTargetName());
    state.counters["x_memcpy"] = copySeconds > 0 ? renderSeconds / copySeconds : 0;
    // Processor time per frame, all threads: the work itself, whatever else the machine runs.
    state.counters["cpu_ms"] = 1e3 * renderProcessor / static_cast<double>(state.iterations());
    state.counters["memcpy_cpu_ms"] = 1e3 * copyProcessor / static_cast<double>(state.iterations());
    state.counters["work_MB"] =
        static_cast<double>(std::max<int64_t>(0, benchmemory::statusBytes("VmHWM:") - residentBefore)) / (1024.0 * 1024.0);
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

// ffmpeg's lut3d filter (its default, tetrahedral) on the same frames and the same cube, for the Input LUT
// alone: the wall time of a run of frames through lut3d minus that of the same run through the null filter,
// per frame ("lut3d_ms"), both on two filter threads. Skipped where ffmpeg is missing.
void BM_FfmpegLut3d(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Frames frames = makeFrames(width, height, PixelLayout::Bgra8);
    grainFrame(frames, 0);
    const auto raw = std::filesystem::temp_directory_path() / "tolvar-bench-frame.bgra";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(frames.input.data()), static_cast<std::streamsize>(frames.input.size()));
    constexpr int kFrames = 10;
    const std::vector<std::string> run = {"timeout", "300", "ffmpeg", "-v", "error", "-nostdin", "-f", "rawvideo",
                                          "-pix_fmt", "bgra", "-s", std::to_string(width) + "x" + std::to_string(height),
                                          "-stream_loop", std::to_string(kFrames - 1), "-i", raw.string(),
                                          "-filter_threads", "2", "-vf"};
    const auto timed = [&run](const std::vector<std::string>& filter, double& total) {
        using tolvartool::Destination;
        std::vector<std::string> command = run;
        command.insert(command.end(), filter.begin(), filter.end());
        const double start = seconds();
        const bool ran = tolvartool::runToEnd({command, Destination::inherited(), Destination::inherited(), true}) == 0;
        total += seconds() - start;
        return ran;
    };
    double lut3dSeconds = 0, nullSeconds = 0;
    for (auto _ : state) {
        if (!timed({"null", "-f", "null", "-"}, nullSeconds) ||
            !timed({"lut3d=file=" + benchgrades::prepareLut().string(), "-f", "null", "-"}, lut3dSeconds)) {
            state.SkipWithError("ffmpeg did not run");
            break;
        }
    }
    std::filesystem::remove(raw);
    state.counters["lut3d_ms"] =
        1e3 * (lut3dSeconds - nullSeconds) / static_cast<double>(kFrames * std::max<int64_t>(1, state.iterations()));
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
BENCHMARK_CAPTURE(BM_Driver, typical_vignette_8bit, Grade::TypicalVignette, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, every_section_8bit, Grade::Everything, PixelLayout::Bgra8)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, curves_only_8bit_cold, Grade::CurvesOnly, PixelLayout::Bgra8, Settings::Cold)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, input_lut_only_8bit_cold, Grade::InputLutOnly, PixelLayout::Bgra8, Settings::Cold)
    ->Apply(sizes);
BENCHMARK(BM_FfmpegLut3d)->Args({3840, 2160})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Driver, typical_grade_8bit_cold, Grade::Typical, PixelLayout::Bgra8, Settings::Cold)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, typical_vignette_8bit_cold, Grade::TypicalVignette, PixelLayout::Bgra8, Settings::Cold)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, every_section_8bit_cold, Grade::Everything, PixelLayout::Bgra8, Settings::Cold)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Memcpy, float, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, copy_float, Grade::Copy, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, curves_only_float, Grade::CurvesOnly, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, input_lut_only_float, Grade::InputLutOnly, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, typical_grade_float, Grade::Typical, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, every_section_float, Grade::Everything, PixelLayout::Bgra32f)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, typical_grade_float_cold, Grade::Typical, PixelLayout::Bgra32f, Settings::Cold)
    ->Apply(sizes);
BENCHMARK_CAPTURE(BM_Driver, every_section_float_cold, Grade::Everything, PixelLayout::Bgra32f, Settings::Cold)
    ->Apply(sizes);
