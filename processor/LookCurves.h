// The look curves: families of rows of 8-bit values over 23 fixed knots, read between rows. Tone's highlights
// and shadows and Faded Film draw their curves from them.
#pragma once

#include "processor/Curves.h"

namespace tolvar {

enum class LookFamily { Highlights, Shadows, FadedFilm };
// The family's curve at a row position (rows interpolated, then PCHIP tangents).
HermiteCurve lookCurve(LookFamily family, double position);

}  // namespace tolvar
