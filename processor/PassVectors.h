// The inner loops of the whole-frame passes (the key mask's box blur and edge step, the sharpen blur) on the
// widest vector unit this processor has, chosen once at run time. Each value gathers its terms in the order
// the plain loop gives it, with no fused multiply-add, so the bits are the plain loop's.
#pragma once

#include <cstddef>

namespace tolvar {

// Lines whose running box sums go side by side, one a lane.
constexpr int kBoxLanes = 16;

// One pass of the box across up to kBoxLanes rows (rows of width samples, stride floats apart from `from`
// and from `to`), each row's running sum in a lane of its own: output x is the sum divided by 2 * radius + 1,
// then the sum gains sample x + radius + 1 and loses sample x - radius, the ends repeated. padded and
// results are work space of (width + 2 * radius + 1) * kBoxLanes and width * kBoxLanes floats.
void boxAcrossRows(const float* from, float* to, ptrdiff_t stride, int rows, int width, int radius, float* padded,
                   float* results);

// The window of the key's edge step, m = smooth01((m - lo) / (hi - lo)).
struct EdgeWindow {
    bool on = false;
    float lo = 0, hi = 1;
};

// One row of the box's pass down over `columns` columns: out = sums / count (through the edge step when it is
// on), then sums = sums + entering - leaving.
void boxDownRow(float* sums, const float* entering, const float* leaving, float* out, int columns, float count,
                EdgeWindow edge);

// The sharpen blur across `values` values: out = weights[0] * centre, then tap k adds
// weights[k] * (centre[j - step * k] + centre[j + step * k]) for k = 1 .. reach.
void blurAcrossValues(const float* weights, int reach, int step, const float* centre, int values, float* out);

// The sharpen blur down: sum gains weights[|k|] * rows[k + reach][j] for k = -reach .. reach, in that order.
void blurDownValues(const float* weights, int reach, const float* const* rows, int values, float* sum);

}  // namespace tolvar
