// The one description of every control: order, kind, key, range, default, host id, visibility, captions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

struct ControlRecord {
    ControlKind kind;
    std::string name;  // the key; empty for a group end
    double minimum;
    double maximum;
    double defaultValue;
    int32_t precision;
    int32_t hostId;
    bool hidden;
    bool useDisplayName;
    std::string displayName;
    std::string label;
    CustomKind customKind;

    const std::string& shownName() const { return useDisplayName ? displayName : name; }
    // A popup's choices are its label's '|'-separated names, numbered from 1.
    int choiceCount() const {
        int count = 1;
        for (char c : label) count += c == '|';
        return count;
    }
};

constexpr int kControlCount = 449;
constexpr int kHostParamCount = kControlCount + 1;  // host index 0 is the input layer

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

// The RGB curve storage is addressed by host index: per curve a group start, the points count, In and Out
// of every point, and a group end. The control table's build checks these against its records.
constexpr int kRgbCurveBlock = 2 * kCurvePointMax + 3;
constexpr int rgbCurvePointsIndex(int curve) { return kRgbCurveBlock * curve + 2; }
constexpr int rgbCurveInIndex(int curve, int point) { return kRgbCurveBlock * curve + 1 + 2 * point; }
constexpr int rgbCurveOutIndex(int curve, int point) { return kRgbCurveBlock * curve + 2 + 2 * point; }

// Built on first use, safely when several threads arrive together; never changes afterwards.
const std::vector<ControlRecord>& controlTable();

}  // namespace tolvar
