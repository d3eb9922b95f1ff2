// A LUT number that names no file, or a file the effect refuses, renders as no LUT; the filter says so on
// standard error, naming the file and the rule it breaks, once per process, as `tolvar render` does.
#pragma once

#include "controls/ControlValues.h"

namespace tolvar::frei0r {

void warnOfUnusableLuts(const ControlValues& values);

}  // namespace tolvar::frei0r
