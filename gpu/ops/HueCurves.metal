// The hue curves on the card.

inline float readCurve(constant GP& g, device const float* T, int curve, float v, bool wrap) {
    return readHue(T, g.oHc[curve], kHueCurveN, v, wrap);
}

inline float3 hueCurvesPx(constant GP& g, device const float* T, float3 c) {
    float sat = hueSat(c).y;                // video
    float hue = hueSat(toLight(g, T, c)).x;  // the curves read the hue in light
    float Y = luma3(c);

    // The saturation factor is read before the Hue vs Hue turn and applied after it.
    float satK = 1;
    if (g.hcOn[HueVsSat]) satK *= 2 * readCurve(g, T, HueVsSat, hue, true);
    if (g.hcOn[LumaVsSat]) satK *= 2 * readCurve(g, T, LumaVsSat, Y, false);
    if (g.hcOn[SatVsSat]) {
        float dr = c.x - Y;
        float db = c.z - Y;
        satK *= 2 * readCurve(g, T, SatVsSat, min(1.0f, SATSAT_X * sqrt(dr * dr + db * db)), false);
    }

    if (g.hcOn[HueVsHue]) {
        float turn = kHueCurveRest - readCurve(g, T, HueVsHue, hue, true);
        if (turn != 0) {
            // A rotation about the grey axis, then the video luma restored.
            float Y0 = luma3(c);
            float a = turn * kTurnRadians;
            float co = cos(a);
            float sn = sin(a) * kInverseSqrt3;
            float m = (c.x + c.y + c.z) / 3 * (1 - co);
            float3 n = float3(c.x * co + (c.z - c.y) * sn + m, c.y * co + (c.x - c.z) * sn + m,
                              c.z * co + (c.y - c.x) * sn + m);
            float fix = Y0 - luma3(n);
            c = float3(n.x + fix, n.y + fix, n.z + fix);
        }
    }

    if (satK != 1) {
        float3 l = toLight(g, T, c);
        float YL = luma3(l);
        l = float3(YL + (l.x - YL) * satK, YL + (l.y - YL) * satK, YL + (l.z - YL) * satK);
        if (satK > 1) l = float3(max(l.x, 0.0f), max(l.y, 0.0f), max(l.z, 0.0f));
        c = toVideo(g, T, l);
    }

    if (g.hcOn[HueVsLuma]) {
        float y = (readCurve(g, T, HueVsLuma, hue, true) - kHueCurveRest) * 2;
        if (y != 0) {
            float delta = y * Y * min(1.0f, sat / HUE_LUMA_SAT);
            c = float3(c.x + delta, c.y + delta, c.z + delta);
        }
    }
    return c;
}
