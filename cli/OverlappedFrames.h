// The frames of a run through their three steps at once: the next frame is read while this one renders and
// the one before is written (its flush to disk too), so that the slowest step alone sets the pace.
#pragma once

#include "cli/Picture.h"

#include <functional>

namespace tolvarcli {

struct FrameSteps {
    std::function<Picture(long frame)> read;                 // on a thread of its own, in frame order
    std::function<void(long frame, Picture&)> render;        // on the caller's thread, in frame order
    std::function<void(long frame, const Picture&)> write;   // on a thread of its own, in frame order
};

// At most this many frames are held at once: one read, one rendering, one written.
inline constexpr int kFramesInFlight = 3;

// Runs frames first..last through the steps and answers the last frame's picture, holding at most
// `framesInFlight` frames from the start of a read to the end of its write (1: the steps take turns). A step
// ends the run by throwing, and the caller gets the exception a run of one step at a time would have met first
// (a frame's write fails before the next frame's render does), once nothing runs any more. A signal caught
// meanwhile (stopIfInterrupted) ends the run between steps as well.
Picture runFramesOverlapped(long first, long last, const FrameSteps& steps, int framesInFlight = kFramesInFlight);

}  // namespace tolvarcli
