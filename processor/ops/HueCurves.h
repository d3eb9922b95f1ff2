// The hue curves: Hue vs Sat, Hue vs Hue, Hue vs Luma, Luma vs Sat and Sat vs Sat, each read from its table.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

struct ControlValues;
struct SettingsSource;
struct PackedFrame;

constexpr int kHueCurveN = 1024;
constexpr int kHueTableSize = kHueCurveN + 1;
using HueTable = std::array<float, kHueTableSize>;
constexpr int kHueCurveTables = 5;  // Hue vs Sat, Hue vs Hue, Hue vs Luma, Luma vs Sat, Sat vs Sat
enum HueCurve { HueVsSat = 0, HueVsHue = 1, HueVsLuma = 2, LumaVsSat = 3, SatVsSat = 4 };
constexpr float kHueCurveRest = 0.5f;  // a hue curve's value where it changes nothing
constexpr float kTurnRadians = 6.2831853f;
constexpr float kInverseSqrt3 = 0.57735027f;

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
