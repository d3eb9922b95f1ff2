// Stage B: the HSL correction blended by the key weight, the mask view, and the vignette.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

// The vignette grid's horizontal position of a column and vertical position of a row; a renderer computes
// them once per column and once per row.
float vigColumnPosition(const ProcessorSettings& s, float x);
float vigRowPosition(const ProcessorSettings& s, float y);
// Signed distance from the vignette outline at grid positions (au 0..384, av 0..216); negative inside.
float vigTauAt(const ProcessorSettings& s, float au, float av);
// The same at output pixel (x, y).
float vigTau(const ProcessorSettings& s, float x, float y);

// c: the stage-A colour; m: the key weight (1 without HSL); vs: the vignette distance (0 without vignette);
// detail: the sharpen detail in light.
Rgb stageB(const ProcessorSettings& s, Rgb c, float m, float vs, const Rgb& detail);

}  // namespace tolvar
