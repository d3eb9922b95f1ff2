// Stage A: everything a pixel goes through before the HSL key, in a fixed order. A pure function of one
// pixel's colour, its sharpen detail and the frame's settings.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

// detail: the blurred source minus the source pixel, in light; zero when the settings need no blur.
// A frame whose every step is off returns the colour bit for bit.
Rgb stageA(const ProcessorSettings& s, Rgb c, const Rgb& detail);

// The same for a run of up to kPixelRun pixels, in place. lights: the incoming colours in light when the
// caller already holds them (8-bit input reads them from a table), or null.
void stageA(const ProcessorSettings& s, Rgb* colours, const Rgb* details, int count, const Rgb* lights = nullptr);

}  // namespace tolvar
