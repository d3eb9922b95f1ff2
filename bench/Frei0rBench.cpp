// The frei0r filter as a host calls it, on 720p frames and on tiny ones where the settings are nearly all
// the cost: settings kept from frame to frame, against a host that changes a value at every frame and so
// has them rebuilt each time; and at 1080p with a vignette, one instance, and four on four threads as MLT
// renders frames in parallel. The frames are the tolvar tool's built-in picture with fresh grain in every
// iteration, so the colours the filter already graded help only as far as they would on footage. Last, the
// vignette's row on frames like the hosts' benchmark clip: gradients that drift, with moving grain, and the
// grade bench/frei0r-hosts.sh gives the hosts, reporting the processor time of every thread as well.
#include "bench/ResidentMemory.h"
#include "cli/SamplePicture.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <frei0r.h>
}

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

struct FilterFunctions {
    decltype(&f0r_construct) construct;
    decltype(&f0r_destruct) destruct;
    decltype(&f0r_set_param_value) setParam;
    decltype(&f0r_update) update;
};

const FilterFunctions& filter() {
    static const FilterFunctions functions = [] {
        void* module = ::dlopen(TOLVAR_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) throw std::runtime_error(::dlerror());
        reinterpret_cast<int (*)()>(::dlsym(module, "f0r_init"))();
        return FilterFunctions{reinterpret_cast<decltype(&f0r_construct)>(::dlsym(module, "f0r_construct")),
                               reinterpret_cast<decltype(&f0r_destruct)>(::dlsym(module, "f0r_destruct")),
                               reinterpret_cast<decltype(&f0r_set_param_value)>(::dlsym(module, "f0r_set_param_value")),
                               reinterpret_cast<decltype(&f0r_update)>(::dlsym(module, "f0r_update"))};
    }();
    return functions;
}

// The picture (8-bit RGBA) with up to two codes of grain either way in each colour channel.
void grainFrame(const tolvartool::Picture& picture, uint64_t& state, std::vector<uint32_t>& frame) {
    auto* bytes = reinterpret_cast<uint8_t*>(frame.data());
    for (size_t i = 0; i < frame.size(); ++i) {
        state ^= state >> 12;  // xorshift64*
        state ^= state << 25;
        state ^= state >> 27;
        const auto bits = static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
        for (size_t ch = 0; ch < 3; ++ch) {
            const int value = picture.bytes[4 * i + ch] + static_cast<int>((bits >> (4 * ch)) % 5) - 2;
            bytes[4 * i + ch] = static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
        bytes[4 * i + 3] = 255;
    }
}

constexpr const char* kTypicalGrade = "Exposure=0.3\nContrast=20\nTemperature=10\nVibrance=25\nMidtones Wheel X=0.1\n";
// The same with the vignette most grades of footage carry, which makes a pixel depend on its place.
constexpr const char* kWithVignette = "Vignette Amount=-1\nVignette Feather=60\n";

// Written once, before any thread's instance reads it.
const std::filesystem::path& gradeFile(bool vignette) {
    static const auto write = [](const char* name, bool withVignette) {
        const auto path = std::filesystem::temp_directory_path() / name;
        std::ofstream(path) << kTypicalGrade << (withVignette ? kWithVignette : "");
        return path;
    };
    static const std::filesystem::path plain = write("tolvar-bench.grade", false);
    static const std::filesystem::path withVignette = write("tolvar-bench-vignette.grade", true);
    return vignette ? withVignette : plain;
}

void filterFrames(benchmark::State& state, bool changeEveryFrame, bool vignette = false) {
    const std::filesystem::path& grade = gradeFile(vignette);
    const FilterFunctions& f = filter();
    const auto width = static_cast<unsigned>(state.range(0)), height = static_cast<unsigned>(state.range(1));
    f0r_instance_t instance = f.construct(width, height);
    const char* path = grade.c_str();
    f.setParam(instance, &path, 0);
    const tolvartool::Picture picture = tolvartool::samplePicture(static_cast<int>(width), static_cast<int>(height));
    std::vector<uint32_t> in(static_cast<size_t>(width) * height), out(in.size());
    constexpr int kTintParameter = 3;  // Basic On, Temperature, Tint
    double tint = 0;
    uint64_t grain = 0x9E3779B97F4A7C15ull;
    for (auto _ : state) {
        state.PauseTiming();
        grainFrame(picture, grain, in);
        state.ResumeTiming();
        if (changeEveryFrame) {
            tint = tint == 0 ? 1 : 0;
            f.setParam(instance, &tint, kTintParameter);
        }
        f.update(instance, 0, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    f.destruct(instance);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// A frame of gradients between four colours that drift from frame to frame, with uniform grain of up to
// kGrain codes either way in every channel, new in each frame: about 150 000 colours a 1080p frame, most of
// them met in the frames before, as in the hosts' benchmark clip after its H.264 round trip.
void footageFrame(unsigned width, unsigned height, uint64_t frame, std::vector<uint32_t>& pixels) {
    constexpr int kGrain = 2;
    constexpr std::array<std::array<float, 3>, 4> kCorners = {
        {{200, 60, 40}, {40, 180, 90}, {70, 50, 210}, {230, 220, 120}}};
    const float drift = 0.005f * static_cast<float>(frame);
    uint64_t state = 0x9E3779B97F4A7C15ull * (frame + 1);
    auto* bytes = reinterpret_cast<uint8_t*>(pixels.data());
    for (unsigned y = 0; y < height; ++y) {
        const float v = std::fabs(std::fmod(static_cast<float>(y) / static_cast<float>(height) + drift, 2.0f) - 1.0f);
        for (unsigned x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            state ^= state >> 12;  // xorshift64*
            state ^= state << 25;
            state ^= state >> 27;
            const auto bits = static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
            uint8_t* pixel = bytes + 4 * (static_cast<size_t>(y) * width + x);
            for (size_t ch = 0; ch < 3; ++ch) {
                const float top = kCorners[0][ch] + (kCorners[1][ch] - kCorners[0][ch]) * u;
                const float bottom = kCorners[2][ch] + (kCorners[3][ch] - kCorners[2][ch]) * u;
                const int grain = static_cast<int>((bits >> (8 * ch)) % (2 * kGrain + 1)) - kGrain;
                const int value = static_cast<int>(top + (bottom - top) * v + 0.5f) + grain;
                pixel[ch] = static_cast<uint8_t>(std::clamp(value, 0, 255));
            }
            pixel[3] = 255;
        }
    }
}

// Processor time of every thread of the process, user and system.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toSeconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// The grade bench/frei0r-hosts.sh hands the hosts.
constexpr const char* kHostsGrade =
    "Exposure=0.3\nContrast=20\nTemperature=10\nBasic Saturation=110\nHighlights=-20\nShadows=15\n"
    "Midtones Wheel Y=0.1\nVibrance=15\nVignette Amount=-1\nVignette Feather=60\n";

// The vignette's row as the hosts meet it: one instance, frames like the clip, a frame before the timing so
// that the colours of the frames before are kept as in a run of video. Reports the processor time a frame
// over every thread ("cpu_ms") and the growth of resident memory over the case ("work_MB").
void Frei0rVignetteOnFootage(benchmark::State& state) {
    static const std::filesystem::path grade = [] {
        const auto path = std::filesystem::temp_directory_path() / "tolvar-bench-hosts.grade";
        std::ofstream(path) << kHostsGrade;
        return path;
    }();
    const FilterFunctions& f = filter();
    const auto width = static_cast<unsigned>(state.range(0)), height = static_cast<unsigned>(state.range(1));
    const int64_t residentBefore = benchmemory::statusBytes("VmRSS:");
    f0r_instance_t instance = f.construct(width, height);
    const char* path = grade.c_str();
    f.setParam(instance, &path, 0);
    std::vector<uint32_t> in(static_cast<size_t>(width) * height), out(in.size());
    uint64_t frame = 0;
    footageFrame(width, height, frame++, in);
    f.update(instance, 0, in.data(), out.data());
    double processor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        footageFrame(width, height, frame++, in);
        state.ResumeTiming();
        const double start = processorSeconds();
        f.update(instance, static_cast<double>(frame), in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        processor += processorSeconds() - start;
    }
    state.counters["cpu_ms"] = 1e3 * processor / static_cast<double>(state.iterations());
    state.counters["work_MB"] =
        static_cast<double>(benchmemory::statusBytes("VmRSS:") - residentBefore) / (1024.0 * 1024.0);
    f.destruct(instance);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void Frei0rSettingsKept(benchmark::State& state) { filterFrames(state, false); }
void Frei0rSettingsRebuiltEveryFrame(benchmark::State& state) { filterFrames(state, true); }
void Frei0rWithVignette(benchmark::State& state) { filterFrames(state, false, true); }

}  // namespace

BENCHMARK(Frei0rSettingsKept)->Args({1280, 720})->Args({8, 8})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Frei0rSettingsKept)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Frei0rWithVignette)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
// As MLT renders with real_time=-4: four threads, each with its own instance of the same grade.
BENCHMARK(Frei0rWithVignette)->Args({1920, 1080})->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Frei0rVignetteOnFootage)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Frei0rSettingsRebuiltEveryFrame)
    ->Args({1280, 720})
    ->Args({8, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
