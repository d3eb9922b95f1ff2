// Midtones on the card.

// Midtones: the power itself inside 0..1, where the processor reads its table of it.
inline float midT(constant GP& g, float v) { return v > 0 && v < 1 ? pow(v, g.midPow) : v; }

inline float3 midtonesPx(constant GP& g, float3 c) { return float3(midT(g, c.x), midT(g, c.y), midT(g, c.z)); }
