// The HSL key bars: preset swatches, and for hue, saturation and luma a bar with the key's range, its
// handles, its centre marker and its On box.
#pragma once

#include "sdk/EffectInterface.h"
#include "ui/Canvas.h"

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

    float rowLine(int channel) const { return firstRowLine + kRowPitch * channel; }
    float swatchX(int k) const { return swatchCentre + (k - 3) * swatchSpacing; }
};
KeyBarsGeometry keyBarsGeometry(PanelFrame frame);

void paintKeyBars(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params, TextItems& texts);

}  // namespace tolvar
