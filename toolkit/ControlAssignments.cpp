/*
 * Text of the form NAME=VALUE becomes Assignment records, which are then checked one by one
 * against a host's parameter list and set there. Each record carries its origin from parsing to
 * applying, so a value refused late can still be traced to the option or grade line it came from.
 * Splitting and number rules come from the tolvar functions; the ranges and control types come
 * from the host's own parameter definitions.
 */
#include "toolkit/ControlAssignments.h"

#include "grade/GradeReader.h"
#include "grade/NearestNames.h"

#include <cstdio>

namespace tolvartool {

namespace {

std::string quoted(const Assignment& a) { return "\"" + a.key + "=" + a.value + "\" (" + a.origin + ")"; }

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::optional<Assignment> parseAssignment(const std::string& text, const std::string& origin) {
    auto split = tolvar::splitAssignment(text);
    if (!split) return std::nullopt;
    return Assignment{std::move(split->name), std::move(split->value), origin};
}

// The grade is checked as a whole before anything is appended, so `into` is unchanged when this
// returns false.
bool parseGrade(const std::string& text, const std::string& name, std::vector<Assignment>& into, std::string& error) {
    const tolvar::GradeText grade = tolvar::parseGrade(text);
    if (!grade.ok()) {
        error = name + ":" + std::to_string(grade.errorLine) + ": " + grade.error;
        return false;
    }
    for (const auto& a : grade.assignments) into.push_back({a.name, a.value, name + ":" + std::to_string(a.line)});
    return true;
}

std::optional<std::string> readGradeFile(const std::string& path, std::vector<Assignment>& into, std::string& error) {
    auto text = tolvar::readGradeFile(path, error);
    // Text that was read but does not parse is dropped too, so a caller has only the optional to
    // test; `error` then holds the message with the line.
    if (text && !parseGrade(*text, path, into, error)) text.reset();
    return text;
}

// Checking and setting go hand in hand, so when one assignment is refused, those before it have
// already been set and their change handling has run. A caller that gets false has a partly
// changed host.
bool applyAssignments(hostsim::Host& host, const std::vector<Assignment>& assignments, std::string& error) {
    for (const Assignment& a : assignments) {
        const int index = host.indexOf(a.key);
        // Index 0 is refused along with negative ones: in an effect's parameter list it is the
        // input layer, not a control.
        if (index < 1 || index >= static_cast<int>(host.params().size())) {
            error = "no control is named \"" + a.key + "\" (" + a.origin + "); nearest keys:";
            const auto nearest = tolvar::nearestNames(a.key, host.keys());
            for (size_t i = 0; i < nearest.size(); ++i) error += (i ? ", \"" : " \"") + nearest[i] + "\"";
            return false;
        }
        const PF_ParamDef& def = host.params()[index];
        std::optional<double> value;
        switch (def.param_type) {
            case PF_Param_FLOAT_SLIDER:
                // A host's control never goes past its range; neither does a value given here, compared as
                // the control holds it (a double), so 5.0000001 is past 5 even though it rounds to 5 as a float.
                value = tolvar::gradeNumber(a.value);
                // Text that gave a number is compared with the range, ends included. Text that
                // gave none gets the range message only if it is a number too large or small to
                // hold; other text leaves `value` empty and is reported after the switch.
                if (value ? *value < def.u.fs_d.valid_min || *value > def.u.fs_d.valid_max
                          : tolvar::gradeNumberOutOfRange(a.value)) {
                    error = quoted(a) + ": the value must lie in " + shortNumber(def.u.fs_d.valid_min) + ".." +
                            shortNumber(def.u.fs_d.valid_max);
                    return false;
                }
                break;
            case PF_Param_CHECKBOX:
                if (const auto on = tolvar::gradeSwitch(a.value)) {
                    value = *on ? 1 : 0;
                    break;
                }
                error = quoted(a) + ": a checkbox takes 0, 1, on or off";
                return false;
            case PF_Param_POPUP:
                value = tolvar::gradeNumber(a.value);
                // A number that is no valid choice gets the message with the range, while text
                // that is no number at all passes through here to the "not a number" message
                // below.
                if ((value || tolvar::gradeNumberOutOfRange(a.value)) &&
                    !tolvar::gradeChoice(a.value, def.u.pd.num_choices)) {
                    error = quoted(a) + ": the choice must be a whole number from 1 to " +
                            std::to_string(def.u.pd.num_choices);
                    return false;
                }
                break;
            case PF_Param_BUTTON:  // pressed when on
                if (const auto on = tolvar::gradeSwitch(a.value)) {
                    // A button holds no value, so `continue` goes to the next assignment and skips
                    // setValue; off does nothing.
                    if (*on) host.userChangedParam(index);
                    continue;
                }
                error = quoted(a) + ": a button takes 0, 1, on or off";
                return false;
            default:
                error = quoted(a) + ": this control holds no number";
                return false;
        }
        if (!value) {
            error = quoted(a) + ": the value is not a number";
            return false;
        }
        // The value is set before the change handling runs, so that the handling works from the
        // new value. Later assignments can still override what it changed.
        host.setValue(a.key, *value);
        // A supervised control changes others (the "Key Mask" popup its hidden mode), as a user's change would.
        if (def.flags & PF_ParamFlag_SUPERVISE) host.userChangedParam(index);
    }
    return true;
}

}  // namespace tolvartool
