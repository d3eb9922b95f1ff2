#include "frei0r/FilterInstance.h"

#include "frei0r/GradeValues.h"
#include "frei0r/LutWarnings.h"
#include "frei0r/Parameters.h"
#include "grade/GradeReader.h"
#include "processor/FrameDriver.h"
#include "processor/PreparedSettings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tolvar::frei0r {

FilterInstance::FilterInstance(int width, int height)
    : width_(width),
      height_(height),
      hostValues_(static_cast<size_t>(parameterCount())),
      gradeValues_(defaultControlValues()),
      values_(gradeValues_) {}

void FilterInstance::setGradePath(const char* path) {
    std::lock_guard guard(lock_);
    const std::string wanted = path == nullptr ? "" : path;
    if (wanted == gradePath_) return;
    gradePath_ = wanted;
    gradeText_.clear();
    gradeProblem_.clear();
    gradeValues_ = defaultControlValues();  // another file's grade is no grade of this one
    gradeRead_ = false;
    stale_ = true;
}

void FilterInstance::setControl(int parameter, double fraction) {
    std::lock_guard guard(lock_);
    if (parameter < 1 || parameter >= parameterCount() || !std::isfinite(fraction)) return;
    const ControlParameter& control = controlParameters()[parameter - 1];
    const double value = control.fromFraction(fraction);
    // Hosts that push every default (GStreamer does) would otherwise undo the grade file.
    const std::optional<double> held = value == control.defaultValue ? std::nullopt : std::optional(value);
    if (hostValues_[parameter] == held) return;
    hostValues_[parameter] = held;
    stale_ = true;
}

double FilterInstance::control(int parameter) const {
    std::lock_guard guard(lock_);
    if (parameter < 1 || parameter >= parameterCount()) return 0;
    const ControlParameter& control = controlParameters()[parameter - 1];
    return control.toFraction(hostValues_[parameter] ? *hostValues_[parameter] : gradeValues_.at(control.hostIndex));
}

// The file is read at every frame (a grade is a few hundred bytes), so an edit shows at the next frame.
void FilterInstance::readGrade() {
    std::string text, problem;
    if (!gradePath_.empty()) {
        if (auto read = readGradeFile(gradePath_, problem)) text = std::move(*read);
    }
    // A file being rewritten is empty for a moment (truncated, not yet written): that is no new grade.
    if (gradeRead_ && problem.empty() && text.empty() && !gradePath_.empty()) return;
    if (text == gradeText_ && problem == gradeProblem_) return;
    gradeText_ = std::move(text);
    gradeProblem_ = std::move(problem);
    stale_ = true;
}

// The grade file's values over the defaults; nothing, with the reason, when it cannot be read or parsed.
std::optional<ControlValues> FilterInstance::gradeOfText(std::string& error) const {
    error = gradeProblem_;
    if (!error.empty()) return std::nullopt;
    const GradeText grade = parseGrade(gradeText_);
    if (!grade.ok()) {
        error = gradePath_ + ":" + std::to_string(grade.errorLine) + ": " + grade.error;
        return std::nullopt;
    }
    ControlValues values = defaultControlValues();
    if (!applyGrade(grade.assignments, gradePath_, values, error)) return std::nullopt;
    return values;
}

void FilterInstance::rebuild() {
    stale_ = false;
    std::string error;
    const std::optional<ControlValues> grade = gradeOfText(error);
    if (grade) {
        gradeValues_ = *grade;
        gradeRead_ = true;
    } else if (gradeRead_) {
        // Most likely caught half-written: the last grade read whole stays until the file reads again.
        report(error + "; the frames keep the last grade read whole");
    } else {
        report(error + "; frames pass unchanged until it is mended");
        return;
    }
    ControlValues values = gradeValues_;
    for (size_t parameter = 1; parameter < hostValues_.size(); ++parameter) {
        const auto& held = hostValues_[parameter];
        if (!held) continue;
        const int index = controlParameters()[parameter - 1].hostIndex;
        switch (controlTable()[index - 1].kind) {
            case ControlKind::Button: applySupervised(values, index); break;  // held only while on
            case ControlKind::Popup:
                values.byIndex[index] = *held;
                applySupervised(values, index);
                break;
            default: values.byIndex[index] = *held; break;
        }
    }

    warnOfUnusableLuts(values);
    values_ = values;
    if (grade) reported_.clear();  // a problem met again after this is news
}

void FilterInstance::report(const std::string& problem) {
    if (problem == reported_) return;
    reported_ = problem;
    std::fprintf(stderr, "tolvar_color: %s\n", problem.c_str());
}

void FilterInstance::passUnchanged(const uint32_t* in, uint32_t* out) const {
    if (in != out) std::memmove(out, in, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
}

void FilterInstance::render(const uint32_t* in, uint32_t* out) {
    std::lock_guard guard(lock_);
    if (in == nullptr || out == nullptr) return;
    readGrade();
    if (stale_) rebuild();
    if (!gradeRead_) return passUnchanged(in, out);  // the grade is at fault

    HostGeometry geometry;
    geometry.layerWidth = width_;
    geometry.layerHeight = height_;
    const std::shared_ptr<const PreparedSettings> prepared = settings_.prepare(geometry, values_, width_, height_);
    if (prepared == nullptr) {
        report("not enough memory for the settings; the frame passes unchanged");
        return passUnchanged(in, out);
    }
    const FramePlan plan = planFrame(prepared->settings(), values_.isOn(slot::EffectOn));
    if (plan.path == RenderPath::Copy) return passUnchanged(in, out);

    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width_) * 4;
    const FrameBuffer input{const_cast<uint32_t*>(in), rowBytes, width_, height_};  // only read
    const FrameBuffer output{out, rowBytes, width_, height_};
    if (runPlan(plan, PixelLayout::Rgba8, input, output, &prepared->colours()) != FrameStatus::Rendered) {
        report("not enough memory to render a frame; it passes unchanged");
        passUnchanged(in, out);  // an abandoned frame has written nothing
    }
}

}  // namespace tolvar::frei0r
