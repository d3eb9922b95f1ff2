// The log view on the card: the display curve evaluated, where the processor reads its table.

// A log code value to its light, shown as video (the processor samples this curve into its log table).
inline float logShow(float v) {
    float light = LOG_GREY_LIGHT * (pow(10.0f, (v - LOG_GRAY) / LOG_RANGE) - LOG_FLOOR) / LOG_SPAN;
    if (light <= 0) return 0;
    float t = pow(light, LOG_SHOW_G);
    float shown = LOG_SHOW_A * t / (t + LOG_SHOW_B);
    return shown < 1 ? shown : 1.0f;  // also where a huge value makes the ratio NaN
}

inline float3 logViewPx(constant GP& g, float3 c) {
    float3 q = float3(logShow(c.x), logShow(c.y), logShow(c.z));
    float Y = luma3(q);
    q = float3(Y + (q.x - Y) * LOG_SAT, Y + (q.y - Y) * LOG_SAT, Y + (q.z - Y) * LOG_SAT);
    return mix3(c, q, g.logMix);
}
