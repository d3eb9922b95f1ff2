// The Look on the card: the colour through the LUT's own buffer, mixed in by Intensity.

inline float3 lookPx(constant GP& g, device const float* LK, float3 c) {
    return mix3(c, lutApply(LK, g.look1, g.look3, g.lookLo1, g.lookK1, g.lookLo3, g.lookK3, c), g.lookMix);
}
