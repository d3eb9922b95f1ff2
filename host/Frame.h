// The road of every frame, written once. Whichever renderer runs the pixels (the CPU passes here, the
// graphics card's filter later), a frame goes: live file and its control overrides, render log and pick
// poll, settings, snapshot set, reference lookup, render, reference capture, comparison view. The steps
// other subsystems own are the seams of host/FrameSteps.h.
#pragma once

#include "controls/ControlValues.h"
#include "processor/FrameDriver.h"
#include "processor/PreparedSettings.h"

namespace tolvar {

// What the steps learn about one frame and hand on to the later steps. compare/ adds what its steps pass
// along (the live requests, the reference picture to show).
struct FrameCompanion {
    int overrideCount = 0;        // live control values applied to this frame; the render log counts them
    bool comparedOnCard = false;  // the card drew the comparison view, so the CPU's is skipped
};

// The piece of the road that varies: how the chosen path turns the input into the output.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    // The renderer's name in the render log: "processor" or "card".
    virtual const char* logSource() const = 0;
    virtual FrameStatus render(const PreparedSettings& prepared, RenderPath path, const FrameRequest& request,
                               FrameCompanion& companion) = 0;
};

// The effect-interface render: the CPU passes, unless the diagnostic card switch takes the frame.
class CpuFrameRenderer final : public FrameRenderer {
public:
    const char* logSource() const override { return "processor"; }
    FrameStatus render(const PreparedSettings& prepared, RenderPath path, const FrameRequest& request,
                       FrameCompanion& companion) override;
};

// One frame along the road. The caller has checked the buffers (pixel memory and a processed area of at
// least one pixel) and the pixel format.
FrameOutcome renderFrameOnRoad(const FrameRequest& request, const ControlValues& values, FrameRenderer& renderer);

}  // namespace tolvar
