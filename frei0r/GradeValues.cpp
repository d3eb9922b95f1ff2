/*
 * Writes a grade's assignments into plain control values in the order given, so a later one
 * overwrites an earlier one. Each name is looked up in an index built once from the control table,
 * and the control's kind decides how the text is read. Popups and pressed buttons also run the
 * host's change handling: the values are laid out as a parameter list, the handler edits it, and
 * the entries flagged as changed are copied back. The first bad assignment ends the run, with
 * those before it already written.
 */
#include "frei0r/GradeValues.h"

#include "controls/SupervisedChange.h"
#include "grade/NearestNames.h"

#include <cmath>
#include <map>

namespace tolvar::frei0r {

namespace {

struct NumberControls {
    std::map<std::string, int, std::less<>> indexByKey;  // host index of every control a grade sets
    std::vector<std::string> keys;                        // every key, for suggestions
};

// Built on the first call and only read afterwards; C++ makes the first initialisation of a local
// static wait for one thread.
const NumberControls& numberControls() {
    static const NumberControls controls = [] {
        NumberControls built;
        const auto& table = controlTable();
        for (size_t position = 0; position < table.size(); ++position) {
            const ControlRecord& record = table[position];
            built.keys.push_back(record.name);
            const bool settable = record.kind == ControlKind::Slider || record.kind == ControlKind::Checkbox ||
                                  record.kind == ControlKind::Popup || record.kind == ControlKind::Button;
            // Host indices start at 1 and table positions at 0, so the first record gets index 1.
            // Should a name occur twice, emplace keeps the first.
            if (settable) built.indexByKey.emplace(record.name, static_cast<int>(position + 1));
        }
        return built;
    }();
    return controls;
}

// The values as the host's parameter list the change handling edits, and back.
class ValuesAsParams {
public:
    // Both vectors get their full size here and definitions_ never grows, so the pointers put into
    // list_ stay valid. Entry 0 stays a null pointer, as controls start at 1. The definitions
    // start zeroed, so no change flag is set until the handler sets one.
    explicit ValuesAsParams(const ControlValues& values) : definitions_(kHostParamCount), list_(kHostParamCount) {
        const auto& table = controlTable();
        for (int index = 1; index < kHostParamCount; ++index) {
            PF_ParamDef& def = definitions_[index];
            const double value = values.at(index);
            switch (table[index - 1].kind) {
                case ControlKind::Slider:
                    def.param_type = PF_Param_FLOAT_SLIDER;
                    def.u.fs_d.value = value;
                    break;
                case ControlKind::Checkbox:
                    def.param_type = PF_Param_CHECKBOX;
                    def.u.bd.value = value != 0 ? 1 : 0;
                    break;
                case ControlKind::Popup:
                    def.param_type = PF_Param_POPUP;
                    def.u.pd.num_choices = table[index - 1].choiceCount();
                    // Rounded, not truncated, so a stored 2.9999 is handed over as choice 3 and
                    // not 2.
                    def.u.pd.value = static_cast<A_long>(std::lround(value));
                    break;
                // Buttons land here too: they carry no value, and the handler learns which one was
                // pressed from hostIndex.
                default: def.param_type = PF_Param_NO_DATA; break;
            }
            list_[index] = &def;
        }
    }
    ParamList list() const { return list_.data(); }
    // Unflagged entries keep their own doubles instead of coming back in the rounded form that
    // popups and checkboxes take in the list.
    void copyChangesInto(ControlValues& values) const {
        for (int index = 1; index < kHostParamCount; ++index)
            if (definitions_[index].change_flags & PF_ChangeFlag_CHANGED_VALUE)
                values.byIndex[index] = controlValue(list(), index);
    }

private:
    std::vector<PF_ParamDef> definitions_;
    std::vector<PF_ParamDef*> list_;
};

}  // namespace

// The handler sees a list built from values at this moment, so a popup's new choice must be stored
// before the call.
void applySupervised(ControlValues& values, int hostIndex) {
    ValuesAsParams params(values);
    applySupervisedChange(params.list(), hostIndex);
    params.copyChangesInto(values);
}

bool applyGrade(const std::vector<GradeAssignment>& assignments, const std::string& origin, ControlValues& values,
                std::string& error) {
    const NumberControls& controls = numberControls();
    for (const GradeAssignment& a : assignments) {
        const std::string where = origin + ":" + std::to_string(a.line);
        const auto found = controls.indexByKey.find(a.name);
        if (found == controls.indexByKey.end()) {
            error = "no control is named \"" + a.name + "\" (" + where + ")";
            const auto nearest = nearestNames(a.name, controls.keys);
            // Only the first name brings the heading: two names add ; nearest keys: "A", "B" and
            // an empty result adds nothing.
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
                applySupervised(values, found->second);
                break;
            }
            // Nothing is stored for a button. On runs the change handling at this place in the
            // order, so later assignments can still overwrite what it set; off leaves all values
            // alone.
            case ControlKind::Button: {  // pressed when on
                const auto on = gradeSwitch(a.value);
                if (!on) {
                    error = quoted + ": a button takes 0, 1, on or off";
                    return false;
                }
                if (*on) applySupervised(values, found->second);
                break;
            }
            // Only sliders get here, as the index holds four kinds and the other three have their
            // own cases. The number is stored as read; the record's minimum and maximum play no
            // part.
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
