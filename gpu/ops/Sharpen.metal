// Sharpen on the card: the detail added or mixed in, read from the blur of tcSoftAcross (softDelta).

// Sharpening takes the luminance of the detail only; softening (s < 0) moves each channel toward its blur.
inline float3 sharpenPx(constant GP& g, device const float* T, float3 c, float s, float3 d) {
    float3 l = toLight(g, T, c);
    if (s > 0) {
        float dy = luma3(d);
        l = l - s * dy;
    } else {
        l = l - s * d;
    }
    return toVideo(g, T, l);
}
