// A grade file's assignments turned into control values, by the rules `tolvar render --grade` applies:
// the name is a control that holds a number or a button; a slider takes a number, a checkbox 0, 1, on or
// off, a popup a choice number, a button on (pressed) or off; a later assignment wins.
#pragma once

#include "controls/ControlValues.h"
#include "grade/GradeReader.h"

#include <string>
#include <vector>

namespace tolvar::frei0r {

// Sets every assignment into `values`, a supervised control's (the "Key Mask" popup; "Key Reset" on or
// off) through applySupervised; false with one sentence naming `origin` and the line at fault.
bool applyGrade(const std::vector<GradeAssignment>& assignments, const std::string& origin, ControlValues& values,
                std::string& error);

// The change handling a host runs for a user's change of a supervised control, over plain values: the
// "Key Mask" popup drives the hidden "Key Mask Mode", "Key Reset" resets the key.
void applySupervised(ControlValues& values, int hostIndex);

}  // namespace tolvar::frei0r
