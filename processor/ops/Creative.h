// Creative: Faded Film, Sharpen, Vibrance, Saturation and the shadow and highlight tints, in that order.
#pragma once

#include "processor/PixelFunctions.h"
#include "processor/ops/Sharpen.h"
#include "processor/VibranceGrids.h"

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct CreativeSettings {
    Flag creative = 0;  // any of its steps at work (the Look goes by its own reference)
    Flag fadeOn = 0;
    Flag tintsOn = 0;
    Table fadeLiftTable{};  // light, by video luma
    Table fadeGainTable{};
    float sharpen = 0;
    float softSigma = 0;  // the sharpen blur's width in pixels
    float vibrance = 0;
    VibranceGrid vibGridU{};
    VibranceGrid vibGrid{};
    float creativeSat = 0;
    Float3 tintS{};
    Float3 tintH{};
    Float3 tintS2{};
    Float3 tintH2{};
    float tintSP = 0;
    float tintBal = 0;

    bool atWork() const { return creative != 0; }
};

void fillCreative(const SettingsSource& source, CreativeSettings& s);
// detail: the sharpen detail of each pixel.
void creativeRun(const CreativeSettings& s, Rgb* c, const Rgb* detail, int count);
void packCreative(const CreativeSettings& s, PackedFrame& packed);
// Its tables, in their fixed place in the card's table buffer (packFrame).
void packCreativeTables(const CreativeSettings& s, PackedFrame& packed);
// What Creative's Sharpen asks of the sharpen blur.
SharpenUse sharpenUseOf(const CreativeSettings& s);

// fade = Faded Film / 100.
void buildFadeTables(double fade, CreativeSettings& s);

}  // namespace tolvar
