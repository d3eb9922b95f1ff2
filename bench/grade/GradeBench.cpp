// tolvar grade's answer to a slider move: the control set, the 1920x1080 picture rendered through the
// module at the size the page shows it, and the PNG the page receives. The grade is the demo grade, which
// sets most sections to work.
#include "cli/ControlAssignments.h"
#include "cli/PrivateHome.h"
#include "cli/SamplePicture.h"
#include "webgrade/Session.h"

#include <benchmark/benchmark.h>

namespace {

void previewAfterSliderMove(benchmark::State& state) {
    const tolvarcli::PrivateHome home("grade-bench");
    std::vector<tolvarcli::Assignment> grade;
    std::string error;
    if (!tolvarcli::parseGrade(tolvarcli::demoGrade(), "demo grade", grade, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    webgrade::Session session(tolvarcli::samplePicture(1920, 1080), grade);
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    session.preview(width, height, true, [] { return true; });  // the fitted picture is made once per size
    bool up = false;
    double renderMs = 0;
    for (auto _ : state) {
        up = !up;
        session.set("Exposure", up ? "0.4" : "0.3", error);
        const auto picture = session.preview(width, height, true, [] { return true; });
        renderMs += picture->milliseconds;
        benchmark::DoNotOptimize(picture->png.data());
    }
    state.counters["render_ms"] = benchmark::Counter(renderMs, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(previewAfterSliderMove)->Args({960, 540})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();
