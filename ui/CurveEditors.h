// The RGB curve editor and the five hue curve editors: the graph, the very curves the processor applies, and
// their points; painted and clicked through one geometry.
#pragma once

#include "controls/ControlTable.h"
#include "sdk/EffectInterface.h"
#include "ui/Canvas.h"
#include "ui/Gesture.h"

namespace tolvar {

// A curve value in the graph: u along, v up, both 0..1 inside it.
struct CurveValue {
    double u = 0;
    double v = 0;
};

// The graph rectangle of a curve editor and the sizes of what is drawn and clicked in it.
struct CurveGraph {
    static constexpr float kPointRadius = 4.1f;  // outer edge of a point's ring
    static constexpr float kEndSquare = 4;       // side of an RGB curve's end point
    static constexpr double kPointReach = 8;     // a click this near a point grabs it
    static constexpr float kGraphReach = 5;      // the graph takes clicks this far around it

    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    // Panel position of a curve point.
    PanelPoint at(double u, double v) const {
        return {static_cast<float>(x + u * width), static_cast<float>(y + (height - 1) * (1 - v) + 0.5)};
    }
    // Panel height of a drawn curve sample, in single precision as the curve is stroked.
    float sampleY(float s) const { return y + (1 - s) * (height - 1) + 0.5f; }
    // The curve value under a panel position, not cut to the graph: at()'s inverse.
    CurveValue valueAt(double px, double py) const { return {(px - x) / width, 1 - (py - y - 0.5) / (height - 1)}; }
    bool reaches(double px, double py) const {
        return px >= x - kGraphReach && px <= x + width + kGraphReach && py >= y - kGraphReach &&
               py <= y + height + kGraphReach;
    }
};
CurveGraph curveGraph(CustomKind kind, PanelFrame frame);

// How many samples a graph of this width draws its curve with.
int curveSampleCount(float graphWidth);

// The RGB editor's channel buttons, Master, Red, Green, Blue: their centres, their radius as drawn, and how
// far from a centre a click still selects the channel.
float channelButtonX(PanelFrame frame, int channel);
float channelButtonY(PanelFrame frame);
constexpr float kChannelButtonRadius = 8;
constexpr double kChannelButtonReach = 10;

void paintRgbCurveEditor(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params);
void paintHueCurveEditor(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params, int curve);

// A click selects a channel button, adds, grabs or (with Command) removes a point, or (double) resets the
// curve; a drag moves the grabbed point between its neighbours.
void clickCurveEditor(const Gesture& g);
void dragCurveEditor(const Gesture& g);

}  // namespace tolvar
