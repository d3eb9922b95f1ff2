// Basic Correction's own step: tone (exposure, contrast, highlights, shadows, whites, blacks), white balance
// and saturation, all in light.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

struct ControlValues;
struct PackedFrame;

struct BasicSettings {
    Flag basic = 0;  // any of the three at work
    Flag linGain = 0;
    Flag toneOn = 0;
    Float3 gain{};  // white balance in light
    float basicSat = 0;
    Table toneTable{};
};

void fillBasic(const ControlValues& values, BasicSettings& s);

// Whether Basic reads where tone sends each colour's largest and smallest channel.
inline bool readsToneEnds(const BasicSettings& s) { return s.toneOn != 0; }
// Where tone sends a colour's largest or smallest channel (video in), in light.
inline float toneEnd(const BasicSettings& s, float v) { return vigLin(through(s.toneTable.data(), v)); }

// What a caller already holds of a run's incoming colours (8-bit input reads them from tables): each colour in
// light, and toneEnd of its largest and smallest channel (null when tone is off).
struct KnownInput {
    const Rgb* lights;
    const std::array<float, 2>* toneEnds;  // {largest, smallest}
};

// known: what is already known of c, or null.
void basicRun(const BasicSettings& s, Rgb* c, const KnownInput* known, int count);
void packBasic(const BasicSettings& s, PackedFrame& packed);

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
