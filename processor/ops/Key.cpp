#include "processor/ops/Key.h"

#include "controls/ControlTable.h"
#include "platform/Dispatch.h"
#include "processor/CardPacking.h"
#include "processor/PassVectors.h"
#include "processor/SettingsSource.h"
#include "processor/ops/ControlReading.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tolvar {

namespace {

// An enabled key range narrower than this with no softness is collapsed to a range no value falls in.
constexpr double kCollapsedWidth = 1e-6;
constexpr double kCollapsedLow = 2, kCollapsedHigh = 3;
constexpr double kDenoisePerPass = 40;  // Key Denoise per extra pass
constexpr double kMostDenoisePasses = 1e6;
constexpr float kDenoiseEdge = 0.6f;

// Distance along the hue circle, 0..1.
float circleDistance(float d) { return d - std::floor(d); }

// The box blur's running sums are serial along their line, so they go side by side: kBoxLanes rows at once
// across (each row's sum in a lane of its own), and strips of kStripWidth columns down, read row by row.
constexpr int kStripWidth = 256;
// Each application of the box goes down the frame in steps of at most this many rows: the rows across that a
// step's sums down read are made just before it, in a ring, so no buffer holds the whole frame's.
constexpr int kBoxStepRows = 64;

// The box across for rows first..last of the mask into the ring, in groups of up to kBoxLanes rows that do not
// cross the ring's end.
void boxAcross(const MaskBuffer& from, float* ring, int ringRows, int first, int last, int radius) {
    std::vector<std::pair<int, int>> groups;  // first row, rows
    for (int y = first; y <= last;) {
        const int rows = std::min({kBoxLanes, last + 1 - y, ringRows - y % ringRows});
        groups.emplace_back(y, rows);
        y += rows;
    }
    const int width = from.width;
    platform::parallelFor(groups.size(), [&](size_t group) {
        // Kept by each thread between groups and frames, so they are allocated once.
        thread_local std::vector<float> padded, results;
        const int span = width + 2 * radius + 1;  // samples -radius .. width + radius, edges repeated
        padded.resize(static_cast<size_t>(span) * kBoxLanes);
        results.resize(static_cast<size_t>(width) * kBoxLanes);
        const auto [y, rows] = groups[group];
        boxAcrossRows(from.row(y), ring + static_cast<size_t>(y % ringRows) * static_cast<size_t>(width), width, rows,
                      width, radius, padded.data(), results.data());
    });
}

}  // namespace

// One application of the box, across then down, in place on the mask, a step of rows at a time; the edge step,
// when given, on what it leaves. Each column's sums down run as they would over the whole frame.
struct MaskRefiner::Box {
    int radius;
    EdgeWindow edge;
    int ringRows;
    std::vector<float> ring;  // rows across, row y in place y % ringRows
    std::vector<float> sums;  // one running sum per column
    int made = -1;            // the last row across in the ring
    int done = 0;             // rows the box has left in the mask

    Box(int r, EdgeWindow e, int width)
        : radius(r), edge(e), ringRows(kBoxStepRows + 2 * r + 1),
          ring(static_cast<size_t>(ringRows) * static_cast<size_t>(width)), sums(static_cast<size_t>(width), 0.0f) {}

    const float* across(const MaskBuffer& mask, int y) const {
        const int row = std::clamp(y, 0, mask.height - 1) % ringRows;
        return ring.data() + static_cast<size_t>(row) * static_cast<size_t>(mask.width);
    }

    // Rows above `ready` hold what the box reads; leaves every row whose rows across are all there.
    void advance(const MaskBuffer& mask, int ready) {
        const int target = ready >= mask.height ? mask.height : std::max(done, ready - radius - 1);
        while (done < target) {
            const int end = std::min(target, done + kBoxStepRows);
            // The step reads rows done - radius .. end + radius, within the ring's rows.
            const int last = std::min(mask.height - 1, end + radius);
            boxAcross(mask, ring.data(), ringRows, made + 1, last, radius);
            made = std::max(made, last);
            const float count = static_cast<float>(2 * radius + 1);
            const size_t strips = (static_cast<size_t>(mask.width) + kStripWidth - 1) / kStripWidth;
            platform::parallelFor(strips, [&](size_t strip) {
                const int first = static_cast<int>(strip) * kStripWidth;
                const int columns = std::min(first + kStripWidth, mask.width) - first;
                float* columnSums = sums.data() + first;
                if (done == 0)
                    for (int k = -radius; k <= radius; ++k) {
                        const float* in = across(mask, k) + first;
                        for (int x = 0; x < columns; ++x) columnSums[x] += in[x];
                    }
                for (int y = done; y < end; ++y)
                    boxDownRow(columnSums, across(mask, y + radius + 1) + first, across(mask, y - radius) + first,
                               mask.row(y) + first, columns, count, edge);
            });
            done = end;
        }
    }
};

MaskRefiner::MaskRefiner(const MaskRefinement& refinement, const MaskBuffer& mask) : mask_(mask) {
    // Each blur is the box applied twice; the edge step rides on the last denoise blur's final application.
    const auto blur = [&](int radius, EdgeWindow edge) {
        boxes_.emplace_back(radius, EdgeWindow{}, mask.width);
        boxes_.emplace_back(radius, edge, mask.width);
    };
    if (refinement.denoisePasses >= 1) {
        const EdgeWindow edge{true, refinement.edgeLow(), refinement.edgeHigh()};
        for (int pass = 0; pass < refinement.denoisePasses; ++pass)
            blur(MaskRefinement::kDenoiseRadius, pass + 1 == refinement.denoisePasses ? edge : EdgeWindow{});
    }
    if (refinement.blurRadius > 0) blur(refinement.blurRadius, {});
}

MaskRefiner::~MaskRefiner() = default;

int MaskRefiner::advance(int ready) {
    for (Box& box : boxes_) {
        box.advance(mask_, ready);
        ready = box.done;
    }
    return ready;
}

int MaskRefiner::lag() const {
    int rows = 0;
    for (const Box& box : boxes_) rows += box.radius + 1;
    return rows;
}

namespace {

// Weight of one range (1 saturation, 2 luma) for a value: 1 inside, fading to 0 over the softness outside.
float keyRange(const KeySettings& s, float v, int range) {
    const float lo = s.keyLo[range];
    const float hi = s.keyHi[range];
    if (v < lo) return s.keyLs[range] > 0 ? smooth01(1 - (lo - v) / s.keyLs[range]) : 0.0f;
    if (v > hi) return s.keyHs[range] > 0 ? smooth01(1 - (v - hi) / s.keyHs[range]) : 0.0f;
    return 1;
}

}  // namespace

float keyOf(const KeySettings& s, const Rgb& c) {
    if (s.keyAll) return 1;
    const HueSat hs = hueSat(c);
    float m = 1;
    if (s.keyOn[0]) {
        const float lo = s.keyLo[0];
        const float hi = s.keyHi[0];
        const float h = hs.hue;
        // A grey pixel has no hue: only a full range lets it through.
        if (hs.sat <= 0 && !hueRangeFull(lo, hi)) return s.invert ? 1.0f : 0.0f;
        const bool inside = lo <= hi ? (lo <= h && h <= hi) : (h >= lo || h <= hi);
        if (!inside) {
            const float dl = circleDistance(lo - h);
            const float dh = circleDistance(h - hi);
            const float wl = s.keyLs[0] > 0 ? smooth01(1 - dl / s.keyLs[0]) : 0.0f;
            const float wh = s.keyHs[0] > 0 ? smooth01(1 - dh / s.keyHs[0]) : 0.0f;
            m = m * std::max(wl, wh);
        }
    }
    if (s.keyOn[1]) m = m * keyRange(s, hs.sat, 1);
    if (s.keyOn[2]) m = m * keyRange(s, clamp01NaNToZero(luma3(c)), 2);
    return s.invert ? 1 - m : m;
}

void boxBlur(const MaskBuffer& mask, int radius) { MaskRefiner({0, 0, radius}, mask).advance(mask.height); }

void refineMask(const MaskRefinement& refinement, const MaskBuffer& mask) {
    MaskRefiner(refinement, mask).advance(mask.height);
}

void fillKey(const SettingsSource& source, KeySettings& s) {
    const ControlValues& values = source.values;
    s.showMask = checked(values, slot::KeyShowMask);
    s.invert = checked(values, slot::KeyInvert);
    s.maskMode = truncatedHalfUp(values.at(slot::KeyMaskMode));
    s.keyAll = !s.invert;
    bool collapsed = false;
    for (int range = 0; range < 3; ++range) {
        double low = values.at(slot::keyLow(range));
        double high = values.at(slot::keyHigh(range));
        const double lowSoft = values.at(slot::keyLowSoft(range));
        const double highSoft = values.at(slot::keyHighSoft(range));
        const bool on = checked(values, slot::keyOn(range));
        if (range > 0 && low > high) std::swap(low, high);  // a hue range with low > high wraps through red
        if (on && (low > 0 || high < 1)) s.keyAll = 0;
        if (on && std::fabs(high - low) < kCollapsedWidth && lowSoft <= 0 && highSoft <= 0) {
            low = kCollapsedLow;
            high = kCollapsedHigh;
            collapsed = true;
        }
        s.keyOn[range] = on;
        s.keyLo[range] = static_cast<float>(low);
        s.keyHi[range] = static_cast<float>(high);
        s.keyLs[range] = static_cast<float>(lowSoft);
        s.keyHs[range] = static_cast<float>(highSoft);
    }
    const double denoise = values.at(slot::KeyDenoise);
    s.keyBlurRadius = nearestInt(source.frameScale * values.at(slot::KeyBlur));
    s.keyDenoisePasses =
        denoise > 0 ? static_cast<int32_t>(std::min(denoise / kDenoisePerPass, kMostDenoisePasses)) + 1 : 0;
    s.keyDenoiseEdge = static_cast<float>(kDenoiseEdge * (denoise / 100));
    s.collapsed = collapsed;
}

bool keyNeedsRefining(const KeySettings& s) { return !s.keyAll && (s.keyBlurRadius > 0 || s.keyDenoisePasses > 0); }

MaskRefinement maskRefinement(const KeySettings& s) { return {s.keyDenoisePasses, s.keyDenoiseEdge, s.keyBlurRadius}; }

Rgb shownMask(const KeySettings& s, const Rgb& c, float m) {
    if (s.maskMode <= 0) {  // Color/Gray
        const float Y = luma3(c);
        return {Y + (c[0] - Y) * m, Y + (c[1] - Y) * m, Y + (c[2] - Y) * m};
    }
    if (s.maskMode == 1) return {c[0] * m, c[1] * m, c[2] * m};  // Color/Black
    return {m, m, m};                                            // White/Black
}

void packKey(const KeySettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    g.keyAll = s.keyAll;
    g.showMask = s.showMask;
    g.invert = s.invert;
    g.maskMode = s.maskMode;
    for (int r = 0; r < 3; ++r) g.keyOn[r] = s.keyOn[r];
    copy3(g.keyLo, s.keyLo);
    copy3(g.keyHi, s.keyHi);
    copy3(g.keyLs, s.keyLs);
    copy3(g.keyHs, s.keyHs);
}

}  // namespace tolvar
