// Basic Correction on the card: tone, white balance and saturation, in light.

// Tone, white balance and saturation, all in light.
inline float3 basicPx(constant GP& g, device const float* T, float3 c) {
    float3 l = toLight(g, T, c);
    if (g.toneOn) {
        // Tone moves the brightest and darkest channel and stretches the others between them, keeping hue.
        float omx = videoToLight(g, T, through(T, g.oTone, kTableN, largest(c)));
        float omn = videoToLight(g, T, through(T, g.oTone, kTableN, smallest(c)));
        float lmx = largest(l);
        float lmn = smallest(l);
        if (lmx - lmn > kToneGreySpan) {
            float k = (omx - omn) / (lmx - lmn);
            l = float3(omn + (l.x - lmn) * k, omn + (l.y - lmn) * k, omn + (l.z - lmn) * k);
        } else {
            l = float3(omx, omx, omx);
        }
    }
    if (g.linGain) l = float3(l.x * g.gain[0], l.y * g.gain[1], l.z * g.gain[2]);
    if (g.basicSat != 1) l = saturateLight(g, T, l, g.basicSat);
    return toVideo(g, T, l);
}
