// The one description of every control: order, kind, key, range, default, host id, visibility, captions.
#pragma once

#include "controls/ControlDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvar {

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

constexpr int kHostParamCount = kControlCount + 1;  // host index 0 is the input layer

// The RGB curve storage is addressed by host index: per curve a group start, the points count, In and Out
// of every point, and a group end. The control table's build checks these against its records.
constexpr int kRgbCurveBlock = 2 * kCurvePointMax + 3;
constexpr int rgbCurvePointsIndex(int curve) { return kRgbCurveBlock * curve + 2; }
constexpr int rgbCurveInIndex(int curve, int point) { return kRgbCurveBlock * curve + 1 + 2 * point; }
constexpr int rgbCurveOutIndex(int curve, int point) { return kRgbCurveBlock * curve + 2 + 2 * point; }

// Built on first use, safely when several threads arrive together; never changes afterwards.
const std::vector<ControlRecord>& controlTable();

}  // namespace tolvar
