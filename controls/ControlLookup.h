// Finding a control's host index by key, by role (slot) and for the live-override file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tolvar {

// Host index (table position + 1) of the control with this key; -1 for a key the table does not hold,
// which is a programming error and is reported on standard error, never by taking the host down.
int32_t findControl(std::string_view key);

// Control roles, one slot each; the per-frame code reads host indices here instead of searching.
namespace slot {
enum : int {
    BasicOn = 0, Temperature, Tint, BasicSaturation, Exposure, Contrast, Highlights, Shadows, Whites, Blacks,
    CreativeOn = 10, Intensity, FadedFilm, Sharpen, Vibrance, CreativeSaturation,
    ShadowTintX = 16, ShadowTintY, HighlightTintX, HighlightTintY, TintBalance,
    CurvesOn = 21, RgbCurvesOn,
    HueCurveOn = 23,      // + curve 0..4
    HueCurvePoints = 28,  // + curve 0..4
    HueCurveIn = 33,      // + 16 curve + (point - 1)
    HueCurveOut = 113,    // + 16 curve + (point - 1)
    WheelsOn = 193,
    WheelX = 194,      // + range (shadows, midtones, highlights)
    WheelY = 197,      // + range
    WheelLevel = 200,  // + range
    HslOn = 203,
    KeyOn = 204,        // + channel (H, S, L)
    KeyLow = 207,       // + channel
    KeyHigh = 210,      // + channel
    KeyLowSoft = 213,   // + channel
    KeyHighSoft = 216,  // + channel
    KeyDenoise = 219, KeyBlur, KeyShowMask, KeyMaskMode, KeyInvert,
    HslWheelX = 224, HslWheelY, HslWheelLevel,
    HslTemperature = 227, HslTint, HslContrast, HslSharpen, HslSaturation, HslThreeWheels,
    HslRangeWheelX = 233,      // + range
    HslRangeWheelY = 236,      // + range
    HslRangeWheelLevel = 239,  // + range
    VignetteOn = 242, VignetteAmount, VignetteMidpoint, VignetteRoundness, VignetteFeather,
    Snapshot = 247, InputLut, Look, EffectOn, Log, Midtones,
    Count = 253,
};
}  // namespace slot

using ControlIndexTable = std::array<int32_t, slot::Count>;

// Filled once, safely when several threads arrive together.
const ControlIndexTable& controlIndexTable();

// The key a slot resolves; the one description both the filling and its readers go by.
std::string slotKey(int slotNumber);

// Every slider and checkbox but "Snapshot", by key, for the live-override file.
const std::map<std::string, int32_t, std::less<>>& liveNameIndex();

}  // namespace tolvar
