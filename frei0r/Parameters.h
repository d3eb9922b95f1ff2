// The filter's parameters: number 0 is the grade file, then the main controls by their keys, then the grade
// file once more under the name MLT resolves against a project's root. frei0r hosts
// take a number parameter to lie in 0..1 (MLT and GStreamer offer nothing else), so each number is that
// fraction of the control's own range: Exposure's 0 is -5, 0.5 is 0 and 1 is +5. A checkbox is a switch.
#pragma once

#include "controls/ControlTable.h"

#include <string>
#include <vector>

namespace tolvar::frei0r {

constexpr int kGradeParameter = 0;

struct ControlParameter {
    std::string key;          // the control's key, also the parameter's name
    int hostIndex = 0;        // where its value goes in ControlValues
    ControlKind kind = ControlKind::Slider;  // Slider, Checkbox or Popup
    double lowest = 0;        // the control's value at 0 ...
    double highest = 1;       // ... and at 1
    double defaultValue = 0;  // in the control's units
    bool wholeNumbers = false;  // a popup's choice, a LUT's number: the nearest whole number
    std::string explanation;  // group, range and default in the control's units, for the host's panel
    std::string group;        // as the effect's panel groups it
    std::string shownName;    // as the effect's panel names it
    int decimals = 0;         // the digits after the point the effect's slider shows
    std::vector<std::string> choices;  // a popup's, in order from 1

    bool isSwitch() const { return kind == ControlKind::Checkbox; }
    // A host's number, clamped into 0..1, in the control's units; the default's fraction gives the default.
    double fromFraction(double fraction) const;
    // A host's number already in the control's units, clamped into its range.
    double fromUnits(double value) const;
    // A value in the control's units as the fraction a host shows, clamped into 0..1.
    double toFraction(double value) const;
};

// Parameter n (1 <= n <= controlParameters().size()) is entry n - 1. Built once, safely from several threads.
const std::vector<ControlParameter>& controlParameters();

bool isControlParameter(int index);

// After the controls: the grade file as an MLT project (Kdenlive's, Shotcut's) holds it. MLT reads a
// service's "resource" property relative to the project's root, where the grade parameter stays as written
// and would be read relative to the renderer's working folder.
int projectGradeParameter();
constexpr const char* kProjectGradeName = "resource";

// Last: how the host's numbers are meant. frei0r's own rule is a fraction of the range; a host that describes
// the controls to its user (the Kdenlive and Shotcut panels installed beside the filter) says "control" and
// hands the control's own units, so its sliders, keyframes and saved projects show them.
enum class HostUnits { Fraction, Control };
int unitsParameter();
constexpr const char* kUnitsName = "units";
// "control", or "1" as Kdenlive hands it (it keeps a hidden parameter's value as a number); else fractions.
HostUnits unitsOf(const char* text);

// Last: the LUTs as the Cube files a host's file field names, beside their numbers; a file wins over the
// number while it names one.
struct LutFileParameter {
    const char* name;        // the parameter's
    const char* controlKey;  // the LUT control it stands for
};
constexpr LutFileParameter kLutFileParameters[] = {{"Input LUT File", "Input LUT"}, {"Look File", "Look"}};
int lutFileParameter(size_t which);  // which indexes kLutFileParameters

int parameterCount();  // the grade file, the controls, the project's grade file, the units and the LUT files

// A line on the filter as a whole, for the plug-in info.
const char* filterExplanation();

}  // namespace tolvar::frei0r
