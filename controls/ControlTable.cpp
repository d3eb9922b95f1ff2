/*
 * Expands the compile-time control description into the run-time table, one record per entry in
 * the same order. That order is what lets host indices computed from the description be used on
 * the table as well. A static_assert also ties the RGB curve index arithmetic to the described
 * keys.
 */
#include "controls/ControlTable.h"

#include "controls/ControlDescription.h"

namespace tolvar {

namespace {

// The RGB curve storage's host indices name the records the description puts there.
constexpr bool rgbCurveIndicesMatchTheTable() {
    for (int c = 0; c < kRgbCurveCount; ++c) {
        const std::string_view word = kRgbCurveWords[c];
        if (describedIndexOf(description::keyOf(word, " Points").view()) != rgbCurvePointsIndex(c)) return false;
        for (int k = 1; k <= kCurvePointMax; ++k) {
            if (describedIndexOf(description::pointKey(word, "In", k).view()) != rgbCurveInIndex(c, k)) return false;
            if (describedIndexOf(description::pointKey(word, "Out", k).view()) != rgbCurveOutIndex(c, k))
                return false;
        }
    }
    // The RGB blocks must start at host index 1, position 0, and their last record must close a
    // group.
    return describedIndexOf("Master Curve") == 1 &&
           kControlDescription[kRgbCurveBlock * kRgbCurveCount - 1].kind == ControlKind::GroupEnd;
}
static_assert(rgbCurveIndicesMatchTheTable());

std::vector<ControlRecord> buildControlTable() {
    std::vector<ControlRecord> records;
    records.reserve(kControlCount);
    for (const ControlEntry& e : kControlDescription)
        records.push_back({e.kind, std::string(e.name.view()), e.minimum, e.maximum, e.defaultValue, e.precision,
                           e.hostId, e.hidden, e.useDisplayName, std::string(e.displayName), std::string(e.label),
                           e.customKind});
    return records;
}

}  // namespace

// Built on the first call and constant afterwards, so references and key pointers into it stay
// valid while the table lives.
const std::vector<ControlRecord>& controlTable() {
    static const std::vector<ControlRecord> table = buildControlTable();
    return table;
}

}  // namespace tolvar
