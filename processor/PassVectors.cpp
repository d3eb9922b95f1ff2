// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "processor/PassVectors.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/PassVectors.h"
#include "processor/PixelFunctions.h"
#include "processor/VectorMaths-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

HWY_INLINE VF EdgeStep(VF m, VF lo, VF width) {
    const DF d;
    const VF t = Clamp01NaNToZero(hn::Div(hn::Sub(m, lo), width));
    return hn::Mul(hn::Mul(t, t), hn::Sub(hn::Set(d, 3.0f), hn::Mul(hn::Set(d, 2.0f), t)));
}

void BoxLanes(const float* padded, int n, int radius, float* results) {
    const DF d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const VF count = hn::Set(d, static_cast<float>(2 * radius + 1));
    const float* entering = padded + static_cast<ptrdiff_t>(2 * radius + 1) * kBoxLanes;
    for (int first = 0; first < kBoxLanes; first += lanes) {
        VF sum = hn::Zero(d);
        for (int k = 0; k <= 2 * radius; ++k) sum = hn::Add(sum, hn::LoadU(d, padded + k * kBoxLanes + first));
        for (int x = 0; x < n; ++x) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(x) * kBoxLanes + first;
            hn::StoreU(hn::Div(sum, count), d, results + at);
            sum = hn::Sub(hn::Add(sum, hn::LoadU(d, entering + at)), hn::LoadU(d, padded + at));
        }
    }
}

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
        hn::StoreU(edge.on ? EdgeStep(mean, lo, span) : mean, d, out + x);
        hn::StoreU(hn::Sub(hn::Add(sum, hn::LoadU(d, entering + x)), hn::LoadU(d, leaving + x)), d, sums + x);
    }
    for (; x < columns; ++x) {
        const float mean = sums[x] / count;
        out[x] = edge.on ? smooth01((mean - edge.lo) / (edge.hi - edge.lo)) : mean;
        sums[x] = sums[x] + entering[x] - leaving[x];
    }
}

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

HWY_EXPORT(BoxLanes);
HWY_EXPORT(BoxDownRow);
HWY_EXPORT(BlurAcrossValues);
HWY_EXPORT(BlurDownValues);

void boxLanes(const float* padded, int n, int radius, float* results) {
    HWY_DYNAMIC_DISPATCH(BoxLanes)(padded, n, radius, results);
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
