// The fixed numbers both renderers compute with: the sizes of the tables, the knees and thresholds. The card's
// source reads this very header too (the build assembles it with this text), so the kernels read a fixed number
// here, never from the pipeline block; the block's fields that carry one are filled from here.
#pragma once

#include "maths/Shared.h"

TOLVAR_SHARED_BEGIN

// A table over 0..1 holds entry i at i / kTableN; the last entry closes the last interval.
TOLVAR_SHARED int kTableN = 4096;

// The hue measure (hueSat): the hue from a polynomial arctangent, a few multiplications instead of the library
// call, accurate to about 1e-5 rad; the odd powers' coefficients, lowest first.
TOLVAR_SHARED float kAtan1 = 0.99997726f;
TOLVAR_SHARED float kAtan3 = -0.33262347f;
TOLVAR_SHARED float kAtan5 = 0.19354346f;
TOLVAR_SHARED float kAtan7 = -0.11643287f;
TOLVAR_SHARED float kAtan9 = 0.05265332f;
TOLVAR_SHARED float kAtan11 = -0.01172120f;
TOLVAR_SHARED float kHalfPi = 1.5707963f;
TOLVAR_SHARED float kPi = 3.1415927f;
TOLVAR_SHARED float kHalfSqrt3 = 0.8660254f;   // the green-blue axis of the hue plane
TOLVAR_SHARED float kInverseTurn = 0.15915494f;  // turns per radian
TOLVAR_SHARED float kHueBlack = 1e-6f;          // a colour whose largest channel is this dark has no saturation

// Saturation easing (satEase): a table of kSatEaseSize x kSatEaseSize, rows by the pixel's saturation, columns
// by the requested factor, each over kSatEaseSteps intervals of a tenth.
TOLVAR_SHARED int kSatEaseSize = 11;
TOLVAR_SHARED int kSatEaseSteps = kSatEaseSize - 1;
TOLVAR_SHARED float kSatEaseBlack = 1e-6f;     // a luma this dark is not eased
TOLVAR_SHARED float kSatEaseWhite = 0.999999f;  // from this luma up, the room above white counts as full

// Basic Correction: tone takes a light spread narrower than this for grey.
TOLVAR_SHARED float kToneGreySpan = 1e-7f;

// Vibrance: a grid of kVibranceGridSize x kVibranceGridSize cells over the largest channel and the ratio of the
// smallest to it; colours this dark, or spread this little in light, are left alone.
TOLVAR_SHARED int kVibranceGridSize = 33;
TOLVAR_SHARED int kVibranceCells = kVibranceGridSize - 1;
TOLVAR_SHARED float kVibranceBlack = 1e-6f;
TOLVAR_SHARED float kVibranceGreySpan = 1e-9f;
TOLVAR_SHARED float kDegreesPerSextant = 60;
// Skin protection, in degrees of hue with red largest: full from kSkinFullLow to kSkinFullHigh, none beyond
// kSkinNoneLow and kSkinNoneHigh.
TOLVAR_SHARED float kSkinNoneLow = -60;
TOLVAR_SHARED float kSkinFullLow = -5;
TOLVAR_SHARED float kSkinFullHigh = 37;
TOLVAR_SHARED float kSkinNoneHigh = 50;

// The hue curves, in this order, each a table of kHueCurveN intervals; a curve at kHueCurveRest changes nothing.
enum HueCurve { HueVsSat = 0, HueVsHue = 1, HueVsLuma = 2, LumaVsSat = 3, SatVsSat = 4 };
TOLVAR_SHARED int kHueCurveTables = 5;
TOLVAR_SHARED int kHueCurveN = 1024;
TOLVAR_SHARED float kHueCurveRest = 0.5f;
TOLVAR_SHARED float kTurnRadians = 6.2831853f;
TOLVAR_SHARED float kInverseSqrt3 = 0.57735027f;
TOLVAR_SHARED float SATSAT_X = 1.035f;    // chroma length to the Sat vs Sat axis
TOLVAR_SHARED float HUE_LUMA_SAT = 0.3f;  // saturation at which Hue vs Luma reaches full effect

// The colour wheels: tables of kWheelTableN intervals over video values from kWheelTableStart over
// kWheelTableSpan.
TOLVAR_SHARED float GAIN_KNEE = 0.9f;  // wheel highlights roll off above this product
TOLVAR_SHARED int kWheelTableN = 9216;
TOLVAR_SHARED float kWheelTableStart = -0.25f;
TOLVAR_SHARED float kWheelTableSpan = 2.25f;
// Table positions per unit of video: a function, so that no float at the card's program scope is computed from
// another.
inline float wheelTableScale() { return float(kWheelTableN) / kWheelTableSpan; }

// The key: a hue range this wide, or with a gap this narrow where it wraps through red, covers the circle.
TOLVAR_SHARED float kFullHueRange = 0.999f;
TOLVAR_SHARED float kFullHueGap = 0.001f;

// The HSL correction's contrast: its pivot, and the light luma below which a colour is left alone.
TOLVAR_SHARED float kContrastPivot = 0.5f;
TOLVAR_SHARED float kContrastBlack = 1e-6f;

// The vignette grid covers one quarter of the frame: kVigGridRowN intervals down by vertical, kVigGridColumnN
// across by horizontal distance.
TOLVAR_SHARED int kVigGridRowN = 216;
TOLVAR_SHARED int kVigGridColumnN = 384;

TOLVAR_SHARED int SOFT_MAX = 12;  // widest sharpen blur radius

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

TOLVAR_SHARED_END
