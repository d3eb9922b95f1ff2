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

// Where tone sends a colour's largest or smallest channel (video in), in light.
inline float toneEnd(const BasicSettings& s, float v) { return vigLin(through(s.toneTable.data(), v)); }

void basicRun(const BasicSettings& s, Rgb* c, int count);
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
