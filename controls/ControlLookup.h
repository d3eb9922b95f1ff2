// Finding a control's host index by key, by role (slot) and for the live-override file.
#pragma once

#include "controls/ControlDescription.h"
#include "controls/ControlTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tolvar {

// Host index (table position + 1) of the control with this key; -1 for a key the table does not hold,
// which is a programming error and is reported on standard error, never by taking the host down. A key
// known when the code is written is looked up at compile time instead (controlIndex, ControlDescription.h).
int32_t findControl(std::string_view key);

// Control roles: a slot is the host index of the control the per-frame code reads in that role, found in the
// control description by the compiler, so a key the table does not hold stops the build. A control read in
// one place needs no name here: its reader writes controlIndex("Its Key").
namespace slot {
inline constexpr int BasicOn = controlIndex("Basic On"), Temperature = controlIndex("Temperature"),
                     Tint = controlIndex("Tint"), BasicSaturation = controlIndex("Basic Saturation"),
                     Exposure = controlIndex("Exposure"), Contrast = controlIndex("Contrast"),
                     Highlights = controlIndex("Highlights"), Shadows = controlIndex("Shadows"),
                     Whites = controlIndex("Whites"), Blacks = controlIndex("Blacks");
inline constexpr int CreativeOn = controlIndex("Creative On"), Intensity = controlIndex("Intensity"),
                     FadedFilm = controlIndex("Faded Film"), Sharpen = controlIndex("Sharpen"),
                     Vibrance = controlIndex("Vibrance"), CreativeSaturation = controlIndex("Creative Saturation");
inline constexpr int ShadowTintX = controlIndex("Shadow Tint X"), ShadowTintY = controlIndex("Shadow Tint Y"),
                     HighlightTintX = controlIndex("Highlight Tint X"),
                     HighlightTintY = controlIndex("Highlight Tint Y"), TintBalance = controlIndex("Tint Balance");
inline constexpr int CurvesOn = controlIndex("Curves On"), RgbCurvesOn = controlIndex("RGB Curves On");
inline constexpr int WheelsOn = controlIndex("Wheels On");
inline constexpr int HslOn = controlIndex("HSL On");
inline constexpr int KeyDenoise = controlIndex("Key Denoise"), KeyBlur = controlIndex("Key Blur"),
                     KeyShowMask = controlIndex("Key Show Mask"), KeyMaskMode = controlIndex("Key Mask Mode"),
                     KeyInvert = controlIndex("Key Invert");
inline constexpr int HslWheelX = controlIndex("HSL Wheel X"), HslWheelY = controlIndex("HSL Wheel Y"),
                     HslWheelLevel = controlIndex("HSL Wheel Level");
inline constexpr int HslTemperature = controlIndex("HSL Temperature"), HslTint = controlIndex("HSL Tint"),
                     HslContrast = controlIndex("HSL Contrast"), HslSharpen = controlIndex("HSL Sharpen"),
                     HslSaturation = controlIndex("HSL Saturation"), HslThreeWheels = controlIndex("HSL Three Wheels");
inline constexpr int VignetteOn = controlIndex("Vignette On"), VignetteAmount = controlIndex("Vignette Amount"),
                     VignetteMidpoint = controlIndex("Vignette Midpoint"),
                     VignetteRoundness = controlIndex("Vignette Roundness"),
                     VignetteFeather = controlIndex("Vignette Feather");
inline constexpr int Snapshot = controlIndex("Snapshot"), InputLut = controlIndex("Input LUT"),
                     Look = controlIndex("Look"), EffectOn = controlIndex("Effect On"), Log = controlIndex("Log"),
                     Midtones = controlIndex("Midtones");

// The families code addresses by number, laid out as the description lays them out; the lookup's build
// checks every member against its key.

// A set of wheels' nine values, by range (0 shadows, 1 midtones, 2 highlights), each X, Y and Level.
struct WheelSet {
    int shadowsX;
    static constexpr int kRangeStride = controlIndex("Midtones Wheel X") - controlIndex("Shadows Wheel X");
    constexpr int x(int range) const { return shadowsX + kRangeStride * range; }
    constexpr int y(int range) const { return x(range) + 1; }
    constexpr int level(int range) const { return x(range) + 2; }
};
inline constexpr WheelSet Wheels{controlIndex("Shadows Wheel X")};
inline constexpr WheelSet HslRangeWheels{controlIndex("HSL Shadows Wheel X")};

// The key's values by channel (0 H, 1 S, 2 L).
inline constexpr int kKeyChannelStride = controlIndex("Key S On") - controlIndex("Key H On");
constexpr int keyOn(int channel) { return controlIndex("Key H On") + kKeyChannelStride * channel; }
constexpr int keyLow(int channel) { return controlIndex("Key H Low") + kKeyChannelStride * channel; }
constexpr int keyHigh(int channel) { return controlIndex("Key H High") + kKeyChannelStride * channel; }
constexpr int keyLowSoft(int channel) { return controlIndex("Key H Low Soft") + kKeyChannelStride * channel; }
constexpr int keyHighSoft(int channel) { return controlIndex("Key H High Soft") + kKeyChannelStride * channel; }

// The hue curves' values, by curve (0..4) and point index (0..15).
inline constexpr int kHueCurveStride = controlIndex("Hue vs Hue On") - controlIndex("Hue vs Sat On");
inline constexpr int kHueCurvePointStride = controlIndex("Hue vs Sat In 2") - controlIndex("Hue vs Sat In 1");
constexpr int hueCurveOn(int curve) { return controlIndex("Hue vs Sat On") + kHueCurveStride * curve; }
constexpr int hueCurvePoints(int curve) { return controlIndex("Hue vs Sat Points") + kHueCurveStride * curve; }
constexpr int hueCurveIn(int curve, int index) {
    return controlIndex("Hue vs Sat In 1") + kHueCurveStride * curve + kHueCurvePointStride * index;
}
constexpr int hueCurveOut(int curve, int index) {
    return controlIndex("Hue vs Sat Out 1") + kHueCurveStride * curve + kHueCurvePointStride * index;
}
}  // namespace slot

// Every slider and checkbox but "Snapshot", by key, for the live-override file.
const std::map<std::string, int32_t, std::less<>>& liveNameIndex();

}  // namespace tolvar
