/*
 * Fills a frame's value array from the control table's defaults, and turns a stored slider number
 * into a bounded count.
 */
#include "controls/ControlValues.h"

#include <cmath>

namespace tolvar {

int countOf(double stored, int low, int high) {
    const double n = std::trunc(stored + 0.5);
    // Written as a negation so that NaN also gives low. Both bounds are tested before the cast, so
    // int never receives a value it can't hold; 4.6 within 2..16 gives 5.
    if (!(n >= low)) return low;
    return n >= high ? high : static_cast<int>(n);
}

ControlValues defaultControlValues() {
    ControlValues values;
    const auto& table = controlTable();
    for (size_t position = 0; position < table.size(); ++position) {
        const ControlRecord& record = table[position];
        // Host index 0 is the input layer, so the first record belongs at index 1.
        double& value = values.byIndex[position + 1];
        switch (record.kind) {
            case ControlKind::Slider: value = static_cast<double>(static_cast<float>(record.defaultValue)); break;
            case ControlKind::Checkbox: value = record.defaultValue != 0 ? 1 : 0; break;
            case ControlKind::Popup: value = static_cast<int>(record.defaultValue); break;
            default: value = 0; break;
        }
    }
    return values;
}

}  // namespace tolvar
