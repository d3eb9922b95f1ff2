// The processor's constants that the card's source text reads too (the build assembles it with this header), so
// both renderers compute with the same numbers.
#pragma once

#include "maths/Shared.h"

TOLVAR_SHARED_BEGIN

// The log view (logShow): a log encoding read back through a display curve, then its saturation.
TOLVAR_SHARED float LOG_GRAY = 0.39f;
TOLVAR_SHARED float LOG_RANGE = 0.245f;
TOLVAR_SHARED float LOG_FLOOR = 0.0630957f;  // 10^-1.2
TOLVAR_SHARED float LOG_GREY_LIGHT = 0.18f;  // light of the code LOG_GRAY
TOLVAR_SHARED float LOG_SPAN = 0.9369043f;   // 1 - LOG_FLOOR
TOLVAR_SHARED float LOG_SHOW_G = 0.93f;
TOLVAR_SHARED float LOG_SHOW_A = 1.06f;
TOLVAR_SHARED float LOG_SHOW_B = 0.314f;
TOLVAR_SHARED float LOG_SAT = 1.74f;

TOLVAR_SHARED float GAIN_KNEE = 0.9f;     // wheel highlights roll off above this product
TOLVAR_SHARED float SATSAT_X = 1.035f;    // chroma length to the Sat vs Sat axis
TOLVAR_SHARED float HUE_LUMA_SAT = 0.3f;  // saturation at which Hue vs Luma reaches full effect
TOLVAR_SHARED float kContrastPivot = 0.5f;
// Skin protection, in degrees of hue with red largest: full from kSkinFullLow to kSkinFullHigh, none beyond
// kSkinNoneLow and kSkinNoneHigh.
TOLVAR_SHARED float kSkinNoneLow = -60;
TOLVAR_SHARED float kSkinFullLow = -5;
TOLVAR_SHARED float kSkinFullHigh = 37;
TOLVAR_SHARED float kSkinNoneHigh = 50;
// The wheel tables cover video values from kWheelTableStart over kWheelTableSpan.
TOLVAR_SHARED float kWheelTableStart = -0.25f;
TOLVAR_SHARED float kWheelTableSpan = 2.25f;
TOLVAR_SHARED int SOFT_MAX = 12;  // widest sharpen blur radius

TOLVAR_SHARED_END
