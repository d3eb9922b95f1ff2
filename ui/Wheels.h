// The colour wheels: their layout in a control's frame, their painting and their mouse handling, which read
// the same layout.
#pragma once

#include "controls/ControlTable.h"
#include "sdk/EffectInterface.h"
#include "ui/Canvas.h"
#include "ui/Gesture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvar {

struct WheelItem {
    int id = -1;
    float x = 0;  // top-left corner of the wheel's bounding square
    float y = 0;
    float size = 0;  // diameter
    bool hasLevel = false;  // a Level slider stands left of the wheel
    std::string label;

    // The Level slider's track, left of the wheel and as tall as it.
    PanelFrame levelTrack() const { return {x - 15.5f, y, 6, size}; }
};

// The wheels of a wheel control (tint wheels, colour wheels, HSL wheels), in layout order.
std::vector<WheelItem> layoutWheels(CustomKind kind, PanelFrame frame, bool threeWheels);

// Host indices of a wheel's controls; -1 where it has none (the tint wheels have no Level).
struct WheelControlIndices {
    int32_t x = -1;
    int32_t y = -1;
    int32_t level = -1;
};
constexpr int kWheelCount = 9;
// Resolved by key when the effect is built; an id outside 0..8 has no controls.
WheelControlIndices wheelControls(int id);

struct WheelValues {
    float x = 0;
    float y = 0;
    float level = 0;
};

// The disc from the colour table, the highlights of the active wheel, the marker and the level slider.
void paintWheel(Canvas& canvas, const WheelItem& wheel, WheelValues values, bool active);

// The HSL wheels' one-or-three switch at the frame's top left: the centres of its one-wheel button and of its
// three-wheel button.
struct ThreeWheelsSwitch {
    PanelPoint one;
    PanelPoint three;
};
ThreeWheelsSwitch threeWheelsSwitch(PanelFrame frame);
void paintThreeWheelsSwitch(Canvas& canvas, PanelFrame frame, bool threeWheels);

// The "HSL Three Wheels" switch, read once per paint and per click.
bool threeWheelsOn(PF_ParamDef* const* params);

// A wheel control of this kind (tint, colour or HSL wheels) from its values, with its labels.
void paintWheelControl(Canvas& canvas, CustomKind kind, PanelFrame frame, PF_ParamDef* const* params,
                       TextItems& texts);

// A click on a wheel sets its marker (double: recentres it), on a Level track starts moving the level (double:
// resets it), on the HSL switch picks one or three wheels; a drag moves what the click took.
void clickWheels(const Gesture& g);
void dragWheels(const Gesture& g);

}  // namespace tolvar
