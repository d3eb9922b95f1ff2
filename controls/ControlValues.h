// The number each control holds for one frame, by host index: slider values, checkboxes 0 or 1,
// the popup's choice number. The processor reads nothing else of the host's parameter list.
#pragma once

#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"

#include <array>

namespace tolvar {

struct ControlValues {
    std::array<double, kHostParamCount> byIndex{};

    double at(int hostIndex) const { return byIndex[hostIndex]; }  // a slot names a host index
    bool isOn(int hostIndex) const { return at(hostIndex) != 0; }
};

// Every control at its default.
ControlValues defaultControlValues();

// A count stored in a slider (the points of a curve): the value plus 0.5, truncated, kept within
// [low, high]; a value that is not a number gives low.
int countOf(double stored, int low, int high);

}  // namespace tolvar
