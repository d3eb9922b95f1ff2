// The comparison view composed on the CPU: the reference picture and the frame side by side or split, with a
// grey divider, drawn into the frame itself.
#pragma once

#include "compare/FrameView.h"
#include "compare/RefPic.h"

namespace tolvar {

// Replaces the frame by the comparison view under the current layout mode. False when the working copy of the
// frame cannot be allocated; the frame is then left as it was.
bool compareInto(const FrameView& frame, const RefPic& picture);

}  // namespace tolvar
