/*
 * Times the two costs of a colour table: parsing its text, and asking for one that is already
 * loaded. The same generated text feeds both benchmarks. The first hands it to the parser
 * directly, while the second writes it as 1.lut into a folder named after the process and points
 * TOLVAR_LUT_DIR there before the first load.
 */
#include "lut/CubeReader.h"
#include "lut/LutCache.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A 33-point cube, the common size of grading LUTs.
std::string cube33() {
    std::string text = "TITLE \"bench\"\nLUT_3D_SIZE 33\n";
    char row[64];
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r) {
                // Red runs fastest, then green, then blue. Dividing by 32 rather than 33 makes the
                // last index exactly 1: index 16 prints 0.500000 and index 32 prints 1.000000.
                std::snprintf(row, sizeof row, "%.6f %.6f %.6f\n", r / 32.0, g / 32.0, b / 32.0);
                text += row;
            }
    return text;
}

void BM_ParseCube33(benchmark::State& state) {
    const std::string text = cube33();
    for (auto _ : state) benchmark::DoNotOptimize(tolvar::parseCube(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseCube33)->Unit(benchmark::kMillisecond);

// A request answered from the cache: one lock and one map lookup.
void BM_LoadLutCached(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("tolvar-lut-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The unnamed stream closes at the end of this statement, so the whole table is on disk before
    // the load below opens it.
    std::ofstream(folder / "1.lut") << cube33();
    ::setenv("TOLVAR_LUT_DIR", folder.c_str(), 1);
    // This untimed call pays for reading and parsing, and it stops a failed load from being timed
    // as a cached one.
    if (!tolvar::loadLut(1)) state.SkipWithError("the table did not load");
    for (auto _ : state) benchmark::DoNotOptimize(tolvar::loadLut(1));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadLutCached);

}  // namespace
