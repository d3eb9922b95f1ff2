// The constant vibrance grids and their mix for one Vibrance value.
#pragma once

#include "processor/SettingTypes.h"

#include <vector>

namespace tolvar {

// Cell (i, j): largest channel i / 32, ratio of smallest to largest channel j / 32; holds (gain, new ratio).
using VibranceGrid = std::array<std::array<std::array<float, 2>, kVibranceGridSize>, kVibranceGridSize>;

// Grids at increasing Vibrance knots, the identity grid at 0 among them.
struct VibranceKnotGrids {
    std::vector<float> knots;
    std::vector<VibranceGrid> grids;
};

// The grid for the plain vibrance: knots -1, -0.5, -0.25, 0, 0.25, 0.5, 1.
const VibranceKnotGrids& vibranceKnots();
// The stronger grid for the share of positive vibrance that skin protection leaves: knots 0, 0.25, 0.5, 1.
const VibranceKnotGrids& vibranceKnotsUnprotected();

// The frame's grid for Vibrance v: the two bracketing knot grids mixed cell by cell in light.
void mixVibranceGrids(const VibranceKnotGrids& family, float v, VibranceGrid& out);

}  // namespace tolvar
