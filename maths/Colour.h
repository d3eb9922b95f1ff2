// The colour numbers every layer shares, each in the precision its computations state.
#pragma once

#include "maths/Shared.h"

// Rec. 709 luma weights: single precision for the pixel stages and the card, double where the computation is
// double; and the gamma between video and light.
TOLVAR_SHARED_BEGIN
TOLVAR_SHARED float kLumaR = 0.2126f;
TOLVAR_SHARED float kLumaG = 0.7152f;
TOLVAR_SHARED float kLumaB = 0.0722f;
// Light is video raised to the gamma (a sign-keeping power outside 0..1).
TOLVAR_SHARED float kGamma = 2.4f;
TOLVAR_SHARED_END

#if !defined(__METAL_VERSION__)
namespace tolvar {

inline constexpr double kLumaRD = 0.2126, kLumaGD = 0.7152, kLumaBD = 0.0722;

constexpr double lumaOf(double r, double g, double b) { return kLumaRD * r + kLumaGD * g + kLumaBD * b; }

inline constexpr double kGammaWidened = static_cast<double>(kGamma);  // the single-precision 2.4, in double
inline constexpr double kGammaExact = 2.4;                            // where the readings work in double
// Back from light to video: the exponent the tables use in double, and the one single-precision work uses.
inline constexpr double kInverseGamma = 0.41666665010982157;
inline constexpr float kInverseGammaF = 0.41666666f;

}  // namespace tolvar
#endif
