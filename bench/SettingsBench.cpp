// Cost of turning control values into a frame's settings with every section at work: the fill, the tables
// it builds, buildTables (wheels, vignette grid and gain) and the zero-filled object a render creates.
#include "bench/BenchGrades.h"
#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "processor/PreparedSettings.h"
#include "processor/Settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

namespace tolvar {
namespace {

// Starts from the defaults and overrides by control name, so a control missing from the list keeps
// its default. The benchmarks below depend on these values switching every section on, and
// FillAndBuildEverySection checks several of them in its loop.
ControlValues everySectionAtWork() {
    ControlValues values = defaultControlValues();
    // The lookup's result is used as an index with no check, so each name in the list must match
    // an existing control exactly. After renaming a control, change its name here too.
    const auto set = [&values](const char* key, double value) { values.byIndex[findControl(key)] = value; };
    const std::pair<const char*, double> controls[] = {
        {"Master Points", 3}, {"Master In 2", 0.4}, {"Master Out 2", 0.5}, {"Master In 3", 1}, {"Master Out 3", 1},
        {"Red Out 1", 0.05},
        {"Temperature", 20}, {"Tint", -10}, {"Basic Saturation", 110}, {"Exposure", 0.5}, {"Contrast", 20},
        {"Highlights", -30}, {"Shadows", 25}, {"Whites", 10}, {"Blacks", -10}, {"Midtones", 15}, {"Log", 30},
        {"Input LUT", 1}, {"Look", 1}, {"Intensity", 80},
        {"Faded Film", 40}, {"Sharpen", 30}, {"Vibrance", 35}, {"Creative Saturation", 105},
        {"Shadow Tint X", 0.3}, {"Shadow Tint Y", -0.2}, {"Highlight Tint X", -0.1}, {"Highlight Tint Y", 0.4},
        {"Hue vs Sat Points", 3}, {"Hue vs Sat In 1", 0.1}, {"Hue vs Sat In 2", 0.4}, {"Hue vs Sat Out 2", 0.7},
        {"Hue vs Sat In 3", 0.8},
        {"Hue vs Hue Points", 2}, {"Hue vs Hue In 1", 0.2}, {"Hue vs Hue In 2", 0.6}, {"Hue vs Hue Out 2", 0.6},
        {"Hue vs Luma Points", 1}, {"Hue vs Luma Out 1", 0.45},
        {"Luma vs Sat Points", 2}, {"Luma vs Sat In 2", 1}, {"Luma vs Sat Out 2", 0.3},
        {"Sat vs Sat Points", 2}, {"Sat vs Sat In 2", 1}, {"Sat vs Sat Out 2", 0.6},
        {"Shadows Wheel X", 0.2}, {"Midtones Wheel Y", 0.3}, {"Highlights Wheel Level", 0.4},
        {"HSL On", 1}, {"Key H Low", 0.1}, {"Key H High", 0.3}, {"Key S Low", 0.2}, {"Key S High", 0.9},
        {"Key L Low", 0.1}, {"Key L High", 0.8}, {"Key Denoise", 30}, {"Key Blur", 6}, {"HSL Three Wheels", 1},
        {"HSL Midtones Wheel X", 0.3}, {"HSL Contrast", 20}, {"HSL Sharpen", 40}, {"HSL Saturation", 90},
        {"Vignette Amount", 1.5}, {"Vignette Roundness", 40},  // elliptical corners: the Newton solve
    };
    for (const auto& [key, value] : controls) set(key, value);
    return values;
}

// The function-local static runs its initialiser once per process, so the file is written on the
// first call only, however often the benchmark library reruns the functions that call this. It
// must run before any settings are filled from values that ask for table 1.
void provideLut() {
    static const bool ready = [] {
        const auto folder = std::filesystem::temp_directory_path() / "tolvar-settings-bench";
        std::filesystem::create_directories(folder);
        // The smallest cube, with two points a side and so 2 x 2 x 2 = 8 rows, red changing
        // fastest. Each row equals its own grid position, so the table leaves colours as they are:
        // the second row, at red 1, green 0, blue 0, holds 1 0 0.
        std::ofstream(folder / "1.lut") << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
        ::setenv("TOLVAR_LUT_DIR", folder.c_str(), 1);
        return true;
    }();
    benchmark::DoNotOptimize(ready);
}

// A cold frame's settings: filled from the controls and their tables built, for a frame of the given size.
std::unique_ptr<ProcessorSettings> coldSettings(const ControlValues& values, int width, int height) {
    // The layer is given the same size as the frame, so the settings are those of a full-size
    // render.
    HostGeometry geometry;
    geometry.layerWidth = width;
    geometry.layerHeight = height;
    auto settings = std::make_unique<ProcessorSettings>();
    // The fill must come first, because buildTables receives nothing but the settings object and
    // works from what the fill put there.
    fillSettings(geometry, values, width, height, *settings);
    buildTables(*settings);
    return settings;
}

// Each pass makes, fills, builds and frees a new settings object, so allocation and release are
// part of the measured time. The two arguments are the frame's width and height.
void FillAndBuildEverySection(benchmark::State& state) {
    provideLut();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const ControlValues values = everySectionAtWork();
    for (auto _ : state) {
        const auto settings = coldSettings(values, width, height);
        benchmark::DoNotOptimize(settings->vignette.vigGain.data());
        // Guards the meaning of the number: if a changed default or control range left one of
        // these sections idle, the benchmark would look faster while doing less work. The flags
        // are read from the settings just built, on every pass.
        if (!settings->vignette.vignette || !settings->wheels.wheels || !settings->hsl.hsl ||
            !settings->rgbCurves.rgbCurves || !settings->look.lookLut)
            state.SkipWithError("a section is not at work");
    }
}
BENCHMARK(FillAndBuildEverySection)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// The same for the driver benchmark's typical grade (curves, Basic, a Look, the wheels).
void FillAndBuildTypical(benchmark::State& state) {
    // Uses the shared Typical grade, applied over the defaults by name in the same way as the full
    // list above, so the names it supplies must exist as controls too.
    ControlValues values = defaultControlValues();
    for (const auto& [key, value] : benchgrades::gradeControls(benchgrades::Grade::Typical))
        values.byIndex[findControl(key)] = value;
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    // The temporary settings object lives until the end of the statement, so the pointer is still
    // valid when DoNotOptimize receives it, and the object is freed within the timed pass.
    for (auto _ : state) benchmark::DoNotOptimize(coldSettings(values, width, height).get());
}
BENCHMARK(FillAndBuildTypical)->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// What a render pays for its settings on the next frame of unchanged controls: the kept settings are found
// and the LUT files asked after.
void PrepareUnchangedEverySection(benchmark::State& state) {
    provideLut();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const ControlValues values = everySectionAtWork();
    HostGeometry geometry;
    geometry.layerWidth = width;
    geometry.layerHeight = height;
    // The first call, outside the loop, pays for filling and building. The timed calls repeat the
    // same geometry, values and size, so they measure the unchanged case; altering any of these
    // inside the loop would measure something else.
    benchmark::DoNotOptimize(prepareSettings(geometry, values, width, height));
    for (auto _ : state) benchmark::DoNotOptimize(prepareSettings(geometry, values, width, height));
}
BENCHMARK(PrepareUnchangedEverySection)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tolvar
