// The companion's pictures on large frames: the comparison view composed on the CPU, a reference capture, a
// snapshot set and the PNG encoder, each against the frame sizes the hosts send.
#include "compare/CompareLayout.h"
#include "compare/CompareView.h"
#include "compare/FrameView.h"
#include "compare/PictureFiles.h"
#include "compare/ReferenceCapture.h"
#include "compare/Snapshot.h"
#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "processor/Settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tolvar::PixelLayout;

// Measures the picture work on synthetic frames held in memory, most of them 3840 by 2160. The
// frame owns its bytes and hands out views that borrow them, so it has to outlive each view. The
// capture and snapshot cases call benchCache before their loops, which points HOME at a temporary
// folder before anything is written. The comparison case sets a layout mode shared by the process
// and puts it back to 0 afterwards, and the PNG case works on a plain RGB array with no frame.
struct BenchFrame {
    BenchFrame(PixelLayout layout, int width, int height)
        : layout(layout), width(width), height(height), rowBytes(static_cast<ptrdiff_t>(width * tolvar::bytesPerPixel(layout))),
          bytes(static_cast<size_t>(rowBytes) * height) {
        // Gives bytes from 0 to 250: index 8 gives 248, and index 9 gives 279 - 251 = 28. The
        // pattern repeats only every 251 bytes.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 % 251);
        // Byte patterns read as floats would be arbitrary numbers, so a float frame is filled
        // again with values from 0 up to 996/997, just below 1.
        if (layout == PixelLayout::Bgra32f) {
            auto* values = reinterpret_cast<float*>(bytes.data());
            for (size_t i = 0; i < bytes.size() / 4; ++i) values[i] = static_cast<float>(i % 997) / 997.0f;
        }
    }
    tolvar::FrameView view() { return tolvar::frameViewOf(layout, {bytes.data(), rowBytes, width, height}); }
    PixelLayout layout;
    int width, height;
    // Must stay declared before bytes: members are initialised in declaration order, and the size
    // of bytes is computed from this.
    ptrdiff_t rowBytes;
    std::vector<uint8_t> bytes;
};

// A HOME of the benchmark's own, so the pictures land in a cache folder it can empty.
fs::path benchCache() {
    // The static runs this once, at the first call, and HOME then stays changed for the rest of
    // the process, including benchmarks that never call this.
    static const fs::path cache = [] {
        const fs::path home = fs::temp_directory_path() / "tolvar-bench-home";
        fs::create_directories(home / "Library/Caches/TolvarColor");
        ::setenv("HOME", home.c_str(), 1);
        return home / "Library/Caches/TolvarColor";
    }();
    return cache;
}

void BM_CompareInto(benchmark::State& state) {
    const auto layout = static_cast<PixelLayout>(state.range(0));
    BenchFrame frame(layout, 3840, 2160);
    tolvar::RefPic picture;
    picture.width = 1920;
    picture.height = 1080;
    picture.pixels.assign(static_cast<size_t>(1920) * 1080 * 3, 128);
    // The mode is set outside the loop, so only the composing is timed.
    tolvar::setCompareLayoutMode(static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(tolvar::compareInto(frame.view(), picture));
    tolvar::setCompareLayoutMode(0);
}
// The first number is cast straight to PixelLayout, so renumbering that enum would change which
// layouts are measured; the second is the layout mode.
BENCHMARK(BM_CompareInto)->Args({0, 0})->Args({0, 1})->Args({2, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceCapture(benchmark::State& state) {
    BenchFrame frame(PixelLayout::Bgra32f, 3840, 2160);
    const int64_t request = state.range(0);
    const fs::path path = benchCache() / ("reference-" + std::to_string(request) + ".ppm");
    for (auto _ : state) {
        // Each iteration starts with no file at this path, for request 7 "reference-7.ppm".
        // Removing a missing file is no error, so the first pass works too; the removal is part of
        // the timed work.
        fs::remove(path);
        tolvar::writeReference(frame.view(), request);
    }
}
BENCHMARK(BM_ReferenceCapture)->Arg(7)->Arg(1'000'000'007)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnapshotSet(benchmark::State& state) {
    BenchFrame frame(PixelLayout::Bgra32f, 3840, 2160);
    tolvar::ControlValues values = tolvar::defaultControlValues();
    values.byIndex[tolvar::findControl("Exposure")] = 0.5;
    values.byIndex[tolvar::findControl("Vibrance")] = 30;
    values.byIndex[tolvar::findControl("Vignette Amount")] = -1;
    auto settings = std::make_unique<tolvar::ProcessorSettings>();
    tolvar::HostGeometry geometry;
    geometry.layerWidth = 3840;
    geometry.layerHeight = 2160;
    tolvar::fillSettings(geometry, values, 3840, 2160, *settings);
    tolvar::buildTables(*settings);
    // The 9 here has to match the number passed to writeSnapshotSet, or the loop would remove a
    // different file from the one it means to clear.
    const fs::path base = benchCache() / "snapshot-9";
    for (auto _ : state) {
        fs::remove(base.string() + ".ppm");
        tolvar::writeSnapshotSet(frame.view(), 9, -1, *settings);
    }
}
BENCHMARK(BM_SnapshotSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngBytes(benchmark::State& state) {
    // Every byte is 77, so the figure is for a flat picture; one with detail may take a different
    // time to encode.
    const std::vector<uint8_t> rgb(static_cast<size_t>(1920) * 1080 * 3, 77);
    for (auto _ : state) benchmark::DoNotOptimize(tolvar::pngBytes(rgb, 1920, 1080));
    // Counts the raw RGB input, 1920 * 1080 * 3 = 6,220,800 bytes an iteration, not the size of
    // the PNG.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rgb.size()));
}
BENCHMARK(BM_PngBytes)->Unit(benchmark::kMillisecond);

}  // namespace
