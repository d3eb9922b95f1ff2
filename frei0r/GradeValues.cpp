#include "frei0r/GradeValues.h"

#include "grade/NearestNames.h"

#include <map>

namespace tolvar::frei0r {

namespace {

struct NumberControls {
    std::map<std::string, int, std::less<>> indexByKey;  // host index of every control that holds a number
    std::vector<std::string> keys;                        // every key, for suggestions
};

const NumberControls& numberControls() {
    static const NumberControls controls = [] {
        NumberControls built;
        const auto& table = controlTable();
        for (size_t position = 0; position < table.size(); ++position) {
            const ControlRecord& record = table[position];
            built.keys.push_back(record.name);
            const bool holdsNumber = record.kind == ControlKind::Slider || record.kind == ControlKind::Checkbox ||
                                     record.kind == ControlKind::Popup;
            if (holdsNumber) built.indexByKey.emplace(record.name, static_cast<int>(position + 1));
        }
        return built;
    }();
    return controls;
}

}  // namespace

bool applyGrade(const std::vector<GradeAssignment>& assignments, const std::string& origin, ControlValues& values,
                std::string& error) {
    const NumberControls& controls = numberControls();
    for (const GradeAssignment& a : assignments) {
        const std::string where = origin + ":" + std::to_string(a.line);
        const auto found = controls.indexByKey.find(a.name);
        if (found == controls.indexByKey.end()) {
            error = "no control is named \"" + a.name + "\" (" + where + ")";
            const auto nearest = nearestNames(a.name, controls.keys);
            for (size_t i = 0; i < nearest.size(); ++i)
                error += (i ? ", \"" : "; nearest keys: \"") + nearest[i] + "\"";
            return false;
        }
        const ControlRecord& record = controlTable()[found->second - 1];
        const std::string quoted = "\"" + a.name + "=" + a.value + "\" (" + where + ")";
        double& value = values.byIndex[found->second];
        switch (record.kind) {
            case ControlKind::Checkbox: {
                const auto on = gradeSwitch(a.value);
                if (!on) {
                    error = quoted + ": a checkbox takes 0, 1, on or off";
                    return false;
                }
                value = *on ? 1 : 0;
                break;
            }
            case ControlKind::Popup: {
                const int choices = record.choiceCount();
                const auto choice = gradeChoice(a.value, choices);
                if (!choice) {
                    error = quoted + ": the choice must be a whole number from 1 to " + std::to_string(choices);
                    return false;
                }
                value = *choice;
                break;
            }
            default: {
                const auto number = gradeNumber(a.value);
                if (!number) {
                    error = quoted + ": the value is not a number";
                    return false;
                }
                value = *number;
                break;
            }
        }
    }
    return true;
}

}  // namespace tolvar::frei0r
