// Tolvar Color on the graphics card: the colour pipeline of the processor, step for step in the same order
// and under the same names (stageA, keyOf, stageB and their helpers), plus the card's own passes: the
// sharpen blur across (tcSoftAcross), the mask blur and edge step (tcBlur, tcEdge) and the comparison view
// (tcCompare). A change to a step here is a change to the processor's step of the same name, and back.
//
// Pixels are blue, green, red, alpha, as four 32-bit or four 16-bit floats; rows are counted in pixels.
// All arithmetic is 32-bit float. The source keeps to the subset that gpu/MetalCompat.h also declares for C++.
//
// Where the card computes differently from the processor: logShow is evaluated, not read from a table;
// Midtones raise to midPow directly; the sharpen blur brings the source into light by the exact power.

#if defined(__METAL_VERSION__)
#include <metal_stdlib>
using namespace metal;
#endif

// ---- What the CPU and the card share: blocks, slots, passes and the processor's constants ----------------

#include "maths/Colour.h"
#include "processor/StageConstants.h"
#include "gpu/CardInterface.h"

constant float DIVIDER = 0.8f;  // grey of the comparison divider

// ---- Table readers ----------------------------------------------------------------------------------------

// Linear read of a table of n intervals over 0..1; the end intervals extend beyond 0..1.
inline float readTable(device const float* T, int o, int n, float v) {
    float a = v * float(n);
    int i = a > 0 ? (a < float(n - 1) ? int(a) : n - 1) : 0;
    return T[o + i] + (T[o + i + 1] - T[o + i]) * (a - float(i));
}

// A 0..1 curve continued with slope 1 outside 0..1; NaN reads as 0.
inline float through(device const float* T, int o, int n, float v) {
    if (!(v > 0)) return T[o] + (isnan(v) ? 0.0f : v);
    if (v >= 1) return T[o + n] + (v - 1);
    return readTable(T, o, n, v);
}

// Hue inputs wrap (anything outside 0..1 or NaN reads at 0); luma and saturation inputs are clamped.
inline float readHue(device const float* T, int o, int n, float v, bool wrap) {
    float a;
    if (wrap) {
        a = v * float(n);
        if (!(a >= 0) || a >= float(n)) a = 0;
    } else {
        a = (v > 0 ? (v < 1 ? v : 1.0f) : 0.0f) * float(n);
    }
    int i = int(a) < n - 1 ? int(a) : n - 1;
    return T[o + i] + (T[o + i + 1] - T[o + i]) * (a - float(i));
}

inline float vigLin(constant GP& g, device const float* T, float v) {
    if (v >= 0 && v <= 1) return readTable(T, g.oDec, g.tableN, v);
    return copysign(pow(fabs(v), g.gamma), v);
}

inline float vigVid(constant GP& g, device const float* T, float l) {
    if (l >= 0 && l <= 1) return readTable(T, g.oEnc, g.tableN, sqrt(sqrt(l)));
    return copysign(pow(fabs(l), 1.0f / g.gamma), l);
}

inline float3 toLight(constant GP& g, device const float* T, float3 c) {
    return float3(vigLin(g, T, c.x), vigLin(g, T, c.y), vigLin(g, T, c.z));
}

inline float3 toVideo(constant GP& g, device const float* T, float3 l) {
    return float3(vigVid(g, T, l.x), vigVid(g, T, l.y), vigVid(g, T, l.z));
}

// ---- Pixel functions ----------------------------------------------------------------------------------------

inline float luma3(float3 c) { return kLumaR * c.x + kLumaG * c.y + kLumaB * c.z; }

inline float clamp01(float t) { return t > 0 ? (t < 1 ? t : 1.0f) : 0.0f; }

inline float smooth01(float t) {
    t = clamp01(t);
    return t * t * (3 - 2 * t);
}

inline float largest(float3 c) { return max(c.x, max(c.y, c.z)); }
inline float smallest(float3 c) { return min(c.x, min(c.y, c.z)); }

inline float3 mix3(float3 from, float3 to, float t) { return from + (to - from) * t; }
inline float4 mix4(float4 from, float4 to, float t) { return from + (to - from) * t; }

inline float quickAtan2(float y, float x) {
    float ax = fabs(x);
    float ay = fabs(y);
    float mx = max(ax, ay);
    float mn = min(ax, ay);
    if (!(mx > 0)) return 0;
    float z = mn / mx;
    float z2 = z * z;
    float a = z * (0.99997726f +
                   z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f + z2 * -0.01172120f)))));
    if (ay > ax) a = 1.5707963f - a;
    if (x < 0) a = 3.1415927f - a;
    return y < 0 ? -a : a;
}

// Hue in turns (red 0, green 1/3, blue 2/3) and saturation 0..1.
inline float2 hueSat(float3 c) {
    float mx = largest(c);
    float mn = smallest(c);
    float s = mx > 1e-6f ? clamp01((mx - mn) / mx) : 0.0f;
    float h = quickAtan2(0.8660254f * (c.y - c.z), c.x - 0.5f * (c.y + c.z)) * 0.15915494f;
    if (h < 0) h += 1;
    if (!(h < 1)) h = 0;
    return float2(h, s);
}

// The saturation factor actually applied when k > 1 is asked of a light colour with luma Y.
inline float satEase(constant GP& g, device const float* T, float k, float Y, float mn, float mx) {
    if (!(Y > 1e-6f)) return k;
    float S = 1 - mn / Y;
    float U = Y < 0.999999f ? (mx - Y) / (1 - Y) : 1.0f;
    S = max(S, U);
    if (!(S > 0)) return k;
    S = min(S, 1.0f);
    float a = 10 * S;
    float b = min(10 * (k - 1), 10.0f);
    int i = min(int(a), 9);
    int j = min(int(b), 9);
    float fa = a - float(i);
    float fb = b - float(j);
    int o = g.oSatEase + 11 * i + j;
    float upper = T[o] + (T[o + 1] - T[o]) * fb;
    float lower = T[o + 11] + (T[o + 12] - T[o + 11]) * fb;
    return upper + (lower - upper) * fa;
}

inline float3 saturateLight(constant GP& g, device const float* T, float3 l, float k) {
    float Y = luma3(l);
    if (k > 1) k = satEase(g, T, k, Y, smallest(l), largest(l));
    return float3(Y + (l.x - Y) * k, Y + (l.y - Y) * k, Y + (l.z - Y) * k);
}

inline float3 saturateVideo(constant GP& g, device const float* T, float3 c, float k) {
    return toVideo(g, T, saturateLight(g, T, toLight(g, T, c), k));
}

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

// Where a value lands on an axis of n points; clamped to the axis, NaN at its start.
inline float axisPosition(float v, float lo, float k, int n) {
    float x = (v - lo) * k;
    if (!(x > 0)) return 0;
    float last = float(n - 1);
    return x < last ? x : last;
}

// A colour through a loaded LUT: its 1D rows first (when present), then its 3D table, trilinearly.
inline float3 lutApply(device const float* L, int n1, int n3, constant float* lo1, constant float* k1,
                       constant float* lo3, constant float* k3, float3 colour) {
    float c[3] = {colour.x, colour.y, colour.z};
    if (n1 > 0) {
        for (int ch = 0; ch < 3; ++ch) {
            float x = axisPosition(c[ch], lo1[ch], k1[ch], n1);
            int j = min(int(x), n1 - 2);
            float below = L[3 * j + ch];
            c[ch] = below + (L[3 * j + 3 + ch] - below) * (x - float(j));
        }
    }
    if (n3 > 0) {
        int cell[3];
        float f[3];
        for (int axis = 0; axis < 3; ++axis) {
            float x = axisPosition(c[axis], lo3[axis], k3[axis], n3);
            cell[axis] = min(int(x), n3 - 2);
            f[axis] = x - float(cell[axis]);
        }
        // The cell's eight corners, from its lowest: one step along red, green and blue.
        int dr = 3;
        int dg = 3 * n3;
        int db = dg * n3;
        int p = 3 * n1 + 3 * ((cell[2] * n3 + cell[1]) * n3 + cell[0]);
        for (int ch = 0; ch < 3; ++ch) {
            int q = p + ch;
            // Along red, then green, then blue.
            float c00 = L[q] + (L[q + dr] - L[q]) * f[0];
            float c10 = L[q + dg] + (L[q + dg + dr] - L[q + dg]) * f[0];
            float c01 = L[q + db] + (L[q + db + dr] - L[q + db]) * f[0];
            float c11 = L[q + db + dg] + (L[q + db + dg + dr] - L[q + db + dg]) * f[0];
            float c0 = c00 + (c10 - c00) * f[1];
            float c1 = c01 + (c11 - c01) * f[1];
            c[ch] = c0 + (c1 - c0) * f[2];
        }
    }
    return float3(c[0], c[1], c[2]);
}

// ---- Stage A -------------------------------------------------------------------------------------------------

// A log code value to its light, shown as video (the processor samples this curve into its log table).
inline float logShow(float v) {
    float light = LOG_GREY_LIGHT * (pow(10.0f, (v - LOG_GRAY) / LOG_RANGE) - LOG_FLOOR) / LOG_SPAN;
    if (light <= 0) return 0;
    float t = pow(light, LOG_SHOW_G);
    float shown = LOG_SHOW_A * t / (t + LOG_SHOW_B);
    return shown < 1 ? shown : 1.0f;  // also where a huge value makes the ratio NaN
}

inline float3 logApply(constant GP& g, float3 c) {
    float3 q = float3(logShow(c.x), logShow(c.y), logShow(c.z));
    float Y = luma3(q);
    q = float3(Y + (q.x - Y) * LOG_SAT, Y + (q.y - Y) * LOG_SAT, Y + (q.z - Y) * LOG_SAT);
    return mix3(c, q, g.logMix);
}

// Tone, white balance and saturation, all in light.
inline float3 basicPx(constant GP& g, device const float* T, float3 c) {
    float3 l = toLight(g, T, c);
    if (g.toneOn) {
        // Tone moves the brightest and darkest channel and stretches the others between them, keeping hue.
        float omx = vigLin(g, T, through(T, g.oTone, g.tableN, largest(c)));
        float omn = vigLin(g, T, through(T, g.oTone, g.tableN, smallest(c)));
        float lmx = largest(l);
        float lmn = smallest(l);
        if (lmx - lmn > 1e-7f) {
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

// Midtones: the power itself inside 0..1, where the processor reads its table of it.
inline float midT(constant GP& g, float v) { return v > 0 && v < 1 ? pow(v, g.midPow) : v; }

inline float3 fadePx(constant GP& g, device const float* T, float3 c) {
    float3 l = toLight(g, T, c);
    float yv = vigVid(g, T, luma3(l));
    float lift = through(T, g.oFadeL, g.tableN, yv);
    float gain = through(T, g.oFade, g.tableN, yv);
    return float3(vigVid(g, T, (l.x + lift) * gain), vigVid(g, T, (l.y + lift) * gain),
                  vigVid(g, T, (l.z + lift) * gain));
}

// Bilinear in a vibrance grid: along the ratio in the two level rows, then along the level.
inline float2 readVibrance(device const float* T, int o, int i, int j, float fu, float fv) {
    int a = o + (i * 33 + j) * 2;
    int b = a + 33 * 2;
    float2 upper = float2(T[a] + (T[a + 2] - T[a]) * fv, T[a + 1] + (T[a + 3] - T[a + 1]) * fv);
    float2 lower = float2(T[b] + (T[b + 2] - T[b]) * fv, T[b + 1] + (T[b + 3] - T[b + 1]) * fv);
    return float2(upper.x + (lower.x - upper.x) * fu, upper.y + (lower.y - upper.y) * fu);
}

// Re-spreads the channels between a new darkest and brightest light value, so the hue stays.
inline float3 vibrancePx(constant GP& g, device const float* T, float3 c) {
    float mx = largest(c);
    float mn = smallest(c);
    if (mx <= 1e-6f) return c;
    float3 l = toLight(g, T, c);
    float lmx = largest(l);
    float lmn = smallest(l);
    float span = lmx - lmn;
    if (span <= 1e-9f) return c;
    float u = clamp01(mx) * 32;
    float v = clamp01(mn / mx) * 32;
    int i = min(int(u), 31);
    int j = min(int(v), 31);
    float fu = u - float(i);
    float fv = v - float(j);
    float2 plain = readVibrance(T, g.oVib, i, j, fu, fv);
    float vmx = mx * plain.x;
    float nmx = vigLin(g, T, vmx);
    float nmn = vigLin(g, T, vmx * plain.y);
    if (g.vibrance > 0) {
        // Skin protection: full between skinLo1 and skinHi1 degrees of hue with red largest, none beyond
        // skinLo0 and skinHi0.
        float p = 0;
        if (c.x >= c.y && c.x >= c.z) {
            float deg = 60 * (c.y - c.z) / (mx - mn);
            p = deg < 0 ? clamp01((deg - g.skinLo0) / (g.skinLo1 - g.skinLo0))
                        : clamp01((g.skinHi0 - deg) / (g.skinHi0 - g.skinHi1));
        }
        if (p < 1) {
            float2 strong = readVibrance(T, g.oVibU, i, j, fu, fv);
            float xm = vigLin(g, T, mx * strong.x);
            float xn = vigLin(g, T, mx * strong.x * strong.y);
            nmx = xm + (nmx - xm) * p;
            nmn = xn + (nmn - xn) * p;
        }
    }
    nmn = nmn + min(lmn, 0.0f);
    float k = (nmx - nmn) / span;
    return float3(vigVid(g, T, nmn + (l.x - lmn) * k), vigVid(g, T, nmn + (l.y - lmn) * k),
                  vigVid(g, T, nmn + (l.z - lmn) * k));
}

inline float tintFactor(constant GP& g, int ch, float ws, float wh) {
    return (1 + ws * g.tintS[ch] + ws * ws * g.tintS2[ch]) * (1 + wh * g.tintH[ch] + wh * wh * g.tintH2[ch]);
}

inline float3 tintsPx(constant GP& g, device const float* T, float3 c) {
    float t = clamp01(luma3(c) + g.tintBal);
    float ws = pow(1 - t, g.tintSP);
    float wh = t;
    return float3(vigVid(g, T, vigLin(g, T, c.x) * tintFactor(g, 0, ws, wh)),
                  vigVid(g, T, vigLin(g, T, c.y) * tintFactor(g, 1, ws, wh)),
                  vigVid(g, T, vigLin(g, T, c.z) * tintFactor(g, 2, ws, wh)));
}

inline float3 creativePx(constant GP& g, device const float* T, float3 c, float3 d) {
    if (g.fadeOn) c = fadePx(g, T, c);
    if (g.sharpen != 0) c = sharpenPx(g, T, c, g.sharpen, d);
    if (g.vibrance != 0) c = vibrancePx(g, T, c);
    if (g.creativeSat != 1) c = saturateVideo(g, T, c, g.creativeSat);
    if (g.tintsOn) c = tintsPx(g, T, c);
    return c;
}

// Curves: Hue vs Sat 0, Hue vs Hue 1, Hue vs Luma 2, Luma vs Sat 3, Sat vs Sat 4.
inline float readCurve(constant GP& g, device const float* T, int curve, float v, bool wrap) {
    return readHue(T, g.oHc[curve], g.hcN, v, wrap);
}

inline float3 hueCurvesPx(constant GP& g, device const float* T, float3 c) {
    float sat = hueSat(c).y;                // video
    float hue = hueSat(toLight(g, T, c)).x;  // the curves read the hue in light
    float Y = luma3(c);

    // The saturation factor is read before the Hue vs Hue turn and applied after it.
    float satK = 1;
    if (g.hcOn[0]) satK *= 2 * readCurve(g, T, 0, hue, true);
    if (g.hcOn[3]) satK *= 2 * readCurve(g, T, 3, Y, false);
    if (g.hcOn[4]) {
        float dr = c.x - Y;
        float db = c.z - Y;
        satK *= 2 * readCurve(g, T, 4, min(1.0f, SATSAT_X * sqrt(dr * dr + db * db)), false);
    }

    if (g.hcOn[1]) {
        float turn = 0.5f - readCurve(g, T, 1, hue, true);
        if (turn != 0) {
            // A rotation about the grey axis, then the video luma restored.
            float Y0 = luma3(c);
            float a = turn * 6.2831853f;
            float co = cos(a);
            float sn = sin(a) * 0.57735027f;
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

    if (g.hcOn[2]) {
        float y = (readCurve(g, T, 2, hue, true) - 0.5f) * 2;
        if (y != 0) {
            float delta = y * Y * min(1.0f, sat / g.hueLuma);
            c = float3(c.x + delta, c.y + delta, c.z + delta);
        }
    }
    return c;
}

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
    float a = (x - g.wheelLo) * (float(g.wheelN) / g.wheelSpan);
    if (a >= 0 && a < float(g.wheelN)) {
        int i = int(a);
        int o = g.oWheel[ch];
        return T[o + i] + (T[o + i + 1] - T[o + i]) * (a - float(i));
    }
    return wheelSlow(g.lift[ch], g.gammaPow[ch], g.gainW[ch], x);
}

// Everything a pixel goes through before the key, in the processor's order.
inline float3 stageA(constant GP& g, device const float* T, device const float* LI, device const float* LK,
                     float3 c, float3 d) {
    if (g.logMix > 0) c = logApply(g, c);
    if (g.inOn) c = lutApply(LI, g.in1, g.in3, g.inLo1, g.inK1, g.inLo3, g.inK3, c);
    if (g.basic) c = basicPx(g, T, c);
    if (g.midPow != 1) c = float3(midT(g, c.x), midT(g, c.y), midT(g, c.z));
    if (g.lookOn)
        c = mix3(c, lutApply(LK, g.look1, g.look3, g.lookLo1, g.lookK1, g.lookLo3, g.lookK3, c), g.lookMix);
    if (g.creative) c = creativePx(g, T, c, d);
    if (g.rgbCurves)
        c = float3(through(T, g.oF[0], g.tableN, c.x), through(T, g.oF[1], g.tableN, c.y),
                   through(T, g.oF[2], g.tableN, c.z));
    if (g.hueCurves) c = hueCurvesPx(g, T, c);
    if (g.wheels) c = float3(wheelCh(g, T, 0, c.x), wheelCh(g, T, 1, c.y), wheelCh(g, T, 2, c.z));
    return c;
}

// ---- The key ---------------------------------------------------------------------------------------------------

// A hue range "full" when it covers the circle: a grey pixel is not excluded by it.
inline bool hueRangeFull(float lo, float hi) { return lo <= hi ? hi - lo >= 0.999f : lo - hi <= 0.001f; }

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

// ---- Stage B -----------------------------------------------------------------------------------------------------

// The curve acts on the luma only and scales all channels alike in light.
inline float3 hslContrastPx(constant GP& g, device const float* T, float3 x) {
    float3 l = toLight(g, T, x);
    float Y = luma3(l);
    if (!(Y > 1e-6f)) return x;
    float k = g.hslContrast;
    float P = g.contrastPivot;
    float v = clamp01(vigVid(g, T, Y));
    float target = v < P ? P * pow(v / P, k) : 1 - P * pow((1 - v) / P, k);
    float gain = vigLin(g, T, target) / Y;
    l = l * gain;
    return toVideo(g, T, saturateLight(g, T, l, g.hslConSat));
}

inline float hslWheel(constant GP& g, int ch, float x) {
    float v = x + g.hslLift[ch] * (1 - x);
    if (v > 0 && g.hslPow[ch] != 1) v = pow(v, g.hslPow[ch]);
    return v * g.hslGainW[ch];  // no highlight knee, unlike the main wheels
}

inline float3 hslCorrection(constant GP& g, device const float* T, float3 x, float3 d) {
    x = float3(x.x + g.hslAdd[0], x.y + g.hslAdd[1], x.z + g.hslAdd[2]);
    if (g.hsl3) x = float3(hslWheel(g, 0, x.x), hslWheel(g, 1, x.y), hslWheel(g, 2, x.z));
    if (g.hslGain[0] != 1 || g.hslGain[1] != 1 || g.hslGain[2] != 1)
        x = float3(vigVid(g, T, vigLin(g, T, x.x) * g.hslGain[0]), vigVid(g, T, vigLin(g, T, x.y) * g.hslGain[1]),
                   vigVid(g, T, vigLin(g, T, x.z) * g.hslGain[2]));
    if (g.hslContrast != 1) x = hslContrastPx(g, T, x);
    if (g.hslSharpen != 0) x = sharpenPx(g, T, x, g.hslSharpen, d);
    if (g.hslSat != 1) x = saturateVideo(g, T, x, g.hslSat);
    return x;
}

inline float3 maskView(constant GP& g, float3 c, float m) {
    if (g.maskMode <= 0) {  // Color/Gray
        float Y = luma3(c);
        return float3(Y + (c.x - Y) * m, Y + (c.y - Y) * m, Y + (c.z - Y) * m);
    }
    if (g.maskMode == 1) return float3(c.x * m, c.y * m, c.z * m);  // Color/Black
    return float3(m, m, m);                                          // White/Black
}

// Signed distance from the vignette outline at output pixel (x, y); negative inside.
inline float vigTau(constant GP& g, device const float* T, float x, float y) {
    float au = min(fabs((x + g.vOffX) * g.vScale), 1.0f) * float(g.vtNU);
    float av = min(fabs((y + g.vOffY) * g.vScale) * g.vTauV, float(g.vtNV));
    int i = min(int(au), g.vtNU - 1);
    int j = min(int(av), g.vtNV - 1);
    float fu = au - float(i);
    float fv = av - float(j);
    int o = g.oVig + (g.vtNU + 1) * j + i;
    int below = o + g.vtNU + 1;
    float a = T[o] + (T[o + 1] - T[o]) * fu;
    float b = T[below] + (T[below + 1] - T[below]) * fu;
    return a + (b - a) * fv;
}

inline float vignetteChannel(constant GP& g, device const float* T, float l, float Y, float rho, float w) {
    float f = rho * ((1 - g.vK) * Y + g.vK * l);
    if (!(f > 0)) f = 0;  // a negative channel, or NaN, leaves as black light
    return vigVid(g, T, l + (f - l) * w);
}

inline float3 vignettePx(constant GP& g, device const float* T, float3 c, float vs) {
    float w = smooth01((vs + g.vHalf) * g.vInv);
    if (!(w > 0)) return c;
    float3 l = toLight(g, T, c);
    float Y = luma3(l);
    float rho = readTable(T, g.oVigGain, g.tableN, sqrt(sqrt(clamp01(Y))));
    return float3(vignetteChannel(g, T, l.x, Y, rho, w), vignetteChannel(g, T, l.y, Y, rho, w),
                  vignetteChannel(g, T, l.z, Y, rho, w));
}

// The HSL correction blended by the key weight, the mask view, and the vignette.
inline float3 stageB(constant GP& g, device const float* T, float3 c, float m, float vs, float3 d) {
    if (g.hsl) {
        float3 corrected = hslCorrection(g, T, c, d);
        c = float3(c.x + (corrected.x - c.x) * m, c.y + (corrected.y - c.y) * m, c.z + (corrected.z - c.z) * m);
        if (g.showMask) return maskView(g, c, m);  // the mask view takes no vignette
    }
    if (g.vignette) c = vignettePx(g, T, c, vs);
    return c;
}

// ---- Pixels in and out ----------------------------------------------------------------------------------------------

inline float4 loadPixel(device const float4* F, device const half4* H, int isHalf, int i) {
    return isHalf ? float4(H[i]) : F[i];
}

inline void storePixel(device float4* F, device half4* H, int isHalf, int i, float4 p) {
    if (isHalf)
        H[i] = half4(p);
    else
        F[i] = p;
}

inline float lightByPower(constant GP& g, float v) { return copysign(pow(fabs(v), g.gamma), v); }

// The sharpen blur's down half at output pixel (x, y), minus the source pixel in light.
inline float3 softDelta(constant GP& g, device const float* T, device const float4* soft, int x, int y,
                        float3 c) {
    int xx = min(x, g.sw - 1);
    int R = g.softR;
    float3 s = float3(0.0f);
    for (int k = -R; k <= R; ++k) {
        float wk = T[g.oSoftW + (k < 0 ? -k : k)];
        float4 p = soft[clamp(y + k, 0, g.sh - 1) * g.sw + xx];
        s = s + wk * float3(p.x, p.y, p.z);
    }
    float3 d = s - toLight(g, T, c);
    return float3(isnan(d.x) ? 0.0f : d.x, isnan(d.y) ? 0.0f : d.y, isnan(d.z) ? 0.0f : d.z);
}

// ---- Kernels ------------------------------------------------------------------------------------------------------

// The sharpen blur across (softAcross): a group of SOFT_GROUP threads takes 256 columns of one source row,
// brings them and softR columns either side into light once, then sums each column's taps.
kernel void tcSoftAcross(device const float4* srcF [[buffer(SOFT_SOURCE_F)]],
                         device const half4* srcH [[buffer(SOFT_SOURCE_H)]], device float4* soft [[buffer(SOFT_OUT)]],
                         constant GP& g [[buffer(SOFT_GP)]], device const float* T [[buffer(SOFT_TABLES)]], uint2 gid [[thread_position_in_grid]],
                         uint2 lid [[thread_position_in_threadgroup]],
                         uint2 group [[threadgroup_position_in_grid]]) {
    threadgroup float3 row[SOFT_GROUP + 2 * SOFT_REACH];
    int R = g.softR;
    int x0 = int(group.x) * SOFT_GROUP - R;
    int y = int(gid.y);
    int l = int(lid.x);
    if (y < g.sh) {
        for (int i = l; i < SOFT_GROUP + 2 * R; i += SOFT_GROUP) {
            float4 p = loadPixel(srcF, srcH, g.isHalf, y * g.srcPitch + clamp(x0 + i, 0, g.sw - 1));
            row[i] = float3(lightByPower(g, p.z), lightByPower(g, p.y), lightByPower(g, p.x));
        }
    }
    threadgroup_barrier(mem_flags::mem_threadgroup);
    int x = int(gid.x);
    if (x >= g.sw || y >= g.sh) return;
    int c = l + R;
    float3 s = T[g.oSoftW] * row[c];
    for (int k = 1; k <= R; ++k) s = s + T[g.oSoftW + k] * (row[c - k] + row[c + k]);
    soft[y * g.sw + x] = float4(s, 0.0f);
}

// The pipeline at one output pixel: whole (PASS_WHOLE), up to the key (PASS_KEY), or from the refined key
// (PASS_FINISH).
kernel void tcMain(device const float4* srcF [[buffer(MAIN_SOURCE_F)]], device const half4* srcH [[buffer(MAIN_SOURCE_H)]],
                   device float4* dstF [[buffer(MAIN_DEST_F)]], device half4* dstH [[buffer(MAIN_DEST_H)]],
                   constant GP& g [[buffer(MAIN_GP)]], device const float* T [[buffer(MAIN_TABLES)]],
                   device float* mask [[buffer(MAIN_MASK)]], device float4* mid [[buffer(MAIN_MID)]],
                   device const float* LI [[buffer(MAIN_INPUT_LUT)]], device const float* LK [[buffer(MAIN_LOOK)]],
                   device const float4* soft [[buffer(MAIN_SOFT)]], uint2 gid [[thread_position_in_grid]]) {
    int x = int(gid.x);
    int y = int(gid.y);
    if (x >= g.w || y >= g.h) return;
    float4 p = loadPixel(srcF, srcH, g.isHalf, y * g.srcPitch + x);
    float3 c = float3(p.z, p.y, p.x);
    float3 d = float3(0.0f);
    if (g.detail) d = softDelta(g, T, soft, x, y, c);
    float m;
    int at = y * g.w + x;
    if (g.mode == PASS_FINISH) {
        float4 a = mid[at];
        c = float3(a.x, a.y, a.z);
        m = mask[at];
    } else {
        c = stageA(g, T, LI, LK, c, d);
        m = g.hsl ? keyOf(g, c) : 1.0f;
        if (g.mode == PASS_KEY) {
            mask[at] = isnan(m) ? 0.0f : m;
            mid[at] = float4(c, 0.0f);
            return;
        }
    }
    float vs = g.vignette ? vigTau(g, T, float(x), float(y)) : 0.0f;
    c = stageB(g, T, c, m, vs, d);
    storePixel(dstF, dstH, g.isHalf, y * g.dstPitch + x, float4(c.z, c.y, c.x, p.w));
}

// One direction of a box blur over the key mask; the value at the edge repeats past the edge.
kernel void tcBlur(device const float* src [[buffer(BLUR_SOURCE)]], device float* dst [[buffer(BLUR_DEST)]],
                   constant BP& b [[buffer(MASK_BP)]], uint2 gid [[thread_position_in_grid]]) {
    int x = int(gid.x);
    int y = int(gid.y);
    if (x >= b.w || y >= b.h) return;
    float sum = 0;
    for (int k = -b.R; k <= b.R; ++k)
        sum += b.down ? src[clamp(y + k, 0, b.h - 1) * b.w + x] : src[y * b.w + clamp(x + k, 0, b.w - 1)];
    dst[y * b.w + x] = sum / float(2 * b.R + 1);
}

// The denoised mask re-contrasted, in place.
kernel void tcEdge(device float* m [[buffer(EDGE_MASK)]], constant BP& b [[buffer(MASK_BP)]],
                   uint2 gid [[thread_position_in_grid]]) {
    int x = int(gid.x);
    int y = int(gid.y);
    if (x >= b.w || y >= b.h) return;
    int at = y * b.w + x;
    m[at] = smooth01((m[at] - b.lo) / (b.hi - b.lo));
}

// Bilinear sample of the frame copy at (u, v), all four channels.
inline float4 sampleFrame(device const float4* F, device const half4* H, constant CP& q, float u, float v) {
    u = clamp(u, 0.0f, float(q.w - 1));
    v = clamp(v, 0.0f, float(q.h - 1));
    int x0 = int(u);
    int y0 = int(v);
    float fx = u - float(x0);
    float fy = v - float(y0);
    int x1 = min(x0 + 1, q.w - 1);
    int y1 = min(y0 + 1, q.h - 1);
    float4 top = mix4(loadPixel(F, H, q.isHalf, y0 * q.pitch + x0), loadPixel(F, H, q.isHalf, y0 * q.pitch + x1), fx);
    float4 bottom =
        mix4(loadPixel(F, H, q.isHalf, y1 * q.pitch + x0), loadPixel(F, H, q.isHalf, y1 * q.pitch + x1), fx);
    return mix4(top, bottom, fy);
}

// Bilinear sample of the reference (red, green, blue, 255 bytes) at (u, v), scaled to 0..1.
inline float4 sampleReference(device const uchar4* ref, constant CP& q, float u, float v) {
    u = clamp(u, 0.0f, float(q.rw - 1));
    v = clamp(v, 0.0f, float(q.rh - 1));
    int x0 = int(u);
    int y0 = int(v);
    float fx = u - float(x0);
    float fy = v - float(y0);
    int x1 = min(x0 + 1, q.rw - 1);
    int y1 = min(y0 + 1, q.rh - 1);
    float4 top = mix4(float4(ref[y0 * q.rw + x0]), float4(ref[y0 * q.rw + x1]), fx);
    float4 bottom = mix4(float4(ref[y1 * q.rw + x0]), float4(ref[y1 * q.rw + x1]), fx);
    return mix4(top, bottom, fy) * (1.0f / 255.0f);
}

// The comparison view: the reference beside (or over) the frame, a divider between them, black elsewhere.
kernel void tcCompare(device const float4* gF [[buffer(COMPARE_COPY_F)]], device const half4* gH [[buffer(COMPARE_COPY_H)]],
                      device float4* dF [[buffer(COMPARE_FRAME_F)]], device half4* dH [[buffer(COMPARE_FRAME_H)]],
                      device const uchar4* ref [[buffer(COMPARE_REFERENCE)]], constant CP& q [[buffer(COMPARE_CP)]],
                      uint2 gid [[thread_position_in_grid]]) {
    int x = int(gid.x);
    int y = int(gid.y);
    if (x >= q.w || y >= q.h) return;
    float4 out = float4(0.0f, 0.0f, 0.0f, 1.0f);
    int t = max(1, q.w / 960);  // compareLine: the divider's half-width
    if ((q.cx < q.w && q.cx - t <= x && x < q.cx + t) || (q.cy < q.h && q.cy - t <= y && y < q.cy + t)) {
        out = float4(DIVIDER, DIVIDER, DIVIDER, 1.0f);
    } else if (q.lx <= x && x < q.lx + q.lw && q.ly <= y && y < q.ly + q.lh && x < q.cx && y < q.cy) {
        float u = (float(x) + 0.5f - float(q.lx)) * (float(q.rw) / float(q.lw)) - 0.5f;
        float v = (float(y) + 0.5f - float(q.ly)) * (float(q.rh) / float(q.lh)) - 0.5f;
        float4 r = sampleReference(ref, q, u, v);
        out = float4(r.z, r.y, r.x, 1.0f);
    } else if (q.gx <= x && x < q.gx + q.gw && q.gy <= y && y < q.gy + q.gh) {
        float u = (float(x) + 0.5f - float(q.gx)) * (float(q.w) / float(q.gw)) - 0.5f;
        float v = (float(y) + 0.5f - float(q.gy)) * (float(q.h) / float(q.gh)) - 0.5f;
        out = sampleFrame(gF, gH, q, u, v);
    }
    storePixel(dF, dH, q.isHalf, y * q.pitch + x, out);
}
