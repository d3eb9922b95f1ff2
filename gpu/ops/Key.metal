// The HSL key on the card: the weight of a colour, and the mask view.

// A hue range "full" when it covers the circle: a grey pixel is not excluded by it.
inline bool hueRangeFull(float lo, float hi) { return lo <= hi ? hi - lo >= kFullHueRange : lo - hi <= kFullHueGap; }

// Distance along the hue circle, 0..1.
inline float circleDistance(float d) { return d - floor(d); }

// Weight of one range (1 saturation, 2 luma): 1 inside, fading to 0 over the softness outside.
inline float keyRange(constant GP& g, float v, int range) {
    float lo = g.keyLo[range];
    float hi = g.keyHi[range];
    if (v < lo) return g.keyLs[range] > 0 ? smooth01(1 - (lo - v) / g.keyLs[range]) : 0.0f;
    if (v > hi) return g.keyHs[range] > 0 ? smooth01(1 - (v - hi) / g.keyHs[range]) : 0.0f;
    return 1;
}

inline float keyOf(constant GP& g, float3 c) {
    if (g.keyAll) return 1;
    float2 hs = hueSat(c);
    float m = 1;
    if (g.keyOn[0]) {
        float lo = g.keyLo[0];
        float hi = g.keyHi[0];
        float h = hs.x;
        // A grey pixel has no hue: only a full range lets it through.
        if (hs.y <= 0 && !hueRangeFull(lo, hi)) return g.invert ? 1.0f : 0.0f;
        bool inside = lo <= hi ? (lo <= h && h <= hi) : (h >= lo || h <= hi);
        if (!inside) {
            float dl = circleDistance(lo - h);
            float dh = circleDistance(h - hi);
            float wl = g.keyLs[0] > 0 ? smooth01(1 - dl / g.keyLs[0]) : 0.0f;
            float wh = g.keyHs[0] > 0 ? smooth01(1 - dh / g.keyHs[0]) : 0.0f;
            m = m * max(wl, wh);
        }
    }
    if (g.keyOn[1]) m = m * keyRange(g, hs.y, 1);
    if (g.keyOn[2]) m = m * keyRange(g, clamp01(luma3(c)), 2);
    return g.invert ? 1 - m : m;
}

inline float3 shownMask(constant GP& g, float3 c, float m) {
    if (g.maskMode <= 0) {  // Color/Gray
        float Y = luma3(c);
        return float3(Y + (c.x - Y) * m, Y + (c.y - Y) * m, Y + (c.z - Y) * m);
    }
    if (g.maskMode == 1) return float3(c.x * m, c.y * m, c.z * m);  // Color/Black
    return float3(m, m, m);                                          // White/Black
}
