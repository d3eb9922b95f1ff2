#include "webgrade/Scopes.h"

#include "maths/Colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace webgrade {

namespace {

constexpr int kVectorCells = kScopeSize * kScopeSize;
// Rec. 709 luma weights in 1/65536 (they sum to 65536), and the colour differences' scales
// (Cb = (B - Y) / (2 - 2 Kb), Cr = (R - Y) / (2 - 2 Kr)).
constexpr int kFixedOne = 65536;
constexpr int kLumaR = static_cast<int>(tolvar::kLumaRD * kFixedOne + 0.5);
constexpr int kLumaB = static_cast<int>(tolvar::kLumaBD * kFixedOne + 0.5);
constexpr int kLumaG = kFixedOne - kLumaR - kLumaB;
constexpr double kCbScale = 2 - 2 * tolvar::kLumaBD, kCrScale = 2 - 2 * tolvar::kLumaRD;
// A vectorscope cell holding at least this share of the pixels is drawn as a dot of the radius beside it, in
// cells: a colour bar or a flat area shows as a dot, not a speck one cell wide.
constexpr std::pair<double, int> kDots[] = {{0.08, 3}, {0.02, 2}, {0.005, 1}};

// Counts in a plot of `cells`, as brightness: log so that a few pixels still show beside many. `at(cell)` is
// the count of an output cell (row by row from the top).
template <typename Count>
void brightness(const Count& at, int cells, char* out) {
    uint32_t most = 0;
    for (int cell = 0; cell < cells; ++cell) most = std::max<uint32_t>(most, at(cell));
    if (most == 0) {
        std::fill(out, out + cells, '\0');
        return;
    }
    std::array<uint8_t, 4096> table{};  // most counts are small: look them up
    const double scale = 255.0 / std::log1p(static_cast<double>(most));
    const auto level = [&](uint32_t n) { return static_cast<uint8_t>(std::lround(std::log1p(static_cast<double>(n)) * scale)); };
    for (size_t n = 0; n < table.size(); ++n) table[n] = level(static_cast<uint32_t>(n));
    for (int cell = 0; cell < cells; ++cell) {
        const uint32_t n = at(cell);
        out[cell] = static_cast<char>(n < table.size() ? table[n] : level(n));
    }
}

// The vectorscope's cells that many pixels share, spread into dots over `plot` (its brightness).
void dotsOfFlatColours(const std::vector<uint32_t>& vector, uint64_t pixels, char* plot) {
    if (pixels == 0) return;
    const std::string lit(plot, plot + kVectorCells);
    for (int cell = 0; cell < kVectorCells; ++cell) {
        const double share = static_cast<double>(vector[static_cast<size_t>(cell)]) / static_cast<double>(pixels);
        int radius = 0;
        for (const auto& [least, dot] : kDots)
            if (share >= least) {
                radius = dot;
                break;
            }
        if (radius == 0) continue;
        const int row = cell / kScopeSize, column = cell % kScopeSize;
        const auto level = static_cast<uint8_t>(lit[static_cast<size_t>(cell)]);
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int y = row + dy, x = column + dx;
                if (dx * dx + dy * dy > radius * radius + radius || y < 0 || x < 0 || y >= kScopeSize || x >= kScopeSize) continue;
                auto& to = reinterpret_cast<uint8_t&>(plot[y * kScopeSize + x]);
                to = std::max(to, level);
            }
    }
}

}  // namespace

std::string scopesOf(const uint8_t* rgba, int width, int height, int columns, int vectorZoom, Clipping* clipping) {
    columns = std::clamp(columns, kFewestScopeColumns, kMostScopeColumns);
    const int waveformCells = columns * kScopeSize;
    // The waveforms are counted column by column (a column's 256 levels side by side), so that neighbouring
    // pixels count into neighbouring memory; the histograms are their columns' sums. A run of equal pixels
    // in a column is counted once, so flat areas cost no chain of increments of one counter.
    constexpr int kWaveforms = 4;  // luma, red, green, blue
    std::vector<uint32_t> waveforms(static_cast<size_t>(kWaveforms) * waveformCells), vector(kVectorCells);
    std::vector<uint64_t> column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) column[static_cast<size_t>(x)] = static_cast<uint64_t>(static_cast<int64_t>(x) * columns / width);
    // Where each 8-bit difference B - Y and R - Y lands on the vectorscope's axes.
    std::array<int, 511> cbCell{}, crCell{};
    for (int d = -255; d <= 255; ++d) {
        const double cb = d / 255.0 / kCbScale, cr = d / 255.0 / kCrScale;  // -0.5..0.5 for legal colours
        // The cell along an axis, or -1 past the plot's edge (only when zoomed: unzoomed, every colour is inside).
        const auto cell = [&](double along) {
            const int at = static_cast<int>(std::floor((0.5 + along * vectorZoom * kVectorReach / 0.5) * kScopeSize));
            return at < 0 || at >= kScopeSize ? -1 : at;
        };
        cbCell[static_cast<size_t>(d + 255)] = cell(cb);
        const int row = cell(-cr);
        crCell[static_cast<size_t>(d + 255)] = row < 0 ? -1 : row * kScopeSize;
    }
    uint32_t* luma = waveforms.data();
    uint32_t* red = luma + waveformCells;
    uint32_t* green = red + waveformCells;
    uint32_t* blue = green + waveformCells;
    uint64_t runKey = 0;  // the run's pixel (RGB) and column
    uint32_t run = 0;     // its length
    const auto count = [&] {
        if (run == 0) return;
        const int r = static_cast<int>(runKey & 255), g = static_cast<int>((runKey >> 8) & 255),
                  b = static_cast<int>((runKey >> 16) & 255);
        const size_t at = static_cast<size_t>(runKey >> 24) * kScopeSize;
        const int l = (kLumaR * r + kLumaG * g + kLumaB * b + kFixedOne / 2) >> 16;
        luma[at + l] += run;
        red[at + r] += run;
        green[at + g] += run;
        blue[at + b] += run;
        const int across = cbCell[static_cast<size_t>(b - l + 255)], up = crCell[static_cast<size_t>(r - l + 255)];
        if (across >= 0 && up >= 0) vector[static_cast<size_t>(up + across)] += run;
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rgba + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, p += 4) {
            const uint64_t key = p[0] | (p[1] << 8) | (p[2] << 16) | (column[static_cast<size_t>(x)] << 24);
            if (key == runKey) {
                ++run;
                continue;
            }
            count();
            runKey = key;
            run = 1;
        }
    }
    count();
    std::string out(scopesBytes(columns), '\0');
    char* to = out.data();
    for (int k = 0; k < kWaveforms; ++k, to += waveformCells) {
        const uint32_t* counts = waveforms.data() + static_cast<size_t>(k) * waveformCells;
        // Output row 0 is the highest level.
        brightness([&](int cell) { return counts[(cell % columns) * kScopeSize + (kScopeSize - 1 - cell / columns)]; },
                   waveformCells, to);
    }
    brightness([&](int cell) { return vector[static_cast<size_t>(cell)]; }, kVectorCells, to);
    dotsOfFlatColours(vector, static_cast<uint64_t>(width) * height, to);
    to += kVectorCells;
    // Red, green, blue and luma over the whole picture; heights against the fullest bin of any channel, so
    // the channels compare.
    std::array<std::array<uint32_t, kScopeSize>, 4> histogram{};
    const int histogramOf[] = {1, 2, 3, 0};  // red, green, blue from the parade; luma from its waveform
    for (int k = 0; k < 4; ++k)
        for (int at = 0; at < columns; ++at)
            for (int v = 0; v < kScopeSize; ++v)
                histogram[static_cast<size_t>(k)][static_cast<size_t>(v)] +=
                    waveforms[static_cast<size_t>(histogramOf[k]) * waveformCells + static_cast<size_t>(at * kScopeSize + v)];
    if (clipping != nullptr)
        for (int k = 0; k < 3; ++k) {
            clipping->black[k] = histogram[static_cast<size_t>(k)][0];
            clipping->white[k] = histogram[static_cast<size_t>(k)][kScopeSize - 1];
        }
    // On a log scale, so that the bins of a photograph's many levels stand beside a flat area's one.
    uint32_t most = 1;
    for (const auto& bins : histogram) most = std::max(most, *std::max_element(bins.begin(), bins.end()));
    const double scale = 255.0 / std::log1p(static_cast<double>(most));
    for (const auto& bins : histogram)
        for (const uint32_t n : bins) *to++ = static_cast<char>(std::lround(std::log1p(static_cast<double>(n)) * scale));
    return out;
}

std::string clippedText(const Clipping& clipping) {
    std::string clipped;
    for (const auto* counts : {clipping.black, clipping.white})
        for (int k = 0; k < 3; ++k) clipped += (clipped.empty() ? "" : ",") + std::to_string(counts[k]);
    return clipped;
}

}  // namespace webgrade
