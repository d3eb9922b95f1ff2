// Control editing, the layer that the host's control change handling and the custom controls' panel both
// use and that uses neither: it lives in controls/, beside the table and lookups it edits, and reaches down
// only to sdk/ and diagnostics/. Here: reading and writing control values in the host's parameter list
// (plain values, the HSL key ranges, picked colours, curve points) and the selected key preset;
// controls/CustomSizes.h holds the custom controls' recorded widths and heights, controls/Redraw.h the
// redraw request.
#pragma once

#include "controls/ControlTable.h"
#include "controls/CurvePoints.h"
#include "sdk/EffectInterface.h"

#include <atomic>
#include <cstdint>

namespace tolvar {

// The host's parameter list, indexed by host index. A null list, an index below 1 or past the last
// control, or a null entry is "no such control": reads give 0 and writes do nothing.
using ParamList = PF_ParamDef* const*;

// HSL key channels, in the order of kKeyChannels.
enum KeyChannel : int { KeyHue = 0, KeySaturation = 1, KeyLuma = 2 };

// One key channel as a range; hue values are in turns and wrap.
struct KeyRange {
    double centre = 0;
    double halfWidth = 0;
    double softness = 0;
    bool on = false;

    bool empty() const { return halfWidth <= 0 && softness <= 0; }
};

// What a picked colour means to the key and to the curve selectors.
struct ColorReading {
    double hue = 0;            // of the 8-bit values, 0..1
    double saturation = 0;     // HSL saturation, 0..1
    double luma = 0;           // Rec. 709 luma of the 8-bit values
    double hueInLight = 0;     // hue of the values raised to 2.4
    double boxSaturation = 0;  // min(1, 1.035 |(R - luma, B - luma)|)
};


// Sorts by x; points with equal x keep their order.
void sortByX(CurvePoints& points);

// Checkbox or popup: its integer value; float slider: its value; anything else: 0.
double controlValue(ParamList params, int index);

// Stores x when it differs from the current value and marks the definition changed.
void setControlValue(ParamList params, int index, double x);

void setKeyOn(ParamList params, int channel, bool on);
KeyRange readKeyRange(ParamList params, int channel);
void setKeyRange(ParamList params, int channel, double centre, double halfWidth, double softness);

// The reading of an 8-bit colour; alpha is ignored.
ColorReading readColor(PF_Pixel pixel);

// Hue curve j (0 Hue vs Sat .. 4 Sat vs Sat): points sorted by x; for the hue-axis curves (j < 3) the
// stored In value less 0.5, wrapped, so the hue 0.5 sits at x = 0.
CurvePoints readHueCurvePoints(ParamList params, int curve);
void writeHueCurvePoints(ParamList params, int curve, const CurvePoints& points);

// RGB curve c (0 Master, 1 Red, 2 Green, 3 Blue): 2 to 16 points, x never falling.
CurvePoints readRgbCurvePoints(ParamList params, int curve);
void writeRgbCurvePoints(ParamList params, int curve, const CurvePoints& points);

// v to three (four) decimals, halves away from zero.
double dec3(double v);
double dec4(double v);

constexpr int32_t kNoKeyPreset = -1;

// The HSL key preset swatch shown as selected, or kNoKeyPreset. Picking a key colour or resetting the key
// clears it; clicking a preset sets it; drawing reads it.
std::atomic<int32_t>& selectedKeyPreset();

// The signed distance d taken into [-0.5, 0.5): the nearest way round a circle of one turn.
double wrapSigned(double d);

}  // namespace tolvar
