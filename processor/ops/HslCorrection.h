// The HSL correction: the key's own colour correction (wheel or three wheels, white balance, contrast, sharpen,
// saturation), blended into the picture by the key weight.
#pragma once

#include "processor/PixelFunctions.h"
#include "processor/ops/Sharpen.h"

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct HslSettings {
    Flag hsl = 0;  // the key and its correction at work
    Float3 hslAdd{};
    Float3 hslGain{};
    float hslContrast = 0;
    float hslConSat = 0;
    float hslSharpen = 0;
    float hslSoftSigma = 0;  // the sharpen blur's width in pixels
    float hslSat = 0;
    Flag hsl3 = 0;
    Float3 hslLift{};
    Float3 hslPow{};
    Float3 hslGainW{};

    bool atWork() const { return hsl != 0; }
};

// Reads the key, filled before it: a collapsed key range takes nothing.
void fillHsl(const SettingsSource& source, HslSettings& s);
// Blends the corrected colours of a run into c by the key weights m; detail: the sharpen detail.
void hslCorrectionRun(const HslSettings& s, Rgb* c, const float* m, const Rgb* detail, int count);
// What the correction's Sharpen asks of the sharpen blur: nothing while the correction is not at work.
SharpenUse sharpenUseOf(const HslSettings& s);
// Whether the correction reads the sharpen detail.
inline bool hslReadsDetail(const HslSettings& s) { return s.hslSharpen != 0; }
void packHsl(const HslSettings& s, PackedFrame& packed);

}  // namespace tolvar
