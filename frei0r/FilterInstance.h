// One instance of the filter: a frame size fixed when the host makes it, a grade file and the values the
// host set, and the settings built from them, kept from frame to frame while none of them changes, with the
// colours those settings have already graded (shared with the process's other instances of the same inputs).
#pragma once

#include "controls/ControlValues.h"
#include "frei0r/Parameters.h"
#include "frei0r/SharedSettings.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tolvar::frei0r {

class FilterInstance {
public:
    // `rowBytes` is the distance between rows of the frames the host hands over: width * 4 where rows are
    // packed, as frei0r says they are. `madeByMlt`: MLT hands over only the values its project holds, and its
    // `threads` hands frames over in slices. Throws std::bad_alloc when memory runs out.
    FilterInstance(int width, int height, ptrdiff_t rowBytes, bool madeByMlt);

    // A text parameter. A grade file parameter (the grade, or the project's grade as MLT resolves it) holds
    // the path, or text that names no file (nothing, blanks, a number as a generic panel saves it) for none;
    // the grade parameter wins when both name a file. The units say how the numbers are meant. A LUT file
    // parameter names a Cube file that stands in for its LUT number.
    void setText(int parameter, const char* text);
    const char* text(int parameter) const;

    // The control parameters, as fractions of the control's range (clamped into 0..1), or in the control's
    // own units where the host says so; a checkbox is on from 0.5. A value the host sets wins over the grade
    // file's from then on. A value equal to the control's default leaves the grade file's while the host has
    // never set another, where the host hands defaults nobody asked for: GStreamer pushes every property
    // before the first frame, ffmpeg takes the values before the one meant by position, and a Kdenlive project
    // holds every parameter. Once the host has set another, the default is the host's value too, as a keyframe
    // passing through it is. An MLT project that holds only some of the controls (Shotcut's, melt's command
    // line) asks for each value it holds, a keyframe on the default at its first frame too. A value that is not
    // a finite number is ignored.
    void setControl(int parameter, double fraction);
    // The value the frames are rendered with, in the host's units: the host's, else the grade file's, else
    // the default.
    double control(int parameter) const;

    // One RGBA frame of the instance's size at `time`; `in` and `out` may be the same memory. A grade file
    // that cannot be read or parsed says why on standard error, once until it changes, and the frames keep
    // the last grade read whole from it; they pass unchanged while there is none. MLT handing over a frame in
    // slices (its `threads`) is refused: each slice would be graded as a frame of its own.
    void render(double time, const uint32_t* in, uint32_t* out);

private:
    struct Reading;
    Reading readWhole() const;
    void readGrade();
    std::optional<ControlValues> gradeOfText(std::string& error) const;
    void rebuild();
    void report(const std::string& problem);
    void passUnchanged(const uint32_t* in, uint32_t* out) const;
    bool slicedByHost(double time, const uint32_t* in, const uint32_t* out);
    const std::string& effectiveGradePath() const;
    void holdHostValue(int parameter);
    void judgeHostsDefaults();

    mutable std::mutex lock_;  // one frame or parameter change at a time per instance
    const int width_;
    const int height_;
    const ptrdiff_t rowBytes_;
    const bool madeByMlt_;

    std::string gradeParameter_;    // parameter 0 as the host set it
    std::string projectParameter_;  // the project's grade parameter as the host set it
    std::string unitsParameter_;
    std::string lutFiles_[std::size(kLutFileParameters)];  // as the host set them
    HostUnits units_ = HostUnits::Fraction;
    std::string gradePath_;         // the file the grade is read from; empty for none
    std::string gradeText_;     // the file as last read whole
    std::string gradeProblem_;  // why it could not be read; empty when it was
    std::vector<std::optional<double>> hostNumbers_;  // by parameter, as the host handed them
    std::vector<std::optional<double>> hostValues_;  // by parameter, in the control's units; nothing where none
    std::vector<bool> hostMoved_;  // by parameter: the host has set a value other than the default
    bool firstFrameSeen_ = false;
    bool everyValueAsked_ = false;  // an MLT project holding some controls: its defaults are asked for too

    bool gradeRead_ = false;  // a grade of this path was read whole, so gradeValues_ holds it
    bool stale_ = true;  // the settings no longer follow the grade and the host values
    ControlValues gradeValues_;  // the grade file's values over the defaults, as last read whole
    ControlValues values_;       // those and the host's, as the frames are rendered
    SharedSettings settings_;
    std::string reported_;  // the last problem written out

    // The last frame handed over, to tell a frame in slices: the same time, rows further on in both.
    double lastTime_ = 0;
    uintptr_t lastIn_ = 0, lastOut_ = 0;
    bool sliced_ = false;
};

}  // namespace tolvar::frei0r
