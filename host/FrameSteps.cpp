// The seams of the frame road, empty until their subsystems arrive.
#include "host/FrameSteps.h"

#include "services/ColorPicker.h"

namespace tolvar::frameSteps {

std::optional<ControlValues> readLiveOverrides(const ControlValues&, FrameCompanion&) { return std::nullopt; }

void pollPickRequest() { tolvar::pollPickRequest(); }

void takeSnapshotSet(const ProcessorSettings&, const FrameRequest&, const ControlValues&, FrameCompanion&) {}

void lookUpReference(FrameCompanion&) {}

void captureReference(const FrameRequest&, FrameCompanion&) {}

void drawComparison(const FrameRequest&, FrameCompanion&) {}

bool renderOnCardForTest(const ProcessorSettings&, RenderPath, const FrameRequest&, FrameCompanion&) { return false; }

}  // namespace tolvar::frameSteps
