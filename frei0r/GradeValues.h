// A grade file's assignments turned into control values, by the rules `tolvar render --grade` applies:
// the name is a control that holds a number; a slider takes a number, a checkbox 0, 1, on or off, a popup
// a choice number; a later assignment wins.
#pragma once

#include "controls/ControlValues.h"
#include "grade/GradeReader.h"

#include <string>
#include <vector>

namespace tolvar::frei0r {

// Sets every assignment into `values`; false with one sentence naming `origin` and the line at fault.
bool applyGrade(const std::vector<GradeAssignment>& assignments, const std::string& origin, ControlValues& values,
                std::string& error);

}  // namespace tolvar::frei0r
