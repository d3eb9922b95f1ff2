// What an operation's settings slice is filled from: the control values, the host's frame geometry, the render
// size, and the slices filled before it. Every operation's fill takes it, so fillSettings walks the operations
// list with one call each.
#pragma once

#include "processor/SettingTypes.h"

namespace tolvar {

struct ControlValues;
struct ProcessorSettings;

struct SettingsSource {
    const HostGeometry& geometry;
    const ControlValues& values;
    int renderWidth = 0;
    int renderHeight = 0;
    double frameScale = 1;             // frameScaleOf the horizontal downsample factor
    const ProcessorSettings& filled;  // the slices before this one in the list's order are filled
};

}  // namespace tolvar
