// The HSL key bars: preset swatches, and for hue, saturation and luma a bar with the key's range, its
// handles, its centre marker and its On box; painted and clicked through one geometry.
#pragma once

#include "controls/ControlEditing.h"
#include "sdk/EffectInterface.h"
#include "ui/Canvas.h"
#include "ui/Gesture.h"

#include <algorithm>

namespace tolvar {

// Geometry shared with the mouse handling.
struct KeyBarsGeometry {
    static constexpr int kSwatchCount = 7;
    static constexpr float kRowPitch = 46;

    float swatchCentre = 0;  // x of the middle swatch
    float swatchSpacing = 0;
    float swatchY = 0;
    float barLeft = 0;   // x0
    float barRight = 0;  // x1
    int32_t columns = 0;  // the bar's width in whole units
    float firstRowLine = 0;
    float onBoxLeft = 0;  // the On boxes' column

    float rowLine(int channel) const { return firstRowLine + kRowPitch * channel; }
    // The bar's length, and the value (0..1 inside the bar) under a panel x: the painter's columns read back.
    double barSpan() const { return std::max(static_cast<double>(barRight - barLeft), 2.0); }
    double valueAt(double px) const { return (px - barLeft - 0.5) / (barSpan() - 1); }
    float swatchX(int k) const { return swatchCentre + (k - 3) * swatchSpacing; }
    // The On box of a row, kOnBoxSize square, its top kOnBoxRise above the row's line.
    static constexpr float kOnBoxSize = 14, kOnBoxRise = 18;
    PanelFrame onBox(int channel) const { return {onBoxLeft, rowLine(channel) - kOnBoxRise, kOnBoxSize, kOnBoxSize}; }
};
KeyBarsGeometry keyBarsGeometry(PanelFrame frame);

// Where a range's two handles sit along the bar (0..1): the end of its full part (upper handle) and the end of
// its softness (lower handle), on the range's left; for a hue range through 0, at the right end of the part
// left of 0, where dragging to the right widens it (sign 1, else -1).
struct KeyHandles {
    double full, soft;
    double sign;
};
KeyHandles keyHandles(int channel, const KeyRange& range);

void paintKeyBars(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params, TextItems& texts);

// A click on a swatch applies its preset, on an On box switches the row, on a row grabs a handle or the range
// (double: collapses it); a drag moves what the click took.
void clickKeyBars(const Gesture& g);
void dragKeyBars(const Gesture& g);

}  // namespace tolvar
