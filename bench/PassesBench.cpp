// The whole-frame passes on their own, at 4K: the key mask's refinement (Key Denoise's blurs, its edge step and
// Key Blur) as the every-section grade sets it.
#include "processor/ops/Key.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tolvar {
namespace {

void MaskRefinement4K(benchmark::State& state) {
    const int width = 3840, height = 2160;
    std::vector<float> mask(static_cast<size_t>(width) * height);
    const MaskRefinement refinement{1, 0.6f * 0.3f, static_cast<int>(state.range(0))};
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<float>((i * 7919) % 1009) / 1009.0f;
        state.ResumeTiming();
        refineMask(refinement, MaskBuffer{mask.data(), width, height});
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(MaskRefinement4K)->Arg(6)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tolvar
