// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
// foreach_target includes the file named here, so this path must change if the file moves.
#define HWY_TARGET_INCLUDE "processor/PassVectors.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/PassVectors.h"
#include "processor/PixelFunctions.h"
#include "processor/VectorMaths-inl.h"

#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

HWY_INLINE VF EdgeStep(VF m, VF lo, VF width) { return Smooth01(hn::Div(hn::Sub(m, lo), width)); }

#if HWY_TARGET != HWY_SCALAR
// Four rows of four samples as four columns of four, in 128-bit vectors (every target but the scalar one).
using D4 = hn::Full128<float>;
using V4 = hn::Vec<D4>;
// The first interleave gives a0 b0 a1 b1 and c0 e0 c1 e1; joining their halves as doubles gives a0
// b0 c0 e0, then a1 b1 c1 e1. The transpose undoes itself, so the same function serves for
// gathering rows and for writing them back.
HWY_INLINE void Transpose4(V4& a, V4& b, V4& c, V4& e) {
    const D4 d;
    const hn::Repartition<double, D4> dd;
    const auto ab = hn::BitCast(dd, hn::InterleaveLower(a, b)), ce = hn::BitCast(dd, hn::InterleaveLower(c, e));
    const auto abUp = hn::BitCast(dd, hn::InterleaveUpper(d, a, b));
    const auto ceUp = hn::BitCast(dd, hn::InterleaveUpper(d, c, e));
    a = hn::BitCast(d, hn::InterleaveLower(ab, ce));
    b = hn::BitCast(d, hn::InterleaveUpper(dd, ab, ce));
    c = hn::BitCast(d, hn::InterleaveLower(abUp, ceUp));
    e = hn::BitCast(d, hn::InterleaveUpper(dd, abUp, ceUp));
}
#endif

// A running sum depends on the sample before it, so it cannot be vectorised along a row; instead
// up to kBoxLanes rows advance side by side, one per lane. Sample x of row r lies at
// padded[(radius + x) * kBoxLanes + r]. padded needs (width + 2 * radius + 1) * kBoxLanes floats
// and results width * kBoxLanes; rows and width must be at least 1.
void BoxAcrossRows(const float* from, float* to, ptrdiff_t stride, int rows, int width, int radius, float* padded,
                   float* results) {
    const DF d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    // Lane r holds row r; a short group repeats its last row in the spare lanes.
    const float* line[kBoxLanes];
    for (int r = 0; r < kBoxLanes; ++r) line[r] = from + std::min(r, rows - 1) * stride;
    float* samples = padded + static_cast<ptrdiff_t>(radius) * kBoxLanes;  // sample 0
    int x = 0;
#if HWY_TARGET != HWY_SCALAR
    const D4 d4;
    for (; x + 4 <= width; x += 4)
        for (int r = 0; r < kBoxLanes; r += 4) {
            V4 a = hn::LoadU(d4, line[r] + x), b = hn::LoadU(d4, line[r + 1] + x);
            V4 c = hn::LoadU(d4, line[r + 2] + x), e = hn::LoadU(d4, line[r + 3] + x);
            Transpose4(a, b, c, e);
            // a now holds column x of rows r to r + 3 and b column x + 1, so the stores lie one
            // group of kBoxLanes apart.
            float* at = samples + x * kBoxLanes + r;
            hn::StoreU(a, d4, at);
            hn::StoreU(b, d4, at + kBoxLanes);
            hn::StoreU(c, d4, at + 2 * kBoxLanes);
            hn::StoreU(e, d4, at + 3 * kBoxLanes);
        }
#endif
    // The columns left over, or the whole width on the scalar target.
    for (; x < width; ++x)
        for (int r = 0; r < kBoxLanes; ++r) samples[x * kBoxLanes + r] = line[r][x];
    // The end samples repeated beyond both ends: radius before, radius + 1 after (the last sum's entering one).
    const float* last = samples + (width - 1) * kBoxLanes;
    for (int k = 1; k <= radius; ++k) std::copy(samples, samples + kBoxLanes, samples - k * kBoxLanes);
    for (int k = 1; k <= radius + 1; ++k) std::copy(last, last + kBoxLanes, samples + (width - 1 + k) * kBoxLanes);

    const VF count = hn::Set(d, static_cast<float>(2 * radius + 1));
    // The window of output x starts at padded sample x. With radius 2 and x = 0 it covers padded
    // samples 0 to 4 (source -2 to 2); then 5 (source 3) enters and 0 (source -2) leaves.
    const float* entering = padded + static_cast<ptrdiff_t>(2 * radius + 1) * kBoxLanes;
    // kBoxLanes must be a multiple of the vector's lanes, or the last group would run into the
    // next sample's values.
    for (int first = 0; first < kBoxLanes; first += lanes) {
        VF sum = hn::Zero(d);
        for (int k = 0; k <= 2 * radius; ++k) sum = hn::Add(sum, hn::LoadU(d, padded + k * kBoxLanes + first));
        for (int x = 0; x < width; ++x) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(x) * kBoxLanes + first;
            hn::StoreU(hn::Div(sum, count), d, results + at);
            // Adds before subtracting, as boxLine does: float rounding depends on the order.
            sum = hn::Sub(hn::Add(sum, hn::LoadU(d, entering + at)), hn::LoadU(d, padded + at));
        }
    }

    float* out[kBoxLanes];
    // All reading of from is finished by now, so to may be the same rows.
    for (int r = 0; r < kBoxLanes; ++r) out[r] = to + std::min(r, rows - 1) * stride;
    x = 0;
#if HWY_TARGET != HWY_SCALAR
    for (; x + 4 <= width; x += 4)
        for (int r = 0; r < rows; r += 4) {
            const float* at = results + x * kBoxLanes + r;
            V4 a = hn::LoadU(d4, at), b = hn::LoadU(d4, at + kBoxLanes);
            V4 c = hn::LoadU(d4, at + 2 * kBoxLanes), e = hn::LoadU(d4, at + 3 * kBoxLanes);
            Transpose4(a, b, c, e);
            // Rows past a short group's end are not the frame's: their lanes stay unwritten.
            hn::StoreU(a, d4, out[r] + x);
            if (r + 1 < rows) hn::StoreU(b, d4, out[r + 1] + x);
            if (r + 2 < rows) hn::StoreU(c, d4, out[r + 2] + x);
            if (r + 3 < rows) hn::StoreU(e, d4, out[r + 3] + x);
        }
#endif
    for (; x < width; ++x)
        for (int r = 0; r < rows; ++r) out[r][x] = results[x * kBoxLanes + r];
}

// One output row of the vertical blur. On entry sums must hold each column's total over this row's
// window; on return they hold the next row's, so rows must be taken in order. With count 3, a sum
// of 1.5 writes 0.5, and entering 0.9 with leaving 0.3 makes the sum 2.1. The edge step changes
// only what is written, so the sums stay those of the unstepped values.
void BoxDownRow(float* sums, const float* entering, const float* leaving, float* out, int columns, float count,
                EdgeWindow edge) {
    const DF d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const VF width = hn::Set(d, count);
    const VF lo = hn::Set(d, edge.lo), span = hn::Set(d, edge.hi - edge.lo);
    int x = 0;
    for (; x + lanes <= columns; x += lanes) {
        const VF sum = hn::LoadU(d, sums + x);
        const VF mean = hn::Div(sum, width);
        // Written before entering and leaving are read, so out must not overlap either of them.
        hn::StoreU(edge.on ? EdgeStep(mean, lo, span) : mean, d, out + x);
        hn::StoreU(hn::Sub(hn::Add(sum, hn::LoadU(d, entering + x)), hn::LoadU(d, leaving + x)), d, sums + x);
    }
    for (; x < columns; ++x) {
        const float mean = sums[x] / count;
        out[x] = edge.on ? smooth01((mean - edge.lo) / (edge.hi - edge.lo)) : mean;
        sums[x] = sums[x] + entering[x] - leaving[x];
    }
}

// weights is half of a symmetric kernel: weights[0] for the centre, weights[k] for both samples k
// places away. step is the distance in floats between such samples: with step 3 and reach 2,
// output j reads j - 6, j - 3, j, j + 3 and j + 6. centre must therefore be readable reach * step
// floats beyond both ends, and out must be separate memory, since later outputs read earlier
// inputs again.
void BlurAcrossValues(const float* weights, int reach, int step, const float* centre, int values, float* out) {
    const DF d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    int j = 0;
    for (; j + lanes <= values; j += lanes) {
        VF sum = hn::Mul(hn::Set(d, weights[0]), hn::LoadU(d, centre + j));
        for (int k = 1; k <= reach; ++k) {
            const VF sides = hn::Add(hn::LoadU(d, centre + j - step * k), hn::LoadU(d, centre + j + step * k));
            sum = hn::Add(sum, hn::Mul(hn::Set(d, weights[k]), sides));
        }
        hn::StoreU(sum, d, out + j);
    }
    for (; j < values; ++j) {
        float sum = weights[0] * centre[j];
        for (int k = 1; k <= reach; ++k) sum += weights[k] * (centre[j - step * k] + centre[j + step * k]);
        out[j] = sum;
    }
}

// Adds onto what sum already holds, so the caller sets its starting values. rows has 2 * reach + 1
// pointers with the centre at rows[reach]: with reach 2, k = -2 reads rows[0] by weights[2].
void BlurDownValues(const float* weights, int reach, const float* const* rows, int values, float* sum) {
    const DF d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    int j = 0;
    for (; j + lanes <= values; j += lanes) {
        VF total = hn::LoadU(d, sum + j);
        for (int k = -reach; k <= reach; ++k)
            total = hn::Add(total, hn::Mul(hn::Set(d, weights[k < 0 ? -k : k]), hn::LoadU(d, rows[k + reach] + j)));
        hn::StoreU(total, d, sum + j);
    }
    for (; j < values; ++j)
        for (int k = -reach; k <= reach; ++k) sum[j] += weights[k < 0 ? -k : k] * rows[k + reach][j];
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tolvar {

// Each export makes a table of the function's per-target versions, so it belongs in the part
// compiled once, after all targets.
HWY_EXPORT(BoxAcrossRows);
HWY_EXPORT(BoxDownRow);
HWY_EXPORT(BlurAcrossValues);
HWY_EXPORT(BlurDownValues);

void boxAcrossRows(const float* from, float* to, ptrdiff_t stride, int rows, int width, int radius, float* padded,
                   float* results) {
    // Picks the version for the processor at run time; the wrapper's signature carries no vector
    // types.
    HWY_DYNAMIC_DISPATCH(BoxAcrossRows)(from, to, stride, rows, width, radius, padded, results);
}

void boxDownRow(float* sums, const float* entering, const float* leaving, float* out, int columns, float count,
                EdgeWindow edge) {
    HWY_DYNAMIC_DISPATCH(BoxDownRow)(sums, entering, leaving, out, columns, count, edge);
}

void blurAcrossValues(const float* weights, int reach, int step, const float* centre, int values, float* out) {
    HWY_DYNAMIC_DISPATCH(BlurAcrossValues)(weights, reach, step, centre, values, out);
}

void blurDownValues(const float* weights, int reach, const float* const* rows, int values, float* sum) {
    HWY_DYNAMIC_DISPATCH(BlurDownValues)(weights, reach, rows, values, sum);
}

}  // namespace tolvar
#endif
