// The HSL correction on the card.

// The curve acts on the luma only and scales all channels alike in light.
inline float3 hslContrastPx(constant GP& g, device const float* T, float3 x) {
    float3 l = toLight(g, T, x);
    float Y = luma3(l);
    if (!(Y > kContrastBlack)) return x;
    float k = g.hslContrast;
    float P = kContrastPivot;
    float v = clamp01(lightToVideo(g, T, Y));
    float target = v < P ? P * pow(v / P, k) : 1 - P * pow((1 - v) / P, k);
    float gain = videoToLight(g, T, target) / Y;
    l = l * gain;
    return toVideo(g, T, saturateLight(g, T, l, g.hslConSat));
}

inline float hslWheel(constant GP& g, int ch, float x) {
    float v = x + g.hslLift[ch] * (1 - x);
    if (v > 0 && g.hslPow[ch] != 1) v = pow(v, g.hslPow[ch]);
    return v * g.hslGainW[ch];  // no highlight knee, unlike the main wheels
}

inline float3 hslCorrection(constant GP& g, device const float* T, float3 x, float3 d) {
    x = float3(x.x + g.hslAdd[0], x.y + g.hslAdd[1], x.z + g.hslAdd[2]);
    if (g.hsl3) x = float3(hslWheel(g, 0, x.x), hslWheel(g, 1, x.y), hslWheel(g, 2, x.z));
    if (g.hslGain[0] != 1 || g.hslGain[1] != 1 || g.hslGain[2] != 1)
        x = float3(lightToVideo(g, T, videoToLight(g, T, x.x) * g.hslGain[0]),
                   lightToVideo(g, T, videoToLight(g, T, x.y) * g.hslGain[1]),
                   lightToVideo(g, T, videoToLight(g, T, x.z) * g.hslGain[2]));
    if (g.hslContrast != 1) x = hslContrastPx(g, T, x);
    if (g.hslSharpen != 0) x = sharpenPx(g, T, x, g.hslSharpen, d);
    if (g.hslSat != 1) x = saturateVideo(g, T, x, g.hslSat);
    return x;
}
