// The road of every frame, written once. Whichever renderer runs the pixels (the CPU passes here, the
// graphics card's filter later), a frame goes: live file and its control overrides, render log and pick
// poll, settings, snapshot set, reference lookup, render, reference capture, comparison view. The steps
// other subsystems own are the seams of host/FrameSteps.h.
#pragma once

#include "compare/FrameView.h"
#include "compare/LiveFile.h"
#include "compare/RefPic.h"
#include "controls/ControlValues.h"
#include "processor/FrameDriver.h"
#include "processor/PreparedSettings.h"

#include <memory>
#include <optional>
#include <vector>

namespace tolvar {

// What the steps learn about one frame and hand on to the later steps. compare/ adds what its steps pass
// along (the live requests, the reference picture to show).
struct FrameCompanion {
    int overrideCount = 0;        // live control values applied to this frame; the render log counts them
    bool comparedOnCard = false;  // the card drew the comparison view, so the CPU's is skipped
    double instanceKey = 0;       // the hidden "Snapshot" control, naming this instance to the companion
    LiveValues live;              // the live file's overrides, requests and probes for this instance
    std::shared_ptr<const RefPic> reference;  // the picture the comparison view shows, while one is active
};

// A frame in memory as the companion's pictures read it: a view of the host's own buffer, or of a copy the
// picture holds (a frame read back from the card).
struct FramePicture {
    FrameView view;
    std::vector<float> copy;
};

// The pieces of the road that vary with the renderer. The defaults are the effect interface's: settings
// kept by the process, pictures read from the host's buffers, the comparison view drawn by the CPU.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    // The renderer's name in the render log: "processor" or "card".
    virtual const char* logSource() const = 0;
    // The frame's settings; null when memory runs out.
    virtual std::shared_ptr<const PreparedSettings> prepare(const FrameRequest& request, const ControlValues& values);
    virtual FrameStatus render(const PreparedSettings& prepared, const FramePlan& plan, const FrameRequest& request,
                               FrameCompanion& companion) = 0;
    // The frame as it comes in (before the render) and as rendered (after it); nothing when it cannot be had,
    // and the picture that needed it waits for a later frame.
    virtual std::optional<FramePicture> incomingPicture(const FrameRequest& request);
    virtual std::optional<FramePicture> renderedPicture(const FrameRequest& request);
    // The comparison view over the rendered frame, while a reference is shown; false fails the frame.
    virtual bool composeComparison(const FrameRequest& request, FrameCompanion& companion);
};

// The effect-interface render: the CPU passes, unless the diagnostic card switch takes the frame.
class CpuFrameRenderer final : public FrameRenderer {
public:
    const char* logSource() const override { return "processor"; }
    FrameStatus render(const PreparedSettings& prepared, const FramePlan& plan, const FrameRequest& request,
                       FrameCompanion& companion) override;
};

// One frame along the road. The caller has checked the buffers (pixel memory and a processed area of at
// least one pixel) and the pixel format.
FrameOutcome renderFrameOnRoad(const FrameRequest& request, const ControlValues& values, FrameRenderer& renderer);

}  // namespace tolvar
