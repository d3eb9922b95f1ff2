// The RGB curves on the card: each channel through its table (the channel curve, then Master).

inline float3 rgbCurvesPx(constant GP& g, device const float* T, float3 c) {
    return float3(through(T, g.oF[0], kTableN, c.x), through(T, g.oF[1], kTableN, c.y),
                  through(T, g.oF[2], kTableN, c.z));
}
