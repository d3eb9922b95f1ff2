// The Input LUT on the card: the colour through the LUT's own buffer, whole.

inline float3 inputLutPx(constant GP& g, device const float* LI, float3 c) {
    return lutApply(LI, g.in1, g.in3, g.inLo1, g.inK1, g.inLo3, g.inK3, c);
}
