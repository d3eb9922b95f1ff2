/*
 * Draws the demo chart pixel by pixel, holds the demo grade as text and joins two pictures into
 * one. samplePicture chooses a band from the row, computes a colour as three floats and turns it
 * into bytes while storing it. The bottom band comes from landscape, which layers sky, sun glow
 * and hillside with mix and smoothstep. The functions share no changing state, so they can be
 * called in any order.
 */
#include "cli/SamplePicture.h"

#include "maths/Samples.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolvartool {

namespace {

using Colour = std::array<float, 3>;

Colour mix(const Colour& a, const Colour& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// The edges must differ, since their distance is the divisor. A value midway gives t = 0.5 and
// returns 0.25 * 2 = 0.5.
float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A sunset: a blue sky warming toward the horizon, a soft sun and a dark hillside; u, v in 0..1.
Colour landscape(float u, float v) {
    const Colour zenith = {0.10f, 0.22f, 0.48f};
    const Colour horizon = {0.98f, 0.62f, 0.32f};
    const float horizonLine = 0.72f;
    // The clamp comes before pow because a negative base with a fractional exponent gives NaN. The
    // exponent holds the blue longer: halfway to the horizon the mix is 0.5^1.6, about 0.33.
    Colour sky = mix(zenith, horizon, std::pow(std::clamp(v / horizonLine, 0.0f, 1.0f), 1.6f));
    const float du = (u - 0.68f) * 1.8f;
    const float dv = v - 0.62f;
    const float distance = std::sqrt(du * du + dv * dv);
    // At the sun's centre the two terms add up to 1, so the cap below yields pure white; from a
    // distance of 0.05 outward the exponential falloff alone remains.
    const float glow = std::exp(-distance * distance * 40.0f) * 0.55f + (distance < 0.05f ? 0.45f : 0.0f);
    for (float& c : sky) c = std::min(1.0f, c + glow);
    const float hill = horizonLine + 0.06f * std::sin(u * 7.0f) + 0.03f * std::sin(u * 17.0f + 1.0f);
    const float ground = smoothstep(hill - 0.004f, hill + 0.004f, v);
    const Colour grass = mix(Colour{0.16f, 0.20f, 0.08f}, Colour{0.04f, 0.05f, 0.03f}, std::clamp((v - hill) * 4, 0.0f, 1.0f));
    return mix(sky, grass, ground);
}

constexpr Colour kPatches[] = {
    {1, 0, 0},          {0, 1, 0},          {0, 0, 1},          {0, 1, 1},          {1, 0, 1},          {1, 1, 0},
    {0.5f, 0.1f, 0.1f}, {0.1f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.5f}, {0.95f, 0.5f, 0.1f}, {0.3f, 0.6f, 0.9f}, {0.6f, 0.3f, 0.8f},
};
constexpr Colour kSkinTones[] = {
    {0.96f, 0.80f, 0.69f}, {0.90f, 0.69f, 0.56f}, {0.80f, 0.58f, 0.44f},
    {0.66f, 0.45f, 0.32f}, {0.49f, 0.32f, 0.22f}, {0.33f, 0.21f, 0.14f},
};

}  // namespace

Picture samplePicture(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.hasAlpha = false;
    picture.type = SampleType::UInt8;
    picture.bytes.resize(static_cast<size_t>(width) * height * 4);
    // A height of 720 puts the four band edges at 120, 240, 390 and 480. For a positive height
    // skinEnd stays below height, so landscape's divisor, height - skinEnd, is never zero.
    const int rampEnd = height / 6;          // a smooth grey ramp, then a stepped one
    const int stepsEnd = height / 3;
    const int patchesEnd = height * 13 / 24;  // saturated patches above skin tones
    const int skinEnd = height * 2 / 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f) / width;
            Colour c;
            if (y < rampEnd) {
                c = {u, u, u};
            } else if (y < stepsEnd) {
                // Eleven steps from 0 to 1: u = 0.5 gives floor(5.5) = 5 and the grey 0.5.
                const float step = std::min(10.0f, std::floor(u * 11)) / 10;
                c = {step, step, step};
            } else if (y < patchesEnd) {
                // The 12 and 11 follow the length of kPatches and must change with it, as 6 and 5
                // do for kSkinTones.
                c = kPatches[std::min(11, static_cast<int>(u * 12))];
            } else if (y < skinEnd) {
                c = kSkinTones[std::min(5, static_cast<int>(u * 6))];
            } else {
                c = landscape(u, static_cast<float>(y - skinEnd) / (height - skinEnd) * 0.5f + 0.45f);
            }
            uint8_t* p = &picture.bytes[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = tolvar::videoByte(c[0]);
            p[1] = tolvar::videoByte(c[1]);
            p[2] = tolvar::videoByte(c[2]);
            p[3] = 255;
        }
    }
    return picture;
}

const char* demoGrade() {
    return R"(# The demo grade: a warm filmic look that sets most sections to work.
Exposure=0.2
Contrast=18
Temperature=12
Highlights=-20
Shadows=15
Basic Saturation=110
Vibrance=30
Faded Film=15
Sharpen=25
Shadow Tint X=-0.35
Shadow Tint Y=-0.2
Highlight Tint X=0.3
Highlight Tint Y=0.15
Master Points=3
Master In 2=0.5
Master Out 2=0.53
Hue vs Sat On=on
Hue vs Sat Points=3
Hue vs Sat In 1=0.0
Hue vs Sat Out 1=0.5
Hue vs Sat In 2=0.6
Hue vs Sat Out 2=0.65
Hue vs Sat In 3=0.9
Hue vs Sat Out 3=0.5
Midtones Wheel X=0.1
Midtones Wheel Y=0.05
Highlights Wheel Level=0.05
HSL On=on
Key H Low=0.52
Key H High=0.7
Key H Low Soft=0.05
Key H High Soft=0.05
Key S On=off
Key L On=off
Key Denoise=40
HSL Saturation=125
Vignette On=on
Vignette Amount=-1.5
Vignette Feather=60
)";
}

// Reads before.height rows from both pictures at 4 bytes a pixel. Two pictures 1280 wide give rows
// of 10240 bytes, the second starting at byte 5120.
Picture sideBySide(const Picture& before, const Picture& after) {
    Picture both;
    both.width = before.width + after.width;
    both.height = before.height;
    both.type = SampleType::UInt8;
    both.bytes.resize(static_cast<size_t>(both.width) * both.height * 4);
    for (int y = 0; y < both.height; ++y) {
        auto* row = &both.bytes[static_cast<size_t>(y) * both.width * 4];
        std::copy_n(&before.bytes[static_cast<size_t>(y) * before.width * 4], before.width * 4, row);
        std::copy_n(&after.bytes[static_cast<size_t>(y) * after.width * 4], after.width * 4, row + before.width * 4);
    }
    return both;
}

}  // namespace tolvartool
