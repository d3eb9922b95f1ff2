// Stage A: everything a pixel goes through before the HSL key, in a fixed order. A pure function of one
// pixel's colour, its sharpen detail and the frame's settings.
#pragma once

#include "processor/PixelFunctions.h"

#include <array>

namespace tolvar {

// detail: the blurred source minus the source pixel, in light; zero when the settings need no blur.
// A frame whose every step is off returns the colour bit for bit.
Rgb stageA(const ProcessorSettings& s, Rgb c, const Rgb& detail);

// Where tone sends a colour's largest or smallest channel (video in), in light.
inline float toneEnd(const ProcessorSettings& s, float v) { return vigLin(through(s.toneTable.data(), v)); }

// What a caller already holds of a run's incoming colours (8-bit input reads them from tables): each colour in
// light, and toneEnd of its largest and smallest channel (null when tone is off).
struct KnownInput {
    const Rgb* lights;
    const std::array<float, 2>* toneEnds;  // {largest, smallest}
};

// The same for a run of up to kPixelRun pixels, in place. known: null when the caller holds nothing.
void stageA(const ProcessorSettings& s, Rgb* colours, const Rgb* details, int count,
            const KnownInput* known = nullptr);

}  // namespace tolvar
