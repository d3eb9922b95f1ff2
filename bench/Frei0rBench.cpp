// The frei0r filter as a host calls it, on 720p frames and on tiny ones where the settings are nearly all
// the cost: settings kept from frame to frame, against a host that changes a value at every frame and so
// has them rebuilt each time; and at 1080p with a vignette, one instance, and four on four threads as MLT
// renders frames in parallel. The frames are the tolvar tool's built-in picture with fresh grain in every
// iteration, so the colours the filter already graded help only as far as they would on footage.
#include "cli/SamplePicture.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <frei0r.h>
}

#include <dlfcn.h>

#include <algorithm>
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

void Frei0rSettingsKept(benchmark::State& state) { filterFrames(state, false); }
void Frei0rSettingsRebuiltEveryFrame(benchmark::State& state) { filterFrames(state, true); }
void Frei0rWithVignette(benchmark::State& state) { filterFrames(state, false, true); }

}  // namespace

BENCHMARK(Frei0rSettingsKept)->Args({1280, 720})->Args({8, 8})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Frei0rSettingsKept)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Frei0rWithVignette)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
// As MLT renders with real_time=-4: four threads, each with its own instance of the same grade.
BENCHMARK(Frei0rWithVignette)->Args({1920, 1080})->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Frei0rSettingsRebuiltEveryFrame)
    ->Args({1280, 720})
    ->Args({8, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
