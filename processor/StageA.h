// Stage A: everything a pixel goes through before the HSL key, in a fixed order. A pure function of one
// pixel's colour, its sharpen detail and the frame's settings.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

// detail: the blurred source minus the source pixel, in light; zero when the settings need no blur.
// A frame whose every step is off returns the colour bit for bit.
Rgb stageA(const ProcessorSettings& s, Rgb c, const Rgb& detail);

}  // namespace tolvar
