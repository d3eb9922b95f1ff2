#include "frei0r/FilterInstance.h"

#include "frei0r/GradeValues.h"
#include "frei0r/LutWarnings.h"
#include "frei0r/Parameters.h"
#include "grade/GradeReader.h"
#include "lut/LutCache.h"
#include "controls/ControlLookup.h"
#include "processor/FrameDriver.h"
#include "processor/PreparedSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace tolvar::frei0r {

namespace {

// How long the first read of a grade waits for a file still being written to become whole.
constexpr std::chrono::milliseconds kFirstReadWait{200};
constexpr std::chrono::milliseconds kFirstReadStep{5};

// Blanks, or a number as a host's generic panel saves a parameter it takes for a slider ("0").
bool namesNoFile(const std::string& text) {
    if (text.find_first_not_of(" \t") == std::string::npos) return true;
    return gradeNumber(text).has_value();
}

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t mtimeNs = -1;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {status.st_dev, status.st_ino, status.st_size,
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

}  // namespace

// One look at the grade file. It is whole when it reads, did not change while it was read, and sets a
// control: a file being rewritten is empty or holds only its first lines for a moment.
struct FilterInstance::Reading {
    std::string text;
    std::string problem;  // why it does not read
    std::string settling;  // why it is most likely being written: it changed while read, or sets no control
    bool whole() const { return problem.empty() && settling.empty(); }
};

FilterInstance::Reading FilterInstance::readWhole() const {
    Reading reading;
    if (gradePath_.empty()) return reading;
    const FileStamp before = stampOf(gradePath_);
    if (auto read = readGradeFile(gradePath_, reading.problem)) reading.text = std::move(*read);
    if (!reading.problem.empty()) return reading;
    const GradeText grade = parseGrade(reading.text);
    if (stampOf(gradePath_) != before)
        reading.settling = "keeps changing";
    else if (grade.ok() && grade.assignments.empty())
        reading.settling = "sets no control";
    return reading;
}

FilterInstance::FilterInstance(int width, int height, ptrdiff_t rowBytes, bool madeByMlt)
    : width_(width),
      height_(height),
      rowBytes_(rowBytes),
      madeByMlt_(madeByMlt),
      hostNumbers_(static_cast<size_t>(parameterCount())),
      hostValues_(static_cast<size_t>(parameterCount())),
      hostMoved_(static_cast<size_t>(parameterCount()), false),
      gradeValues_(defaultControlValues()),
      values_(gradeValues_) {}

const std::string& FilterInstance::effectiveGradePath() const {
    static const std::string none;
    if (!namesNoFile(gradeParameter_)) return gradeParameter_;
    if (!namesNoFile(projectParameter_)) return projectParameter_;
    return none;
}

void FilterInstance::setText(int parameter, const char* text) {
    std::lock_guard guard(lock_);
    const std::string wanted = text == nullptr ? "" : text;
    for (size_t which = 0; which < std::size(lutFiles_); ++which) {
        if (parameter != lutFileParameter(which)) continue;
        if (lutFiles_[which] != wanted) stale_ = true;
        lutFiles_[which] = wanted;
        return;
    }
    if (parameter == unitsParameter()) {
        unitsParameter_ = wanted;
        if (unitsOf(text) == units_) return;
        // MLT sets the units after the numbers: what was held in the other units is read again, afresh.
        units_ = unitsOf(text);
        std::fill(hostMoved_.begin(), hostMoved_.end(), false);
        for (int control = 1; isControlParameter(control); ++control) holdHostValue(control);
        stale_ = true;
        return;
    }
    if (parameter != kGradeParameter && parameter != projectGradeParameter()) return;
    (parameter == kGradeParameter ? gradeParameter_ : projectParameter_) = wanted;
    const std::string& path = effectiveGradePath();
    if (path == gradePath_) return;
    gradePath_ = path;
    gradeText_.clear();
    gradeProblem_.clear();
    gradeValues_ = defaultControlValues();  // another file's grade is no grade of this one
    gradeRead_ = false;
    stale_ = true;
}

const char* FilterInstance::text(int parameter) const {
    std::lock_guard guard(lock_);
    if (parameter == unitsParameter()) return unitsParameter_.c_str();
    for (size_t which = 0; which < std::size(lutFiles_); ++which)
        if (parameter == lutFileParameter(which)) return lutFiles_[which].c_str();
    return (parameter == kGradeParameter ? gradeParameter_ : projectParameter_).c_str();
}

void FilterInstance::holdHostValue(int parameter) {
    const std::optional<double> number = hostNumbers_[parameter];
    if (!number) return;
    const ControlParameter& control = controlParameters()[parameter - 1];
    const double value = units_ == HostUnits::Control ? control.fromUnits(*number) : control.fromFraction(*number);
    if (value != control.defaultValue || everyValueAsked_) hostMoved_[parameter] = true;
    const std::optional<double> held = hostMoved_[parameter] ? std::optional(value) : std::nullopt;
    if (hostValues_[parameter] == held) return;
    hostValues_[parameter] = held;
    stale_ = true;
}

// MLT hands over, before every frame, the values its project holds and no others: a project holding only some
// controls holds what was asked for, while one holding all of them (Kdenlive saves every parameter of its
// description) holds untouched defaults too, as the hosts that push every default do.
void FilterInstance::judgeHostsDefaults() {
    firstFrameSeen_ = true;
    if (!madeByMlt_) return;
    const auto handed = std::count_if(hostNumbers_.begin() + 1, hostNumbers_.begin() + projectGradeParameter(),
                                      [](const std::optional<double>& number) { return number.has_value(); });
    if (handed == projectGradeParameter() - 1) return;
    everyValueAsked_ = true;
    for (int control = 1; isControlParameter(control); ++control) holdHostValue(control);
}

void FilterInstance::setControl(int parameter, double number) {
    std::lock_guard guard(lock_);
    if (!isControlParameter(parameter) || !std::isfinite(number)) return;
    hostNumbers_[parameter] = number;
    holdHostValue(parameter);
}

double FilterInstance::control(int parameter) const {
    std::lock_guard guard(lock_);
    if (!isControlParameter(parameter)) return 0;
    const ControlParameter& control = controlParameters()[parameter - 1];
    const double value = hostValues_[parameter] ? *hostValues_[parameter] : gradeValues_.at(control.hostIndex);
    return units_ == HostUnits::Control ? value : control.toFraction(value);
}

// The file is read at every frame (a grade is a few hundred bytes), so an edit shows at the next frame. Until
// a grade has been read whole, a file still being written is waited for a moment; after that, the frames keep
// the last whole grade while it settles.
void FilterInstance::readGrade() {
    Reading reading = readWhole();
    if (!gradeRead_ && gradeProblem_.empty()) {  // the first look at this path
        const auto giveUp = std::chrono::steady_clock::now() + kFirstReadWait;
        while (!reading.whole() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(kFirstReadStep);
            reading = readWhole();
        }
    }
    if (!gradeRead_ && !reading.settling.empty()) {
        reading.problem = gradePath_ + " " + reading.settling;
    } else if (!reading.settling.empty()) {
        return;
    }
    if (reading.text == gradeText_ && reading.problem == gradeProblem_) return;
    gradeText_ = std::move(reading.text);
    gradeProblem_ = std::move(reading.problem);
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
            case ControlKind::Button:  // pressed while on; a project may hold it off
                if (*held != 0) applySupervised(values, index);
                break;
            case ControlKind::Popup:
                values.byIndex[index] = *held;
                applySupervised(values, index);
                break;
            default: values.byIndex[index] = *held; break;
        }
    }

    for (size_t which = 0; which < std::size(lutFiles_); ++which) {
        if (namesNoFile(lutFiles_[which])) continue;
        if (const auto number = chosenLutNumber(lutFiles_[which]))
            values.byIndex[findControl(kLutFileParameters[which].controlKey)] = static_cast<double>(*number);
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
    if (in == out) return;
    const size_t packedRow = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::memmove(reinterpret_cast<char*>(out) + y * rowBytes_, reinterpret_cast<const char*>(in) + y * rowBytes_,
                     packedRow);
}

// MLT's `threads` hands one instance, made for a slice's height, the slices of a frame in turn: the same time,
// and input and output both further on by a whole number of slices. Each slice would be graded as a frame of
// its own (its own vignette, its own edges for Sharpen and the key's blur), so the filter refuses them.
bool FilterInstance::slicedByHost(double time, const uint32_t* in, const uint32_t* out) {
    if (!madeByMlt_) return false;  // another host's buffers, however they lie, are whole frames
    const auto inAt = reinterpret_cast<uintptr_t>(in), outAt = reinterpret_cast<uintptr_t>(out);
    const bool sameFrame = lastIn_ != 0 && time == lastTime_;
    const auto sliceBytes = static_cast<intptr_t>(rowBytes_) * height_;
    const auto inStep = static_cast<intptr_t>(inAt - lastIn_), outStep = static_cast<intptr_t>(outAt - lastOut_);
    if (sameFrame && inStep != 0 && inStep == outStep && inStep % sliceBytes == 0) sliced_ = true;
    lastTime_ = time;
    lastIn_ = inAt;
    lastOut_ = outAt;
    if (sliced_)
        report("the host hands each frame over in slices (MLT's threads property), which would be graded as "
               "frames of their own; frames pass unchanged. Remove the filter's threads property: the filter "
               "grades each frame on every core itself");
    return sliced_;
}

void FilterInstance::render(double time, const uint32_t* in, uint32_t* out) {
    std::lock_guard guard(lock_);
    if (in == nullptr || out == nullptr) return;
    if (slicedByHost(time, in, out)) return passUnchanged(in, out);
    if (!firstFrameSeen_) judgeHostsDefaults();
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

    const FrameBuffer input{const_cast<uint32_t*>(in), rowBytes_, width_, height_};  // only read
    const FrameBuffer output{out, rowBytes_, width_, height_};
    if (runPlan(plan, PixelLayout::Rgba8, input, output, &prepared->colours()) != FrameStatus::Rendered) {
        report("not enough memory to render a frame; it passes unchanged");
        passUnchanged(in, out);  // an abandoned frame has written nothing
    }
}

}  // namespace tolvar::frei0r
