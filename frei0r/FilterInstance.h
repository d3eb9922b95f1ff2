// One instance of the filter: a frame size fixed when the host makes it, a grade file and the values the
// host set, and the settings built from them, kept from frame to frame while none of them changes, with the
// colours those settings have already graded.
#pragma once

#include "controls/ControlValues.h"
#include "processor/PreparedSettings.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tolvar::frei0r {

class FilterInstance {
public:
    // Throws std::bad_alloc when memory runs out.
    FilterInstance(int width, int height);

    // Parameter 0: the grade file's path; empty for none.
    void setGradePath(const char* path);
    const char* gradePath() const { return gradePath_.c_str(); }

    // Parameters 1 and up, as fractions of the control's range (clamped into 0..1); a checkbox is on from
    // 0.5. A value the host sets wins over the grade file's from then on, unless it is the control's
    // default, which leaves the grade file's; a value that is not a finite number is ignored.
    void setControl(int parameter, double fraction);
    // The value the frames are rendered with, as a fraction: the host's, else the grade file's, else the default.
    double control(int parameter) const;

    // One RGBA frame of the instance's size; `in` and `out` may be the same memory. A grade file that cannot
    // be read or parsed says why on standard error, once until it changes, and the frames keep the last
    // grade read whole from it; they pass unchanged while there is none.
    void render(const uint32_t* in, uint32_t* out);

private:
    void readGrade();
    std::optional<ControlValues> gradeOfText(std::string& error) const;
    void rebuild();
    void report(const std::string& problem);
    void passUnchanged(const uint32_t* in, uint32_t* out) const;

    mutable std::mutex lock_;  // one frame or parameter change at a time per instance
    const int width_;
    const int height_;

    std::string gradePath_;
    std::string gradeText_;     // the file as last read
    std::string gradeProblem_;  // why it could not be read; empty when it was
    std::vector<std::optional<double>> hostValues_;  // by parameter, in the control's units; nothing where none

    bool gradeRead_ = false;  // a grade of this path was read whole, so gradeValues_ holds it
    bool stale_ = true;  // the settings no longer follow the grade and the host values
    ControlValues gradeValues_;  // the grade file's values over the defaults, as last read whole
    ControlValues values_;       // those and the host's, as the frames are rendered
    SettingsKeeper settings_{1};
    std::string reported_;  // the last problem written out
};

}  // namespace tolvar::frei0r
