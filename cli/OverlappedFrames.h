// The frames of a run through their three steps at once: the next frame is read while this one renders and
// the one before is written (its flush to disk too), so that the slowest step alone sets the pace.
#pragma once

#include "toolkit/Picture.h"

#include <functional>

namespace tolvartool {

struct FrameSteps {
    // Read and written on threads of their own, two frames at a time, each taken in frame order; rendered on
    // the caller's thread in frame order.
    std::function<Picture(long frame)> read;
    std::function<void(long frame, Picture&)> render;
    std::function<void(long frame, const Picture&)> write;
};

// At most this many frames are held at once, from the start of their read to the end of their write: one
// read, one rendering, one written, or two of a slow step.
inline constexpr int kFramesInFlight = 3;

// Runs frames first..last through the steps and answers the last frame's picture, holding at most
// `framesInFlight` frames from the start of a read to the end of its write (1: the steps take turns). A step
// ends the run by throwing, and the caller gets the exception a run of one step at a time would have met first
// (a frame's write fails before the next frame's render does), once nothing runs any more. A signal caught
// meanwhile (stopIfInterrupted) ends the run between steps as well.
Picture runFramesOverlapped(long first, long last, const FrameSteps& steps, int framesInFlight = kFramesInFlight);

}  // namespace tolvartool
