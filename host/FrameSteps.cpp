// The seams of the frame road, empty until their subsystems arrive.
#include "host/FrameSteps.h"

#include "host/CardTestSwitch.h"

namespace tolvar::frameSteps {

std::optional<ControlValues> readLiveOverrides(const ControlValues&, FrameCompanion&) { return std::nullopt; }

void pollPickRequest() {}

void takeSnapshotSet(const ProcessorSettings&, const FrameRequest&, const ControlValues&, FrameCompanion&) {}

void lookUpReference(FrameCompanion&) {}

void captureReference(const FrameRequest&, FrameCompanion&) {}

void drawComparison(const FrameRequest&, FrameCompanion&) {}

bool renderOnCardForTest(const ProcessorSettings& settings, RenderPath path, const FrameRequest& request,
                         FrameCompanion& companion) {
    // The reference to compose on the card joins here once the reference lookup fills the companion.
    const CardTestOutcome outcome =
        renderForCardTest({&settings, path, request.layout, request.input, request.output, nullptr});
    companion.comparedOnCard = outcome.compared;
    return outcome.rendered;
}

}  // namespace tolvar::frameSteps
