#include "frei0r/Parameters.h"

#include "controls/ControlLookup.h"

#include <cstdio>
#include <stdexcept>

namespace tolvar::frei0r {

namespace {

struct ExposedGroup {
    const char* name;
    std::vector<const char*> keys;
};

// The controls a user grades with, Basic first since ffmpeg sets parameters by position. The curves' points
// and the colour pickers stay in grade files: they are many numbers behind one drawn control, not values a
// host's slider can stand for.
const std::vector<ExposedGroup>& exposedGroups() {
    static const std::vector<ExposedGroup> groups = {
        {"Basic Correction",
         {"Basic On", "Temperature", "Tint", "Basic Saturation", "Exposure", "Contrast", "Highlights", "Midtones",
          "Shadows", "Whites", "Blacks"}},
        {"Creative",
         {"Creative On", "Intensity", "Faded Film", "Sharpen", "Vibrance", "Creative Saturation", "Tint Balance",
          "Shadow Tint X", "Shadow Tint Y", "Highlight Tint X", "Highlight Tint Y"}},
        {"Curves", {"Curves On", "RGB Curves On"}},
        {"Color Wheels & Match",
         {"Wheels On", "Shadows Wheel X", "Shadows Wheel Y", "Shadows Wheel Level", "Midtones Wheel X",
          "Midtones Wheel Y", "Midtones Wheel Level", "Highlights Wheel X", "Highlights Wheel Y",
          "Highlights Wheel Level"}},
        {"HSL Secondary",
         {"HSL On", "Key H On", "Key H Low", "Key H High", "Key H Low Soft", "Key H High Soft", "Key S On",
          "Key S Low", "Key S High", "Key S Low Soft", "Key S High Soft", "Key L On", "Key L Low", "Key L High",
          "Key L Low Soft", "Key L High Soft", "Key Denoise", "Key Blur", "Key Show Mask", "Key Mask Mode",
          "Key Invert", "HSL Temperature", "HSL Tint", "HSL Contrast", "HSL Sharpen", "HSL Saturation",
          "HSL Wheel X", "HSL Wheel Y", "HSL Wheel Level", "HSL Three Wheels", "HSL Shadows Wheel X",
          "HSL Shadows Wheel Y", "HSL Shadows Wheel Level", "HSL Midtones Wheel X", "HSL Midtones Wheel Y",
          "HSL Midtones Wheel Level", "HSL Highlights Wheel X", "HSL Highlights Wheel Y",
          "HSL Highlights Wheel Level"}},
        {"Vignette",
         {"Vignette On", "Vignette Amount", "Vignette Midpoint", "Vignette Roundness", "Vignette Feather"}},
        {"Effect", {"Effect On", "Input LUT", "Look", "Log"}},
    };
    return groups;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string explain(const char* group, const ControlRecord& record) {
    if (record.kind == ControlKind::Checkbox)
        return std::string(group) + ": on or off, default " + (record.defaultValue != 0 ? "on" : "off");
    std::string text = std::string(group) + ": " + number(record.minimum) + " to " + number(record.maximum) +
                       ", default " + number(static_cast<float>(record.defaultValue));
    if (record.name == "Key Mask Mode") text += " (0 colour over grey, 1 colour over black, 2 white over black)";
    if (record.name == "Input LUT" || record.name == "Look") text += " (the number of a .lut file; 0 for none)";
    return text;
}

std::vector<ControlParameter> buildParameters() {
    const auto& table = controlTable();
    std::vector<ControlParameter> parameters;
    for (const ExposedGroup& group : exposedGroups()) {
        for (const char* key : group.keys) {
            const int index = findControl(key);
            if (index < 1) throw std::logic_error(std::string("no control named ") + key);
            const ControlRecord& record = table[index - 1];
            if (record.kind != ControlKind::Slider && record.kind != ControlKind::Checkbox)
                throw std::logic_error(std::string("the control ") + key + " is no slider or checkbox");
            parameters.push_back({record.name, index, record.kind, explain(group.name, record)});
        }
    }
    return parameters;
}

}  // namespace

const std::vector<ControlParameter>& controlParameters() {
    static const std::vector<ControlParameter> parameters = buildParameters();
    return parameters;
}

int parameterCount() { return static_cast<int>(controlParameters().size()) + 1; }

const char* filterExplanation() {
    return "Tolvar Color's colour correction. Parameter 0 is the path of a grade file (one NAME=VALUE per line, "
           "as tolvar render --grade reads it). The others are the main controls by key, each in its own units: "
           "Basic Correction, Creative, the Curves switches, Color Wheels & Match, HSL Secondary, Vignette, "
           "Effect On, the Input LUT and Look numbers and Log. A value the host sets wins over the grade file.";
}

}  // namespace tolvar::frei0r
