/*
 * Eases a saturation boost through a two-way table, and takes a colour through a LUT's 1D rows and
 * then its 3D table. Both turn a value into a table position, split it into a cell and a fraction,
 * and blend the neighbouring entries. The cell index stops one short of the last point, so the top
 * value reads that point with fraction 1 and nothing past it.
 */
#include "processor/PixelFunctions.h"

#include "lut/Lut.h"

namespace tolvar {

float satEase(float k, float Y, float mn, float mx) {
    if (!(Y > kSatEaseBlack)) return k;
    float S = 1 - mn / Y;
    // S is how far the colour has gone toward a channel at 0 or at 1, whichever is nearer: Y 0.5,
    // mn 0.25 and mx 0.6 give 0.5 and 0.2, so 0.5 counts.
    const float U = Y < kSatEaseWhite ? (mx - Y) / (1 - Y) : 1.0f;
    S = std::max(S, U);
    if (!(S > 0)) return k;
    S = std::min(S, 1.0f);
    const float a = kSatEaseSteps * S;
    // The columns cover k from 1 to 2, and a larger k reads the last: k 1.25 gives b 2.5, halfway
    // between columns 2 and 3.
    const float b = std::min(kSatEaseSteps * (k - 1), static_cast<float>(kSatEaseSteps));
    const int i = std::min(static_cast<int>(a), kSatEaseSteps - 1);
    const int j = std::min(static_cast<int>(b), kSatEaseSteps - 1);
    const float fa = a - static_cast<float>(i);
    const float fb = b - static_cast<float>(j);
    const auto& t = satEaseTable;
    const float upper = t[i][j] + (t[i][j + 1] - t[i][j]) * fb;
    const float lower = t[i + 1][j] + (t[i + 1][j + 1] - t[i + 1][j]) * fb;
    return upper + (lower - upper) * fa;
}

namespace {

// Where a value lands on an axis of n points; clamped to the axis, NaN at its start.
inline float axisPosition(float v, float lo, float k, int n) {
    const float x = (v - lo) * k;
    // The negated test also catches NaN, which must not reach the callers' casts to int.
    if (!(x > 0)) return 0;
    const float last = static_cast<float>(n - 1);
    return x < last ? x : last;
}

}  // namespace

Rgb lutApply(const Lut& lut, const Rgb& colour) {
    Rgb c = colour;
    const float* data = lut.data.data();
    if (lut.n1 > 0) {
        for (int ch = 0; ch < 3; ++ch) {
            const float x = axisPosition(c[ch], lut.lo1[ch], lut.k1[ch], lut.n1);
            const int j = std::min(static_cast<int>(x), lut.n1 - 2);
            const float below = data[3 * j + ch];
            c[ch] = below + (data[3 * j + 3 + ch] - below) * (x - static_cast<float>(j));
        }
    }
    if (lut.n3 > 0) {
        const int n = lut.n3;
        const float* points = data + 3 * static_cast<size_t>(lut.n1);
        int cell[3];
        float f[3];
        for (int axis = 0; axis < 3; ++axis) {
            const float x = axisPosition(c[axis], lut.lo3[axis], lut.k3[axis], n);
            cell[axis] = std::min(static_cast<int>(x), n - 2);
            f[axis] = x - static_cast<float>(cell[axis]);
        }
        // The cell's eight corners, from its lowest: one step along red, green and blue.
        const size_t dr = 3, dg = 3 * static_cast<size_t>(n), db = dg * static_cast<size_t>(n);
        // Red runs fastest, then green, then blue: with n 33, cell (1, 2, 3) is point 3334, at
        // float 10002.
        const float* p = points + 3 * ((static_cast<size_t>(cell[2]) * n + cell[1]) * n + cell[0]);
        for (int ch = 0; ch < 3; ++ch) {
            const float* q = p + ch;
            // Along red, then green, then blue.
            const float c00 = q[0] + (q[dr] - q[0]) * f[0];
            const float c10 = q[dg] + (q[dg + dr] - q[dg]) * f[0];
            const float c01 = q[db] + (q[db + dr] - q[db]) * f[0];
            const float c11 = q[db + dg] + (q[db + dg + dr] - q[db + dg]) * f[0];
            const float c0 = c00 + (c10 - c00) * f[1];
            const float c1 = c01 + (c11 - c01) * f[1];
            c[ch] = c0 + (c1 - c0) * f[2];
        }
    }
    return c;
}

}  // namespace tolvar
