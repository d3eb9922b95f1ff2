// The LUT reader on the card, which the Input LUT and the Look share: a colour through a LUT's own buffer.

// Where a value lands on an axis of n points; clamped to the axis, NaN at its start.
inline float axisPosition(float v, float lo, float k, int n) {
    float x = (v - lo) * k;
    if (!(x > 0)) return 0;
    float last = float(n - 1);
    return x < last ? x : last;
}

// A colour through a loaded LUT: its 1D rows first (when present), then its 3D table, trilinearly.
inline float3 lutApply(device const float* L, int n1, int n3, constant float* lo1, constant float* k1,
                       constant float* lo3, constant float* k3, float3 colour) {
    float c[3] = {colour.x, colour.y, colour.z};
    if (n1 > 0) {
        for (int ch = 0; ch < 3; ++ch) {
            float x = axisPosition(c[ch], lo1[ch], k1[ch], n1);
            int j = min(int(x), n1 - 2);
            float below = L[3 * j + ch];
            c[ch] = below + (L[3 * j + 3 + ch] - below) * (x - float(j));
        }
    }
    if (n3 > 0) {
        int cell[3];
        float f[3];
        for (int axis = 0; axis < 3; ++axis) {
            float x = axisPosition(c[axis], lo3[axis], k3[axis], n3);
            cell[axis] = min(int(x), n3 - 2);
            f[axis] = x - float(cell[axis]);
        }
        // The cell's eight corners, from its lowest: one step along red, green and blue.
        int dr = 3;
        int dg = 3 * n3;
        int db = dg * n3;
        int p = 3 * n1 + 3 * ((cell[2] * n3 + cell[1]) * n3 + cell[0]);
        for (int ch = 0; ch < 3; ++ch) {
            int q = p + ch;
            // Along red, then green, then blue.
            float c00 = L[q] + (L[q + dr] - L[q]) * f[0];
            float c10 = L[q + dg] + (L[q + dg + dr] - L[q + dg]) * f[0];
            float c01 = L[q + db] + (L[q + db + dr] - L[q + db]) * f[0];
            float c11 = L[q + db + dg] + (L[q + db + dg + dr] - L[q + db + dg]) * f[0];
            float c0 = c00 + (c10 - c00) * f[1];
            float c1 = c01 + (c11 - c01) * f[1];
            c[ch] = c0 + (c1 - c0) * f[2];
        }
    }
    return float3(c[0], c[1], c[2]);
}
