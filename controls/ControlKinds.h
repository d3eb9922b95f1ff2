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
constexpr int kRgbCurveCount = 4;
constexpr int kCurvePointMax = 16;
inline constexpr std::array<std::string_view, kRgbCurveCount> kRgbCurveWords = {"Master", "Red", "Green", "Blue"};
constexpr int kHueCurveCount = 5;
inline constexpr std::array<std::string_view, kHueCurveCount> kHueCurveWords = {
    "Hue vs Sat", "Hue vs Hue", "Hue vs Luma", "Luma vs Sat", "Sat vs Sat"};
constexpr int kWheelRangeCount = 3;
inline constexpr std::array<std::string_view, kWheelRangeCount> kWheelRanges = {"Shadows", "Midtones", "Highlights"};
inline constexpr std::array<std::string_view, 3> kWheelAxes = {"X", "Y", "Level"};
constexpr int kKeyChannelCount = 3;
inline constexpr std::array<std::string_view, kKeyChannelCount> kKeyChannels = {"H", "S", "L"};
inline constexpr std::array<std::string_view, 5> kKeyRangeParts = {"On", "Low", "High", "Low Soft", "High Soft"};

}  // namespace tolvar
