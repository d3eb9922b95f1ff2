// The offset from a rounded outline's corner ellipse, solved by Newton's method: one at a time, and a grid
// row's worth at once on the widest vector unit this processor has, with the same steps and the same bits.
#pragma once

namespace tolvar {

// Offset g with f^2 / (cx + g)^2 + e^2 / (cy + g)^2 = 1, for f, e > 0.
double ellipseOffset(double f, double e, double cx, double cy);

// g[i] = ellipseOffset(f[i], e, cx, cy) for i < count.
void ellipseOffsets(const double* f, double e, double cx, double cy, int count, double* g);

}  // namespace tolvar
