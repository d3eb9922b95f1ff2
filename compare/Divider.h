// The comparison view's divider, which the CPU's view and the card's tcCompare draw alike: its grey, and the
// frame width that widens its half-width by a pixel.
#pragma once

#include "maths/Shared.h"

TOLVAR_SHARED_BEGIN

TOLVAR_SHARED float DIVIDER = 0.8f;
TOLVAR_SHARED int kDividerWidthStep = 960;

TOLVAR_SHARED_END
