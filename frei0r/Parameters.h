// The filter's parameters: number 0 is the grade file, then the main controls by their keys, each in the
// control's own units (a slider's range and default as `tolvar controls` lists them, a checkbox as a switch).
#pragma once

#include "controls/ControlTable.h"

#include <string>
#include <vector>

namespace tolvar::frei0r {

constexpr int kGradeParameter = 0;

struct ControlParameter {
    std::string key;          // the control's key, also the parameter's name
    int hostIndex = 0;        // where its value goes in ControlValues
    ControlKind kind = ControlKind::Slider;  // Slider or Checkbox
    std::string explanation;  // group, range and default, for the host's panel
};

// Parameter n (n >= 1) is entry n - 1. Built once, safely from several threads.
const std::vector<ControlParameter>& controlParameters();

int parameterCount();  // the grade file and the controls

// A line on the filter as a whole, for the plug-in info.
const char* filterExplanation();

}  // namespace tolvar::frei0r
