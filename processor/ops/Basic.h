// Basic Correction's own step: tone (exposure, contrast, highlights, shadows, whites, blacks), white balance
// and saturation, all in light.
#pragma once

#include "processor/ColourPlanes.h"
#include "processor/PixelFunctions.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct BasicSettings {
    Flag basic = 0;  // any of the three at work
    Flag linGain = 0;
    Flag toneOn = 0;
    Float3 gain{};  // white balance in light
    float basicSat = 0;
    Table toneTable{};

    bool atWork() const { return basic != 0; }
};

void fillBasic(const SettingsSource& source, BasicSettings& s);

// Where tone sends a colour's largest or smallest channel (video in), in light.
inline float toneEnd(const BasicSettings& s, float v) { return videoToLight(through(s.toneTable.data(), v)); }

void basicRun(const BasicSettings& s, Rgb* c, int count);

// What Basic works out first of each incoming colour, when a renderer holds it already: each colour in light
// and, with tone on, where tone sends its largest and smallest channel. Basic's vector step reads it in place
// of working it out while it is the first step at work.
struct KnownInput {
    ColourPlanes lights;
    alignas(64) float toneHigh[kPixelRun];
    alignas(64) float toneLow[kPixelRun];
};

// For renderers that read 8-bit colours from tables by byte value: where tone sends each byte value as a
// colour's largest or smallest channel, made once a frame.
struct ToneEndsOfBytes {
    std::array<float, 256> light{};
};
// videoOf(v): the video value of byte v, as the renderer reads it.
template <class VideoOf>
void buildToneEnds(const BasicSettings& s, VideoOf videoOf, ToneEndsOfBytes& ends) {
    if (s.toneOn)
        for (int v = 0; v < 256; ++v) ends.light[static_cast<size_t>(v)] = toneEnd(s, videoOf(static_cast<uint8_t>(v)));
}
// The KnownInput of a run of 8-bit pixels of four bytes each, red, green and blue at the places given: lightOf,
// each byte value in light, as the renderer reads it.
template <int Red, int Green, int Blue>
void knownOfBytes(const BasicSettings& s, const ToneEndsOfBytes& ends, const std::array<float, 256>& lightOf,
                  const uint8_t* pixels, int count, KnownInput& known) {
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 4 * i;
        known.lights.set(i, {lightOf[p[Red]], lightOf[p[Green]], lightOf[p[Blue]]});
    }
    if (s.toneOn)
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = pixels + 4 * i;
            known.toneHigh[i] = ends.light[std::max(p[Red], std::max(p[Green], p[Blue]))];
            known.toneLow[i] = ends.light[std::min(p[Red], std::min(p[Green], p[Blue]))];
        }
}
void packBasic(const BasicSettings& s, PackedFrame& packed);
// Its tone table, in its fixed place in the card's table buffer (packFrame).
void packToneTable(const BasicSettings& s, PackedFrame& packed);

// White balance gains in light for temperature t and tint u (both control / 100).
Float3 balanceGains(double t, double u);

struct ToneControls {
    double exposure = 0;  // stops
    double contrast = 0;  // the others are control / 100
    double highlights = 0;
    double shadows = 0;
    double whites = 0;
    double blacks = 0;
};
// The tone curve over video, sampled into a table; never falls.
void buildToneTable(const ToneControls& tone, Table& table);

}  // namespace tolvar
