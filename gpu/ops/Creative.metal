// Creative on the card: Faded Film, Sharpen, Vibrance, Saturation and the tints.

inline float3 fadePx(constant GP& g, device const float* T, float3 c) {
    float3 l = toLight(g, T, c);
    float yv = lightToVideo(g, T, luma3(l));
    float lift = through(T, g.oFadeL, kTableN, yv);
    float gain = through(T, g.oFade, kTableN, yv);
    return float3(lightToVideo(g, T, (l.x + lift) * gain), lightToVideo(g, T, (l.y + lift) * gain),
                  lightToVideo(g, T, (l.z + lift) * gain));
}

// Bilinear in a vibrance grid: along the ratio in the two level rows, then along the level.
inline float2 readVibrance(device const float* T, int o, int i, int j, float fu, float fv) {
    int a = o + (i * kVibranceGridSize + j) * 2;
    int b = a + kVibranceGridSize * 2;
    float2 upper = float2(T[a] + (T[a + 2] - T[a]) * fv, T[a + 1] + (T[a + 3] - T[a + 1]) * fv);
    float2 lower = float2(T[b] + (T[b + 2] - T[b]) * fv, T[b + 1] + (T[b + 3] - T[b + 1]) * fv);
    return float2(upper.x + (lower.x - upper.x) * fu, upper.y + (lower.y - upper.y) * fu);
}

// Re-spreads the channels between a new darkest and brightest light value, so the hue stays.
inline float3 vibrancePx(constant GP& g, device const float* T, float3 c) {
    float mx = largest(c);
    float mn = smallest(c);
    if (mx <= kVibranceBlack) return c;
    float3 l = toLight(g, T, c);
    float lmx = largest(l);
    float lmn = smallest(l);
    float span = lmx - lmn;
    if (span <= kVibranceGreySpan) return c;
    float u = clamp01(mx) * kVibranceCells;
    float v = clamp01(mn / mx) * kVibranceCells;
    int i = min(int(u), kVibranceCells - 1);
    int j = min(int(v), kVibranceCells - 1);
    float fu = u - float(i);
    float fv = v - float(j);
    float2 plain = readVibrance(T, g.oVib, i, j, fu, fv);
    float vmx = mx * plain.x;
    float nmx = videoToLight(g, T, vmx);
    float nmn = videoToLight(g, T, vmx * plain.y);
    if (g.vibrance > 0) {
        // Skin protection: full between kSkinFullLow and kSkinFullHigh degrees of hue with red largest, none
        // beyond kSkinNoneLow and kSkinNoneHigh.
        float p = 0;
        if (c.x >= c.y && c.x >= c.z) {
            float deg = kDegreesPerSextant * (c.y - c.z) / (mx - mn);
            p = deg < 0 ? clamp01((deg - kSkinNoneLow) / (kSkinFullLow - kSkinNoneLow))
                        : clamp01((kSkinNoneHigh - deg) / (kSkinNoneHigh - kSkinFullHigh));
        }
        if (p < 1) {
            float2 strong = readVibrance(T, g.oVibU, i, j, fu, fv);
            float xm = videoToLight(g, T, mx * strong.x);
            float xn = videoToLight(g, T, mx * strong.x * strong.y);
            nmx = xm + (nmx - xm) * p;
            nmn = xn + (nmn - xn) * p;
        }
    }
    nmn = nmn + min(lmn, 0.0f);
    float k = (nmx - nmn) / span;
    return float3(lightToVideo(g, T, nmn + (l.x - lmn) * k), lightToVideo(g, T, nmn + (l.y - lmn) * k),
                  lightToVideo(g, T, nmn + (l.z - lmn) * k));
}

inline float tintFactor(constant GP& g, int ch, float ws, float wh) {
    return (1 + ws * g.tintS[ch] + ws * ws * g.tintS2[ch]) * (1 + wh * g.tintH[ch] + wh * wh * g.tintH2[ch]);
}

inline float3 tintsPx(constant GP& g, device const float* T, float3 c) {
    float t = clamp01(luma3(c) + g.tintBal);
    float ws = pow(1 - t, g.tintSP);
    float wh = t;
    return float3(lightToVideo(g, T, videoToLight(g, T, c.x) * tintFactor(g, 0, ws, wh)),
                  lightToVideo(g, T, videoToLight(g, T, c.y) * tintFactor(g, 1, ws, wh)),
                  lightToVideo(g, T, videoToLight(g, T, c.z) * tintFactor(g, 2, ws, wh)));
}

inline float3 creativePx(constant GP& g, device const float* T, float3 c, float3 d) {
    if (g.fadeOn) c = fadePx(g, T, c);
    if (g.sharpen != 0) c = sharpenPx(g, T, c, g.sharpen, d);
    if (g.vibrance != 0) c = vibrancePx(g, T, c);
    if (g.creativeSat != 1) c = saturateVideo(g, T, c, g.creativeSat);
    if (g.tintsOn) c = tintsPx(g, T, c);
    return c;
}
