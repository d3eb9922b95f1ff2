// The colour steps over runs of a 4K row's pixels, scalar against vector, one section at a time: what each
// step's vector form saves, apart from the frame's other work.
#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "processor/Settings.h"
#include "processor/VectorSteps.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace tolvar {
namespace {

// Runs the same random row through runColourSteps and runColourStepsVector, with one section's
// steps switched on at a time. A fixture turns the section's controls into settings and tables,
// then points the steps at that section's part of them. Both loops restore the row from the
// fixture, work through it in runs of kPixelRun pixels and report pixels per second. The row
// length must be a multiple of kPixelRun, since the last run is passed at full length and would
// otherwise reach past the end.
constexpr int kRowPixels = 3840;

using Grade = std::vector<std::pair<const char*, double>>;

// The section is used as an index with no range check, so only 0 and 1 may be passed; a new
// section needs a row here, a branch in Fixture and an Arg on both benchmarks.
const Grade& gradeOf(int section) {
    static const Grade grades[] = {
        {{"Faded Film", 40}, {"Sharpen", 30}, {"Vibrance", 35}, {"Creative Saturation", 105},
         {"Shadow Tint X", 0.3}, {"Shadow Tint Y", -0.2}, {"Highlight Tint X", -0.1}, {"Highlight Tint Y", 0.4}},
        {{"Hue vs Sat Points", 3}, {"Hue vs Sat In 1", 0.1}, {"Hue vs Sat In 2", 0.4}, {"Hue vs Sat Out 2", 0.7},
         {"Hue vs Sat In 3", 0.8}, {"Hue vs Hue Points", 2}, {"Hue vs Hue In 1", 0.2}, {"Hue vs Hue In 2", 0.6},
         {"Hue vs Hue Out 2", 0.6}, {"Hue vs Luma Points", 1}, {"Hue vs Luma Out 1", 0.45},
         {"Luma vs Sat Points", 2}, {"Luma vs Sat In 2", 1}, {"Luma vs Sat Out 2", 0.3}, {"Sat vs Sat Points", 2},
         {"Sat vs Sat In 2", 1}, {"Sat vs Sat Out 2", 0.6}},
    };
    return grades[section];
}

// Owns both the settings and the steps that point into them, so the steps are valid only while the
// fixture lives. The settings sit on the heap, which keeps those pointers good even if the fixture
// itself is moved.
struct Fixture {
    std::unique_ptr<ProcessorSettings> settings = std::make_unique<ProcessorSettings>();
    ColourSteps steps;
    std::vector<Rgb> row = std::vector<Rgb>(kRowPixels);
    std::vector<Rgb> details = std::vector<Rgb>(kRowPixels);

    explicit Fixture(int section) {
        ControlValues values = defaultControlValues();
        for (const auto& [key, value] : gradeOf(section)) values.byIndex[findControl(key)] = value;
        HostGeometry geometry;
        geometry.layerWidth = kRowPixels;
        geometry.layerHeight = 2160;
        fillSettings(geometry, values, kRowPixels, 2160, *settings);
        buildTables(*settings);
        if (section == 0) steps.creative = &settings->creative;
        if (section == 1) steps.hueCurves = &settings->hueCurves;
        // The fixed seed gives the scalar and vector runs identical pixels, so their times can be
        // compared.
        std::mt19937 random(1);
        std::uniform_real_distribution<float> video(0.0f, 1.0f), detail(-0.05f, 0.05f);
        for (Rgb& c : row) c = {video(random), video(random), video(random)};
        for (Rgb& d : details) d = {detail(random), detail(random), detail(random)};
    }
};

void BM_ColourStepsScalar(benchmark::State& state) {
    const Fixture f(static_cast<int>(state.range(0)));
    std::vector<Rgb> work(kRowPixels);
    for (auto _ : state) {
        // The steps change the row in place, so without this copy each iteration would grade the
        // result of the last. It is timed, but equally in both benchmarks.
        work = f.row;
        for (int first = 0; first < kRowPixels; first += kPixelRun)
            runColourSteps(f.steps, &work[first], &f.details[first], kPixelRun);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kRowPixels);
}

void BM_ColourStepsVector(benchmark::State& state) {
    const Fixture f(static_cast<int>(state.range(0)));
    state.SetLabel(vectorTargetName());
    std::vector<Rgb> work(kRowPixels);
    for (auto _ : state) {
        work = f.row;
        for (int first = 0; first < kRowPixels; first += kPixelRun) {
            // Converting to planes and back is inside the timed loop, so the vector figure
            // includes that cost. The details are only read by the steps and need no way back.
            ColourPlanes planes, details;
            toPlanes(&work[first], kPixelRun, planes);
            toPlanes(&f.details[first], kPixelRun, details);
            runColourStepsVector(f.steps, planes, details, kPixelRun);
            fromPlanes(planes, kPixelRun, &work[first]);
        }
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kRowPixels);
}

// 0: Creative, 1: the hue curves.
BENCHMARK(BM_ColourStepsScalar)->ArgName("section")->Arg(0)->Arg(1);
BENCHMARK(BM_ColourStepsVector)->ArgName("section")->Arg(0)->Arg(1);

}  // namespace
}  // namespace tolvar
