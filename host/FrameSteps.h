// The steps of the frame road that other subsystems own, in the order the road calls them. Each is a
// seam: its body here does nothing until its subsystem fills it in (compare/, services/, gpu/).
#pragma once

#include "host/Frame.h"

#include <optional>

namespace tolvar::frameSteps {

// The live file for this instance (keyed by the hidden "Snapshot" control): a copy of the controls with the
// companion's overrides applied and companion.overrideCount set, or nothing when none apply. (compare/)
std::optional<ControlValues> readLiveOverrides(const ControlValues& values, FrameCompanion& companion);

// A pending colour-pick request, looked for right after the render is logged. (services/)
void pollPickRequest();

// The snapshot set, written from the incoming frame when the live file asks for it, before any pass; the
// renderer hands over the frame only then. (compare/)
void takeSnapshotSet(const ProcessorSettings& settings, const FrameRequest& request, const ControlValues& values,
                     FrameCompanion& companion, FrameRenderer& renderer);

// The reference picture this frame shows, if any. (compare/)
void lookUpReference(FrameCompanion& companion);

// A requested reference picture, captured from the rendered frame the renderer hands over. (compare/)
void captureReference(const FrameRequest& request, FrameCompanion& companion, FrameRenderer& renderer);

// The output as far as the frame was rendered (the overlap of input and output).
FrameView renderedArea(const FrameRequest& request);

// The comparison view drawn over the frame on the CPU, while a comparison is active. (compare/)
void drawComparison(const FrameView& frame, FrameCompanion& companion);

// The diagnostic card switch (TOLVAR_GPU_TEST): a float frame on the full pipeline rendered on the card;
// false leaves the frame to the CPU, as does any failure. (gpu/)
bool renderOnCardForTest(const ProcessorSettings& settings, RenderPath path, const FrameRequest& request,
                         FrameCompanion& companion);

}  // namespace tolvar::frameSteps
