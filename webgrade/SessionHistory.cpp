// The grade's steps: what counts as a change, undo and redo, Reset, and which revision was saved.
#include "webgrade/Session.h"
#include "webgrade/ParamValues.h"

#include <cstring>

namespace webgrade {

namespace {

constexpr size_t kUndoDepth = 200;

}  // namespace

uint64_t Session::revision() {
    const std::lock_guard lock(mutex_);
    return revision_;
}

void Session::markSaved(uint64_t revision) {
    const std::lock_guard lock(mutex_);
    savedRevision_ = revision;
}

bool Session::unsaved() {
    const std::lock_guard lock(mutex_);
    return savedRevision_ != revision_;
}

bool Session::differs(const Values& a, const Values& b) const {
    for (size_t index = 1; index < a.size() && index < b.size(); ++index)
        if (holdsValue(a[index]) && std::memcmp(&a[index].u, &b[index].u, sizeof a[index].u) != 0) return true;
    return false;
}

void Session::restore(const Values& values) {
    for (size_t index = 1; index < values.size(); ++index)
        if (holdsValue(values[index])) host_.params()[index].u = values[index].u;
}

void Session::remember(const Values& before, const std::string& gesture) {
    // A gesture's later changes join the step its first one made, while no other step came between.
    const bool joins = !gesture.empty() && gesture == lastGesture_ && !undo_.empty();
    lastGesture_ = gesture;
    redo_.clear();
    if (joins) return;
    undo_.push_back(before);
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
}

// Visibility and heights follow the values, as a host asks the effect after every change.
void Session::afterChange() {
    host_.updateParamsUi();
    forgetRecords();
    ++revision_;
}

void Session::resetLocked() {
    for (size_t index = 1; index < host_.params().size(); ++index) {
        PF_ParamDef& def = host_.params()[index];
        switch (def.param_type) {
            case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = def.u.fs_d.dephault; break;
            case PF_Param_CHECKBOX: def.u.bd.value = def.u.bd.dephault; break;
            case PF_Param_POPUP: def.u.pd.value = def.u.pd.dephault; break;
            case PF_Param_COLOR: def.u.cd.value = def.u.cd.dephault; break;
            default: break;
        }
    }
}

void Session::reset() {
    const std::lock_guard lock(mutex_);
    const Values before = values();
    resetLocked();
    if (!differs(before, values())) return;
    remember(before);
    afterChange();
}

bool Session::applyGrade(const std::string& text, const std::string& name, std::string& error) {
    std::vector<tolvartool::Assignment> grade;
    if (!tolvartool::parseGrade(text, name, grade, error)) return false;
    const std::lock_guard lock(mutex_);
    const Values before = values();
    resetLocked();
    if (!tolvartool::applyAssignments(host_, grade, error)) {
        restore(before);
        return false;
    }
    if (!differs(before, values())) return true;
    remember(before);
    afterChange();
    return true;
}

bool Session::undo() { return step(undo_, redo_); }

bool Session::redo() { return step(redo_, undo_); }

// Undo and redo alike: the values go back to the newest of `from`, and the values left go onto `to`.
bool Session::step(std::vector<Values>& from, std::vector<Values>& to) {
    const std::lock_guard lock(mutex_);
    if (from.empty()) return false;
    lastGesture_.clear();
    to.push_back(values());
    restore(from.back());
    from.pop_back();
    afterChange();
    return true;
}

}  // namespace webgrade
