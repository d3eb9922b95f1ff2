// Sharpen: the blur whose detail (the blurred source minus the pixel, in light) Creative's Sharpen and the HSL
// correction's Sharpen add or mix in. One blur serves both; Creative's width wins when both are at work.
#pragma once

#include "processor/PixelFunctions.h"
#include "processor/StageConstants.h"

namespace tolvar {

struct PackedFrame;
struct SettingsSource;

struct SharpenSettings {
    Flag detail = 0;  // the blur runs
    int32_t softR = 0;
    std::array<float, SOFT_MAX + 1> softW{};  // one side of the symmetric kernel, centre first

    bool atWork() const { return detail != 0; }
};

// A Sharpen control (control / 100) as the amount a sharpen step adds, and as its blur width in pixels.
float sharpenAmount(double s);
float blurWidth(double s);

// What a step asks of the blur: its amount (0: nothing) and the blur's width in pixels at full resolution.
struct SharpenUse {
    float amount = 0;
    float width = 0;
};
// Reads what Creative's Sharpen and the HSL correction's, filled before it, ask. Creative's width wins when both ask.
void fillSharpen(const SettingsSource& source, SharpenSettings& s);

// The blur reaches this many pixels either side.
inline int sharpenReach(const SharpenSettings& s) { return s.softR; }
// The blur across a row of light values (three per pixel): centre is the row's first value, with the reach
// repeated past both ends; each value sums its taps centre first, then outwards.
void blurAcross(const SharpenSettings& s, const float* centre, int values, float* out);
// The blur down: rows[k] holds the across-blurred values of row y - reach + k at the run's first pixel; sum
// starts at 0 and gathers the taps row by row.
void blurDown(const SharpenSettings& s, const float* const* rows, int values, float* sum);
void packSharpen(const SharpenSettings& s, PackedFrame& packed);
// Its blur weights, in their fixed place in the card's table buffer (packFrame).
void packSharpenWeights(const SharpenSettings& s, PackedFrame& packed);

}  // namespace tolvar
