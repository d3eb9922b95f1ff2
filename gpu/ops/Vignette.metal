// The vignette on the card.

// Signed distance from the vignette outline at output pixel (x, y); negative inside.
inline float vigTau(constant GP& g, device const float* T, float x, float y) {
    float au = min(fabs((x + g.vOffX) * g.vScale), 1.0f) * float(kVigGridColumnN);
    float av = min(fabs((y + g.vOffY) * g.vScale) * g.vTauV, float(kVigGridRowN));
    int i = min(int(au), kVigGridColumnN - 1);
    int j = min(int(av), kVigGridRowN - 1);
    float fu = au - float(i);
    float fv = av - float(j);
    int o = g.oVig + (kVigGridColumnN + 1) * j + i;
    int below = o + kVigGridColumnN + 1;
    float a = T[o] + (T[o + 1] - T[o]) * fu;
    float b = T[below] + (T[below + 1] - T[below]) * fu;
    return a + (b - a) * fv;
}

inline float vignetteChannel(constant GP& g, device const float* T, float l, float Y, float rho, float w) {
    float f = rho * ((1 - g.vK) * Y + g.vK * l);
    if (!(f > 0)) f = 0;  // a negative channel, or NaN, leaves as black light
    return lightToVideo(g, T, l + (f - l) * w);
}

inline float3 vignettePx(constant GP& g, device const float* T, float3 c, float vs) {
    float w = smooth01((vs + g.vHalf) * g.vInv);
    if (!(w > 0)) return c;
    float3 l = toLight(g, T, c);
    float Y = luma3(l);
    float rho = readTable(T, g.oVigGain, kTableN, sqrt(sqrt(clamp01(Y))));
    return float3(vignetteChannel(g, T, l.x, Y, rho, w), vignetteChannel(g, T, l.y, Y, rho, w),
                  vignetteChannel(g, T, l.z, Y, rho, w));
}
