// The vignette: light pulled toward a brighter or darker level outside a rounded outline, by the signed
// distance from it, read from a grid over one quarter of the frame.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

struct PackedFrame;
struct SettingsSource;

// The vignette grid, over one quarter of the frame: rows by vertical, columns by horizontal distance.
using VignetteGrid = std::array<std::array<float, kVigGridColumnN + 1>, kVigGridRowN + 1>;

// The outline and the mix, as fillVignette sets them: all at rest while the vignette is off.
struct VignetteShape {
    Flag vignette = 0;
    float vOffX = 0;
    float vOffY = 0;
    float vScale = 0;
    float vTauV = 0;
    float vHalf = 0;
    float vInv = 0;
    float vAmount = 0;
    float vK = 0;
    float vAspect = 0;
    float vExtentX = 0;
    float vExtentY = 0;
    float vCornerX = 0;
    float vCornerY = 0;
};

// The tables are built only for a vignette at work, and read only then.
struct VignetteSettings : VignetteShape {
    VignetteGrid vigGrid{};
    Table vigGain{};  // light gain by the fourth root of light luma

    bool atWork() const { return vignette != 0; }
};

void fillVignette(const SettingsSource& source, VignetteSettings& s);
// The outline's distance grid and the gain table of a vignette at work; nothing while it is off.
void buildVignetteTables(VignetteSettings& s);
void buildVignetteGrid(VignetteSettings& s);
void buildVignetteGain(VignetteSettings& s);

// The vignette grid's horizontal position of a column and vertical position of a row; a renderer computes
// them once per column and once per row.
float vigColumnPosition(const VignetteSettings& s, float x);
float vigRowPosition(const VignetteSettings& s, float y);
// Signed distance from the vignette outline at grid positions (au 0..384, av 0..216); negative inside.
float vigTauAt(const VignetteSettings& s, float au, float av);
// The same at output pixel (x, y).
float vigTau(const VignetteSettings& s, float x, float y);

// vs: each pixel's distance from the outline.
void vignetteRun(const VignetteSettings& s, Rgb* c, const float* vs, int count);
void packVignette(const VignetteSettings& s, PackedFrame& packed);
// Its grid and gain table, in their fixed place in the card's table buffer (packFrame).
void packVignetteTables(const VignetteSettings& s, PackedFrame& packed);

}  // namespace tolvar
