// The grey of the comparison view's divider: the CPU's view and the card's tcCompare draw the same one.
#pragma once

#include "maths/Shared.h"

TOLVAR_SHARED_BEGIN

TOLVAR_SHARED float DIVIDER = 0.8f;

TOLVAR_SHARED_END
