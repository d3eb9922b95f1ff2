// The colour wheels on the card.

// One channel of the colour wheels, computed where its table does not reach.
inline float wheelSlow(float lift, float gammaPow, float gainW, float x) {
    x = x + lift * (1 - x);
    if (x > 0 && gammaPow != 1) x = pow(x, gammaPow);
    float y = x * gainW;
    if (!(gainW > 1 && y > GAIN_KNEE)) return y;
    if (y >= gainW) return 1 + (y - gainW) / gainW;
    float room = 1 - GAIN_KNEE;
    float power = (gainW - GAIN_KNEE) / room;
    return GAIN_KNEE + room * (1 - pow(1 - (y - GAIN_KNEE) / (gainW - GAIN_KNEE), power));
}

inline float wheelCh(constant GP& g, device const float* T, int ch, float x) {
    float a = (x - kWheelTableStart) * wheelTableScale();
    if (a >= 0 && a < float(kWheelTableN)) {
        int i = int(a);
        int o = g.oWheel[ch];
        return T[o + i] + (T[o + i + 1] - T[o + i]) * (a - float(i));
    }
    return wheelSlow(g.lift[ch], g.gammaPow[ch], g.gainW[ch], x);
}

inline float3 wheelsPx(constant GP& g, device const float* T, float3 c) {
    return float3(wheelCh(g, T, 0, c.x), wheelCh(g, T, 1, c.y), wheelCh(g, T, 2, c.z));
}
