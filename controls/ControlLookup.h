// Finding a control's host index by key, by role (slot) and for the live-override file.
#pragma once

#include "controls/ControlTable.h"
#include "controls/FixedKey.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tolvar {

// Host index (table position + 1) of the control with this key; -1 for a key the table does not hold,
// which is a programming error and is reported on standard error, never by taking the host down. A key
// known when the code is written is looked up at compile time instead (controlIndex, ControlDescription.h).
int32_t findControl(std::string_view key);

// Control roles, one slot each; the per-frame code reads host indices here instead of searching. The slots
// are the keys below in this order; every slot number is computed from this list, and every key must name a
// control of the table, or the build stops.
constexpr int kSlotCount = 253;
using SlotKeys = std::array<FixedKey, kSlotCount>;

namespace slotlist {

constexpr FixedKey keyOf(std::string_view a, std::string_view b = "", std::string_view c = "") {
    return FixedKey(a).append(b).append(c);
}

constexpr SlotKeys listSlotKeys() {
    SlotKeys keys{};
    int n = 0;
    const auto add = [&keys, &n](const FixedKey& key) {
        if (n >= kSlotCount) throw "more slot keys than kSlotCount";
        keys[n++] = key;
    };
    for (std::string_view key : {"Basic On", "Temperature", "Tint", "Basic Saturation", "Exposure", "Contrast",
                                 "Highlights", "Shadows", "Whites", "Blacks", "Creative On", "Intensity",
                                 "Faded Film", "Sharpen", "Vibrance", "Creative Saturation", "Shadow Tint X",
                                 "Shadow Tint Y", "Highlight Tint X", "Highlight Tint Y", "Tint Balance",
                                 "Curves On", "RGB Curves On"})
        add(key);
    for (std::string_view word : kHueCurveWords) add(keyOf(word, " On"));
    for (std::string_view word : kHueCurveWords) add(keyOf(word, " Points"));
    for (std::string_view side : {" In ", " Out "})
        for (std::string_view word : kHueCurveWords)
            for (int point = 1; point <= kCurvePointMax; ++point) add(keyOf(word, side).appendNumber(point));
    add("Wheels On");
    for (std::string_view axis : kWheelAxes)
        for (std::string_view range : kWheelRanges) add(keyOf(range, " Wheel ", axis));
    add("HSL On");
    for (std::string_view part : kKeyRangeParts)
        for (std::string_view channel : kKeyChannels) add(keyOf("Key ", channel, " ").append(part));
    for (std::string_view key : {"Key Denoise", "Key Blur", "Key Show Mask", "Key Mask Mode", "Key Invert",
                                 "HSL Wheel X", "HSL Wheel Y", "HSL Wheel Level", "HSL Temperature", "HSL Tint",
                                 "HSL Contrast", "HSL Sharpen", "HSL Saturation", "HSL Three Wheels"})
        add(key);
    for (std::string_view axis : kWheelAxes)
        for (std::string_view range : kWheelRanges) add(keyOf("HSL ", range, " Wheel ").append(axis));
    for (std::string_view key : {"Vignette On", "Vignette Amount", "Vignette Midpoint", "Vignette Roundness",
                                 "Vignette Feather", "Snapshot", "Input LUT", "Look", "Effect On", "Log",
                                 "Midtones"})
        add(key);
    if (n != kSlotCount) throw "fewer slot keys than kSlotCount";
    return keys;
}

}  // namespace slotlist

inline constexpr SlotKeys kSlotKeys = slotlist::listSlotKeys();

// The slot of a key; a key that is no slot's does not compile.
consteval int slotOf(std::string_view key) {
    for (int s = 0; s < kSlotCount; ++s)
        if (kSlotKeys[s].view() == key) return s;
    throw "no slot has this key";
}

namespace slot {
inline constexpr int BasicOn = slotOf("Basic On"), Temperature = slotOf("Temperature"), Tint = slotOf("Tint"),
                     BasicSaturation = slotOf("Basic Saturation"), Exposure = slotOf("Exposure"),
                     Contrast = slotOf("Contrast"), Highlights = slotOf("Highlights"), Shadows = slotOf("Shadows"),
                     Whites = slotOf("Whites"), Blacks = slotOf("Blacks");
inline constexpr int CreativeOn = slotOf("Creative On"), Intensity = slotOf("Intensity"),
                     FadedFilm = slotOf("Faded Film"), Sharpen = slotOf("Sharpen"), Vibrance = slotOf("Vibrance"),
                     CreativeSaturation = slotOf("Creative Saturation");
inline constexpr int ShadowTintX = slotOf("Shadow Tint X"), ShadowTintY = slotOf("Shadow Tint Y"),
                     HighlightTintX = slotOf("Highlight Tint X"), HighlightTintY = slotOf("Highlight Tint Y"),
                     TintBalance = slotOf("Tint Balance");
inline constexpr int CurvesOn = slotOf("Curves On"), RgbCurvesOn = slotOf("RGB Curves On");
inline constexpr int WheelsOn = slotOf("Wheels On");
inline constexpr int WheelX = slotOf("Shadows Wheel X");          // + range (shadows, midtones, highlights)
inline constexpr int WheelY = slotOf("Shadows Wheel Y");          // + range
inline constexpr int WheelLevel = slotOf("Shadows Wheel Level");  // + range
inline constexpr int HslOn = slotOf("HSL On");
inline constexpr int KeyOn = slotOf("Key H On");                // + channel (H, S, L)
inline constexpr int KeyLow = slotOf("Key H Low");              // + channel
inline constexpr int KeyHigh = slotOf("Key H High");            // + channel
inline constexpr int KeyLowSoft = slotOf("Key H Low Soft");     // + channel
inline constexpr int KeyHighSoft = slotOf("Key H High Soft");   // + channel
inline constexpr int KeyDenoise = slotOf("Key Denoise"), KeyBlur = slotOf("Key Blur"),
                     KeyShowMask = slotOf("Key Show Mask"), KeyMaskMode = slotOf("Key Mask Mode"),
                     KeyInvert = slotOf("Key Invert");
inline constexpr int HslWheelX = slotOf("HSL Wheel X"), HslWheelY = slotOf("HSL Wheel Y"),
                     HslWheelLevel = slotOf("HSL Wheel Level");
inline constexpr int HslTemperature = slotOf("HSL Temperature"), HslTint = slotOf("HSL Tint"),
                     HslContrast = slotOf("HSL Contrast"), HslSharpen = slotOf("HSL Sharpen"),
                     HslSaturation = slotOf("HSL Saturation"), HslThreeWheels = slotOf("HSL Three Wheels");
inline constexpr int HslRangeWheelX = slotOf("HSL Shadows Wheel X");          // + range
inline constexpr int HslRangeWheelY = slotOf("HSL Shadows Wheel Y");          // + range
inline constexpr int HslRangeWheelLevel = slotOf("HSL Shadows Wheel Level");  // + range
inline constexpr int VignetteOn = slotOf("Vignette On"), VignetteAmount = slotOf("Vignette Amount"),
                     VignetteMidpoint = slotOf("Vignette Midpoint"), VignetteRoundness = slotOf("Vignette Roundness"),
                     VignetteFeather = slotOf("Vignette Feather");
inline constexpr int Snapshot = slotOf("Snapshot"), InputLut = slotOf("Input LUT"), Look = slotOf("Look"),
                     EffectOn = slotOf("Effect On"), Log = slotOf("Log"), Midtones = slotOf("Midtones");
inline constexpr int Count = kSlotCount;

// The hue curves' families, by curve (0..4) and point index (0..15).
inline constexpr int HueCurveOn = slotOf("Hue vs Sat On");
inline constexpr int HueCurvePoints = slotOf("Hue vs Sat Points");
inline constexpr int HueCurveIn = slotOf("Hue vs Sat In 1");
inline constexpr int HueCurveOut = slotOf("Hue vs Sat Out 1");
constexpr int hueCurveOn(int curve) { return HueCurveOn + curve; }
constexpr int hueCurvePoints(int curve) { return HueCurvePoints + curve; }
constexpr int hueCurveIn(int curve, int index) { return HueCurveIn + kCurvePointMax * curve + index; }
constexpr int hueCurveOut(int curve, int index) { return HueCurveOut + kCurvePointMax * curve + index; }
}  // namespace slot

using ControlIndexTable = std::array<int32_t, slot::Count>;

// Computed from the control table when the effect is built; every entry names a control.
const ControlIndexTable& controlIndexTable();

// The key a slot resolves; the one description both the filling and its readers go by.
std::string slotKey(int slotNumber);

// Every slider and checkbox but "Snapshot", by key, for the live-override file.
const std::map<std::string, int32_t, std::less<>>& liveNameIndex();

}  // namespace tolvar
