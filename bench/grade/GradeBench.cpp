// tolvar grade's answer to a slider move: the control set, the picture rendered through the module at the
// size the page shows it, and the RGBA bytes the page draws. A 1920x1080 picture, and a 24-megapixel one
// (6000x4000) shown at 1920x1280. A typical grade (light, colour, a
// wheel, vibrance), and the demo grade, which sets most sections to work (the HSL key with its refinement
// among them).
#include "bench/BenchGrades.h"
#include "bench/PhotoLikePicture.h"
#include "bench/ResidentMemory.h"
#include "cli/SamplePicture.h"
#include "hostsim/HostRender.h"
#include "maths/Samples.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/PictureWorld.h"
#include "toolkit/PrivateHome.h"
#include "webgrade/Scopes.h"
#include "webgrade/Session.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <benchmark/benchmark.h>

namespace {

constexpr const char* kTypicalGrade =
    "Exposure=0.3\nContrast=20\nTemperature=10\nBasic Saturation=110\nVibrance=25\nMidtones Wheel X=0.1\n"
    "Midtones Wheel Y=-0.05\n";

void previewAfterSliderMove(benchmark::State& state, const char* gradeText, int pictureWidth, int pictureHeight) {
    const tolvartool::PrivateHome home("grade-bench");
    std::vector<tolvartool::Assignment> grade;
    std::string error;
    if (!tolvartool::parseGrade(gradeText, "grade", grade, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    webgrade::Frames frames(tolvartool::samplePicture(pictureWidth, pictureHeight));
    webgrade::Session session(frames, grade);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    session.preview(width, height, 0, true, [] { return true; });  // the fitted picture is made once per size
    bool up = false;
    double renderMs = 0;
    for (auto _ : state) {
        up = !up;
        session.set("Exposure", up ? "0.4" : "0.3", error);
        const auto picture = session.preview(width, height, 0, true, [] { return true; });
        renderMs += picture->milliseconds;
        benchmark::DoNotOptimize(picture->rgba.data());
    }
    state.counters["render_ms"] = benchmark::Counter(renderMs, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK_CAPTURE(previewAfterSliderMove, typicalGrade, kTypicalGrade, 1920, 1080)
    ->Args({960, 540})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(previewAfterSliderMove, demoGrade, tolvartool::demoGrade(), 1920, 1080)
    ->Args({960, 540})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(previewAfterSliderMove, typicalGrade24Megapixels, kTypicalGrade, 6000, 4000)
    ->Args({1920, 1280})->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// The scopes of a graded 1920x1080 preview, as tolvar grade measures them with every picture it sends.
void scopesOfAPreview(benchmark::State& state) {
    const tolvartool::Picture picture = tolvartool::samplePicture(1920, 1080);
    std::vector<uint8_t> rgba(picture.floats.empty() ? picture.bytes : std::vector<uint8_t>(picture.floats.size()));
    for (size_t i = 0; i < picture.floats.size(); ++i) rgba[i] = tolvar::videoByte(picture.floats[i]);
    for (auto _ : state) benchmark::DoNotOptimize(webgrade::scopesOf(rgba.data(), picture.width, picture.height).data());
}

}  // namespace

BENCHMARK(scopesOfAPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// tolvar render's share of one cold 4K frame: a photograph-like picture through After Effects and the module, a
// typical grade with one control nudged before each frame, against the same frame on the copy path (the
// effect with nothing at work) and a memcpy of the frame. "over_copy_x_memcpy": (grade - copy) / memcpy;
// "work_MB": the peak of everything the two hosts took beyond the frames.
void renderColdFrame(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const tolvartool::PrivateHome home("grade-bench");
    tolvartool::Picture picture = tolvartool::samplePicture(3840, 2160);  // its layout, with a photograph's colours
    const std::vector<float> photo = benchpicture::photoLikePicture(picture.width, picture.height);
    for (size_t i = 0; i < photo.size() / 3; ++i)
        for (size_t c = 0; c < 3; ++c) picture.bytes[4 * i + c] = tolvar::videoByte(photo[3 * i + c]);
    hostsim::World input = tolvartool::worldOf(picture, hostsim::PixelKind::Argb8);
    hostsim::World output(hostsim::PixelKind::Argb8, picture.width, picture.height);
    std::vector<std::byte> copy(input.bytes().size());
    hostsim::Host graded(hostsim::HostApp::AfterEffects), plain(hostsim::HostApp::AfterEffects);
    graded.start();
    plain.start();
    for (const auto& [key, value] : benchgrades::gradeControls(benchgrades::Grade::Typical)) graded.setValue(key, value);
    const benchgrades::Nudge nudge = benchgrades::nudgeFor(benchgrades::Grade::Typical);
    const int64_t residentBefore = benchmemory::statusBytes("VmRSS:");
    benchmemory::resetPeakResident();
    double gradeSeconds = 0, copyPathSeconds = 0, memcpySeconds = 0;
    const auto timed = [](double& total, auto&& work) {
        const auto start = Clock::now();
        work();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    };
    unsigned long frame = 0;
    for (auto _ : state) {
        graded.setValue(nudge.key, benchgrades::nudgedValue(nudge, frame++));
        timed(gradeSeconds, [&] { benchmark::DoNotOptimize(hostsim::render(graded, input, output)); });
        timed(copyPathSeconds, [&] { benchmark::DoNotOptimize(hostsim::render(plain, input, output)); });
        timed(memcpySeconds, [&] {
            std::memcpy(copy.data(), input.bytes().data(), copy.size());
            benchmark::ClobberMemory();
        });
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["grade_ms"] = 1e3 * gradeSeconds / frames;
    state.counters["copy_path_ms"] = 1e3 * copyPathSeconds / frames;
    state.counters["memcpy_ms"] = 1e3 * memcpySeconds / frames;
    state.counters["work_MB"] =
        static_cast<double>(std::max<int64_t>(0, benchmemory::statusBytes("VmHWM:") - residentBefore)) / (1024.0 * 1024.0);
    state.counters["over_copy_x_memcpy"] = memcpySeconds > 0 ? (gradeSeconds - copyPathSeconds) / memcpySeconds : 0;
}

}  // namespace

BENCHMARK(renderColdFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
