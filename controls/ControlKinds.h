// The kinds of control and the words the control families are named with: what the control description is
// written in.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvar {

enum class ControlKind : int32_t {
    GroupStart = 0,
    GroupEnd = 1,
    Slider = 2,
    Checkbox = 3,
    CustomControl = 4,
    ColorPicker = 5,
    Popup = 6,
    Button = 7,
};

enum class CustomKind : int32_t {
    None = -1,
    TintWheels = 0,
    ColorWheels = 1,
    HslWheels = 2,
    HslKey = 3,
    RgbCurve = 4,
    HueVsSatCurve = 5,
    HueVsHueCurve = 6,
    HueVsLumaCurve = 7,
    LumaVsSatCurve = 8,
    SatVsSatCurve = 9,
};

// The words the control families are named with; the table, the slots and their readers all go by these.
inline constexpr auto kRgbCurveWords = std::to_array<std::string_view>({"Master", "Red", "Green", "Blue"});
constexpr int kRgbCurveCount = static_cast<int>(kRgbCurveWords.size());
constexpr int kCurvePointMax = 16;
inline constexpr auto kHueCurveWords =
    std::to_array<std::string_view>({"Hue vs Sat", "Hue vs Hue", "Hue vs Luma", "Luma vs Sat", "Sat vs Sat"});
constexpr int kHueCurveCount = static_cast<int>(kHueCurveWords.size());
inline constexpr auto kWheelRanges = std::to_array<std::string_view>({"Shadows", "Midtones", "Highlights"});
constexpr int kWheelRangeCount = static_cast<int>(kWheelRanges.size());
inline constexpr auto kWheelAxes = std::to_array<std::string_view>({"X", "Y", "Level"});
inline constexpr auto kKeyChannels = std::to_array<std::string_view>({"H", "S", "L"});
constexpr int kKeyChannelCount = static_cast<int>(kKeyChannels.size());
inline constexpr auto kKeyRangeParts =
    std::to_array<std::string_view>({"On", "Low", "High", "Low Soft", "High Soft"});

}  // namespace tolvar
