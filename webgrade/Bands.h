// Rows worked in bands on several threads: the page's pictures are made while the user waits for them.
#pragma once

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace webgrade {

// A 4K screen's picture (6.5 megapixels) is encoded in a fraction of a frame's time at 24 a second on a dozen
// threads or so; a small one in one band.
constexpr int kMostBands = 14;
constexpr int kFewestRowsABand = 32;

// How many bands `rows` rows are worked in: one for a small picture.
inline int bandsFor(int rows) {
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(rows / kFewestRowsABand, 1, std::min(kMostBands, threads));
}

// work(band, firstRow, endRow) for each of `bands` bands of rows 0..rows, the first on this thread, the others
// on their own; returns when every band is done.
inline void inBands(int rows, int bands, const std::function<void(int, int, int)>& work) {
    const auto first = [&](int band) { return static_cast<int>(static_cast<long long>(rows) * band / bands); };
    std::vector<std::thread> others;
    for (int band = 1; band < bands; ++band) others.emplace_back(work, band, first(band), first(band + 1));
    work(0, 0, first(1));
    for (auto& thread : others) thread.join();
}

}  // namespace webgrade
