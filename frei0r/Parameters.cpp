/*
 * Turns a fixed choice of controls into the list of parameters a host sees, and converts numbers
 * between a host's fractions and each control's own units. The compiler resolves the keys to
 * control indices, and the first call of controlParameters() fills one record per key from the
 * control table; later calls share that list. A key's place in the arrays is its parameter number,
 * and the numbers after the controls are counted from the list's length, so moving or adding a key
 * renumbers what follows it.
 */
#include "frei0r/Parameters.h"

#include "controls/ControlDescription.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tolvar::frei0r {

namespace {

// The controls a user grades with, Basic first since ffmpeg sets parameters by position. The curves' points
// and the colour pickers stay in grade files: they are many numbers behind one drawn control, not values a
// host's slider can stand for.
constexpr std::string_view kBasicKeys[] = {"Basic On", "Temperature", "Tint", "Basic Saturation", "Exposure",
                                           "Contrast", "Highlights", "Midtones", "Shadows", "Whites", "Blacks"};
constexpr std::string_view kCreativeKeys[] = {"Creative On", "Intensity", "Faded Film", "Sharpen", "Vibrance",
                                              "Creative Saturation", "Tint Balance", "Shadow Tint X",
                                              "Shadow Tint Y", "Highlight Tint X", "Highlight Tint Y"};
constexpr std::string_view kCurvesKeys[] = {"Curves On", "RGB Curves On"};
constexpr std::string_view kWheelsKeys[] = {
    "Wheels On", "Shadows Wheel X", "Shadows Wheel Y", "Shadows Wheel Level", "Midtones Wheel X", "Midtones Wheel Y",
    "Midtones Wheel Level", "Highlights Wheel X", "Highlights Wheel Y", "Highlights Wheel Level"};
// Key Mask stands here without the hidden Key Mask Mode, which applySupervised sets from it.
constexpr std::string_view kHslKeys[] = {
    "HSL On", "Key H On", "Key H Low", "Key H High", "Key H Low Soft", "Key H High Soft", "Key S On",
    "Key S Low", "Key S High", "Key S Low Soft", "Key S High Soft", "Key L On", "Key L Low", "Key L High",
    "Key L Low Soft", "Key L High Soft", "Key Denoise", "Key Blur", "Key Show Mask", "Key Mask",
    "Key Invert", "Key Reset", "HSL Temperature", "HSL Tint", "HSL Contrast", "HSL Sharpen", "HSL Saturation",
    "HSL Wheel X", "HSL Wheel Y", "HSL Wheel Level", "HSL Three Wheels", "HSL Shadows Wheel X",
    "HSL Shadows Wheel Y", "HSL Shadows Wheel Level", "HSL Midtones Wheel X", "HSL Midtones Wheel Y",
    "HSL Midtones Wheel Level", "HSL Highlights Wheel X", "HSL Highlights Wheel Y",
    "HSL Highlights Wheel Level"};
constexpr std::string_view kVignetteKeys[] = {"Vignette On", "Vignette Amount", "Vignette Midpoint",
                                              "Vignette Roundness", "Vignette Feather"};
constexpr std::string_view kEffectKeys[] = {"Effect On", "Input LUT", "Look", "Log"};

struct ExposedGroup {
    std::string_view name;
    std::span<const std::string_view> keys;
};
// The order of the groups, and of the keys within them, numbers the parameters from 1: the Basic
// keys are 1 to 11, Creative On is 12, Curves On is 23 and Log, the last, is 83. A host that sets
// values by position depends on this order.
constexpr ExposedGroup kExposedGroups[] = {
    {"Basic Correction", kBasicKeys}, {"Creative", kCreativeKeys}, {"Curves", kCurvesKeys},
    {"Color Wheels & Match", kWheelsKeys}, {"HSL Secondary", kHslKeys}, {"Vignette", kVignetteKeys},
    {"Effect", kEffectKeys}};

struct ExposedControl {
    std::string_view group;
    int32_t hostIndex;
};

// Must be a constant expression, since it sizes the array below; summing the groups keeps that
// size right when a key is added.
constexpr size_t exposedCount() {
    size_t count = 0;
    for (const ExposedGroup& group : kExposedGroups) count += group.keys.size();
    return count;
}

// The parameters in order, every key found in the control description by the compiler: a key it does not
// hold stops the build.
constexpr auto kExposedControls = []() consteval {
    std::array<ExposedControl, exposedCount()> controls{};
    size_t n = 0;
    // Flattens the groups into one run, so entry n becomes parameter n + 1.
    for (const ExposedGroup& group : kExposedGroups)
        for (std::string_view key : group.keys) controls[n++] = {group.name, controlIndex(key)};
    return controls;
}();

// Control indices start at 1 (buildParameters reads table[index - 1]), so a result above 0 means
// the key was found.
static_assert(std::ranges::all_of(kLutFileParameters, [](const LutFileParameter& parameter) {
    return describedIndexOf(parameter.controlKey) > 0;
}), "a LUT file parameter stands for no control");

// Up to ten significant digits without trailing zeros, so 0.50 is written 0.5; sign and exponent
// included, the text stays well inside 32 characters.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// What the control's own numbers mean, where the number alone does not say.
const char* meaningOf(const std::string& key) {
    if (key == "Key Mask") return " (1 colour over grey, 2 colour over black, 3 white over black)";
    if (key == "Input LUT" || key == "Look") return " (the number of a .lut file; 0 for none)";
    return "";
}

std::string explain(std::string_view group, const ControlParameter& parameter) {
    // Tested before isSwitch(), whose general text would not say what switching this one on does.
    if (parameter.key == "Key Reset")
        return std::string(group) + ": on resets the key (each channel on, from 0.5 to 0.5, no softness), default off";
    if (parameter.isSwitch())
        return std::string(group) + ": on or off, default " + (parameter.defaultValue != 0 ? "on" : "off");
    return std::string(group) + ": 0..1 spans " + number(parameter.lowest) + " to " + number(parameter.highest) +
           meaningOf(parameter.key) + ", default " + number(parameter.defaultValue) + " (" +
           number(parameter.toFraction(parameter.defaultValue)) + ")";
}

ControlParameter parameterOf(int index, const ControlRecord& record) {
    ControlParameter parameter;
    parameter.key = record.name;
    parameter.hostIndex = index;
    parameter.kind = record.kind;
    parameter.defaultValue = record.defaultValue;
    parameter.shownName = record.shownName();
    parameter.decimals = record.precision;
    // A checkbox or a button keeps the struct's own range of 0 to 1; a slider and a popup set
    // theirs here.
    switch (record.kind) {
        case ControlKind::Slider:
            parameter.lowest = record.minimum;
            parameter.highest = record.maximum;
            parameter.wholeNumbers = record.precision == 0;
            break;
        case ControlKind::Popup:
            parameter.lowest = 1;
            parameter.highest = record.choiceCount();
            parameter.wholeNumbers = true;
            // Cuts the label at each bar, so A|B|C gives A, B and C. For the last piece `end` is
            // npos and substr stops at the end of the label, so the piece is stored before the
            // loop breaks.
            for (size_t start = 0;;) {
                const size_t end = record.label.find('|', start);
                parameter.choices.push_back(record.label.substr(start, end - start));
                if (end == std::string::npos) break;
                start = end + 1;
            }
            break;
        case ControlKind::Checkbox: break;
        case ControlKind::Button:  // a switch that acts when it is on
            parameter.kind = ControlKind::Checkbox;
            break;
        // Reached when a key of another kind of control is listed above. The exception leaves the
        // list unbuilt, and f0r_init answers the host with 0.
        default: throw std::logic_error("the control " + record.name + " holds no number a host can set");
    }
    return parameter;
}

std::vector<ControlParameter> buildParameters() {
    const auto& table = controlTable();
    std::vector<ControlParameter> parameters;
    for (const auto& [group, index] : kExposedControls) {
        ControlParameter parameter = parameterOf(index, table[index - 1]);
        parameter.explanation = explain(group, parameter);
        parameter.group = group;
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

}  // namespace

// On a range of -5 to 5, 0.75 gives 2.5. On a popup of three choices, 1 to 3, 0.7 gives 2.4 and so
// choice 2.
double ControlParameter::fromFraction(double fraction) const {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    if (isSwitch()) return clamped >= 0.5 ? 1 : 0;
    // Matches just the double that toFraction gives for the default; a fraction the host shortened
    // on the way falls through to the interpolation.
    if (clamped == toFraction(defaultValue)) return defaultValue;  // exact, whatever the rounding below
    const double value = std::lerp(lowest, highest, clamped);
    return wholeNumbers ? std::round(value) : value;
}

// Clamps before rounding: a popup of three choices handed 7 gives 3, and handed 1.6 gives 2. A
// switch turns on at 0.5, as it does for a fraction.
double ControlParameter::fromUnits(double value) const {
    if (isSwitch()) return value >= 0.5 ? 1 : 0;
    const double clamped = std::clamp(value, lowest, highest);
    return wholeNumbers ? std::round(clamped) : clamped;
}

// The inverse of the interpolation in fromFraction: 2.5 on a range of -5 to 5 is 7.5 / 10, so
// 0.75.
double ControlParameter::toFraction(double value) const {
    if (isSwitch()) return value != 0 ? 1 : 0;
    return std::clamp((value - lowest) / (highest - lowest), 0.0, 1.0);
}

const std::vector<ControlParameter>& controlParameters() {
    // The list is not changed once built, so pointers into its strings, which f0r_get_param_info
    // hands to the host, stay valid while the library is loaded. If building throws, the next call
    // tries again.
    static const std::vector<ControlParameter> parameters = buildParameters();
    return parameters;
}

// False for the text parameters on both sides of the controls: 0, and those from
// projectGradeParameter() on.
bool isControlParameter(int index) { return index >= 1 && index <= static_cast<int>(controlParameters().size()); }

// With the 83 controls listed above this is 84, the units are 85 and the LUT files 86 and 87.
int projectGradeParameter() { return static_cast<int>(controlParameters().size()) + 1; }

int unitsParameter() { return projectGradeParameter() + 1; }

HostUnits unitsOf(const char* text) {
    // A string_view must not be made from a null pointer, so null is answered first.
    if (text == nullptr) return HostUnits::Fraction;
    const std::string_view units(text);
    // The whole text must match, case included: "Control" or "1.0" still means fractions.
    return units == "control" || units == "1" ? HostUnits::Control : HostUnits::Fraction;
}

int lutFileParameter(size_t which) { return unitsParameter() + 1 + static_cast<int>(which); }

// The number one past the last LUT file equals the count, because numbering starts at 0: 88 with
// the present keys.
int parameterCount() { return lutFileParameter(std::size(kLutFileParameters)); }

const char* filterExplanation() {
    return "Tolvar Color's colour correction. Parameter 0 is the path of a grade file (one NAME=VALUE per line, "
           "as tolvar render --grade reads it). The others are the main controls by key, each number in 0..1 "
           "across the control's own range (Exposure: 0 is -5, 0.5 is 0, 1 is +5): Basic Correction, Creative, "
           "the Curves switches, Color Wheels & Match, HSL Secondary, Vignette, Effect On, the Input LUT and "
           "Look numbers and Log; last the grade file again as resource, which MLT reads relative to a "
           "project's root, units: control (or 1) for numbers in the controls' own units, and the Input LUT "
           "and Look as Cube files. A value the "
           "host sets wins over the grade file; its default leaves the grade file's until the host has set "
           "another.";
}

}  // namespace tolvar::frei0r
