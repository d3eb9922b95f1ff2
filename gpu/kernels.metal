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

// ---- What the CPU and the card share: blocks, slots, passes and constants ----------------------------------

#include "maths/Colour.h"
#include "processor/StageConstants.h"
#include "gpu/CardInterface.h"
#include "compare/Divider.h"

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

inline float videoToLight(constant GP& g, device const float* T, float v) {
    if (v >= 0 && v <= 1) return readTable(T, g.oDec, kTableN, v);
    return copysign(pow(fabs(v), kGamma), v);
}

inline float lightToVideo(constant GP& g, device const float* T, float l) {
    if (l >= 0 && l <= 1) return readTable(T, g.oEnc, kTableN, sqrt(sqrt(l)));
    return copysign(pow(fabs(l), 1.0f / kGamma), l);
}

inline float3 toLight(constant GP& g, device const float* T, float3 c) {
    return float3(videoToLight(g, T, c.x), videoToLight(g, T, c.y), videoToLight(g, T, c.z));
}

inline float3 toVideo(constant GP& g, device const float* T, float3 l) {
    return float3(lightToVideo(g, T, l.x), lightToVideo(g, T, l.y), lightToVideo(g, T, l.z));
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
    float a = z * (kAtan1 + z2 * (kAtan3 + z2 * (kAtan5 + z2 * (kAtan7 + z2 * (kAtan9 + z2 * kAtan11)))));
    if (ay > ax) a = kHalfPi - a;
    if (x < 0) a = kPi - a;
    return y < 0 ? -a : a;
}

// Hue in turns (red 0, green 1/3, blue 2/3) and saturation 0..1.
inline float2 hueSat(float3 c) {
    float mx = largest(c);
    float mn = smallest(c);
    float s = mx > kHueBlack ? clamp01((mx - mn) / mx) : 0.0f;
    float h = quickAtan2(kHalfSqrt3 * (c.y - c.z), c.x - 0.5f * (c.y + c.z)) * kInverseTurn;
    if (h < 0) h += 1;
    if (!(h < 1)) h = 0;
    return float2(h, s);
}

// The saturation factor actually applied when k > 1 is asked of a light colour with luma Y.
inline float satEase(constant GP& g, device const float* T, float k, float Y, float mn, float mx) {
    if (!(Y > kSatEaseBlack)) return k;
    float S = 1 - mn / Y;
    float U = Y < kSatEaseWhite ? (mx - Y) / (1 - Y) : 1.0f;
    S = max(S, U);
    if (!(S > 0)) return k;
    S = min(S, 1.0f);
    float a = kSatEaseSteps * S;
    float b = min(kSatEaseSteps * (k - 1), float(kSatEaseSteps));
    int i = min(int(a), kSatEaseSteps - 1);
    int j = min(int(b), kSatEaseSteps - 1);
    float fa = a - float(i);
    float fb = b - float(j);
    int o = g.oSatEase + kSatEaseSize * i + j;
    int below = o + kSatEaseSize;
    float upper = T[o] + (T[o + 1] - T[o]) * fb;
    float lower = T[below] + (T[below + 1] - T[below]) * fb;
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

#include "gpu/ops/Sharpen.metal"
#include "gpu/ops/Luts.metal"

// ---- Stage A -------------------------------------------------------------------------------------------------

#include "gpu/ops/LogView.metal"
#include "gpu/ops/InputLut.metal"
#include "gpu/ops/Basic.metal"
#include "gpu/ops/Midtones.metal"
#include "gpu/ops/Look.metal"
#include "gpu/ops/Creative.metal"
#include "gpu/ops/RgbCurves.metal"
#include "gpu/ops/HueCurves.metal"
#include "gpu/ops/ColourWheels.metal"
// Everything a pixel goes through before the key, in the processor's order (TOLVAR_COLOUR_STEPS): each step
// under its gate, named as the processor's scalar step with Px for Run.
inline float3 stageA(constant GP& g, device const float* T, device const float* LI, device const float* LK,
                     float3 c, float3 d) {
    if (g.logMix > 0) c = logViewPx(g, c);
    if (g.inOn) c = inputLutPx(g, LI, c);
    if (g.basic) c = basicPx(g, T, c);
    if (g.midPow != 1) c = midtonesPx(g, c);
    if (g.lookOn) c = lookPx(g, LK, c);
    if (g.creative) c = creativePx(g, T, c, d);
    if (g.rgbCurves) c = rgbCurvesPx(g, T, c);
    if (g.hueCurves) c = hueCurvesPx(g, T, c);
    if (g.wheels) c = wheelsPx(g, T, c);
    return c;
}

// ---- The key ---------------------------------------------------------------------------------------------------

#include "gpu/ops/Key.metal"

// ---- Stage B -----------------------------------------------------------------------------------------------------

#include "gpu/ops/HslCorrection.metal"

#include "gpu/ops/Vignette.metal"
// The HSL correction blended by the key weight, the mask view, and the vignette.
inline float3 stageB(constant GP& g, device const float* T, float3 c, float m, float vs, float3 d) {
    if (g.hsl) {
        float3 corrected = hslCorrection(g, T, c, d);
        c = float3(c.x + (corrected.x - c.x) * m, c.y + (corrected.y - c.y) * m, c.z + (corrected.z - c.z) * m);
        if (g.showMask) return shownMask(g, c, m);  // the mask view takes no vignette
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

inline float lightByPower(float v) { return copysign(pow(fabs(v), kGamma), v); }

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
            row[i] = float3(lightByPower(p.z), lightByPower(p.y), lightByPower(p.x));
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
    int t = compareLine(q.w);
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
