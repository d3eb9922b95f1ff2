// The hue curves: Hue vs Sat, Hue vs Hue, Hue vs Luma, Luma vs Sat and Sat vs Sat, each read from its table.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

constexpr int kHueTableSize = kHueCurveN + 1;
using HueTable = std::array<float, kHueTableSize>;

struct HueCurvesSettings {
    Flag hueCurves = 0;
    std::array<Flag, kHueCurveTables> hcOn{};
    std::array<HueTable, kHueCurveTables> hueCurveTable{};

    bool atWork() const { return hueCurves != 0; }
};

void fillHueCurves(const SettingsSource& source, HueCurvesSettings& s);
void hueCurvesRun(const HueCurvesSettings& s, Rgb* c, int count);
void packHueCurves(const HueCurvesSettings& s, PackedFrame& packed);
// The tables of the curves at work, in their fixed place in the card's table buffer (packFrame).
void packHueCurveTables(const HueCurvesSettings& s, PackedFrame& packed);

}  // namespace tolvar
