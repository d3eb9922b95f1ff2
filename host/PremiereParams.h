// Premiere Pro's parameters as the GPU filter reads them from the video segment suite: every control's value
// at a time, and the check that each slider and checkbox comes as the type it was declared with.
#pragma once

#include "controls/ControlValues.h"
#include "sdk/GpuFilter.h"

namespace tolvar {

// Every control at the time: a checkbox 1 or 0, a slider its number (its default when the host has none),
// other kinds 0.
ControlValues readPremiereControls(const PrSDKVideoSegmentSuite& segments, int32_t node, PrTime time);

// The sliders and checkboxes that do not come as their declared type: how many, and the first one's place
// (counted from 1) and the type it came as (0 when it could not be read).
struct MisplacedControls {
    int count = 0;
    int firstPlace = 0;
    int firstType = 0;
};
MisplacedControls misplacedControls(const PrSDKVideoSegmentSuite& segments, int32_t node);

}  // namespace tolvar
