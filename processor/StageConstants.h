// Numbers the stages work with that the card receives as values too, so both renderers hold the same ones.
#pragma once

namespace tolvar {

constexpr float kHueLumaSat = 0.3f;  // saturation at which Hue vs Luma reaches full effect
constexpr float kContrastPivot = 0.5f;
// Skin protection, in degrees of hue with red largest: full from kSkinFullLow to kSkinFullHigh, none beyond
// kSkinNoneLow and kSkinNoneHigh.
constexpr float kSkinNoneLow = -60, kSkinFullLow = -5, kSkinFullHigh = 37, kSkinNoneHigh = 50;
// The wheel tables cover video values from kWheelTableStart over kWheelTableSpan.
constexpr float kWheelTableStart = -0.25f;
constexpr float kWheelTableSpan = 2.25f;

}  // namespace tolvar
