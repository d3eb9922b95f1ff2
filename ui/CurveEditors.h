// The RGB curve editor and the five hue curve editors: the graph, the very curves the processor applies, and
// their points.
#pragma once

#include "controls/ControlTable.h"
#include "sdk/EffectInterface.h"
#include "ui/Canvas.h"

namespace tolvar {

// The graph rectangle of a curve editor, shared with the mouse handling.
struct CurveGraph {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    // Panel position of a curve point.
    PanelPoint at(double u, double v) const {
        return {static_cast<float>(x + u * width), static_cast<float>(y + (height - 1) * (1 - v) + 0.5)};
    }
};
CurveGraph curveGraph(CustomKind kind, PanelFrame frame);

// How many samples a graph of this width draws its curve with.
int curveSampleCount(float graphWidth);

// Centres of the RGB editor's channel buttons, Master, Red, Green, Blue, and their common y.
float channelButtonX(PanelFrame frame, int channel);
float channelButtonY(PanelFrame frame);

void paintRgbCurveEditor(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params);
void paintHueCurveEditor(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params, int curve);

}  // namespace tolvar
