// The comparison view's divider, which the CPU's view and the card's tcCompare draw alike: its grey and its
// half-width, which widens by a pixel with every step of the frame's width.
#pragma once

#include "maths/Shared.h"

TOLVAR_SHARED_BEGIN

TOLVAR_SHARED float DIVIDER = 0.8f;
TOLVAR_SHARED int kDividerWidthStep = 960;

// Half the divider's width for a frame w pixels wide: at least 1, wider on wide frames.
inline int compareLine(int w) { return w / kDividerWidthStep > 1 ? w / kDividerWidthStep : 1; }

TOLVAR_SHARED_END
