// The steps of the frame road that other subsystems own: the companion's files (compare/), the pick poll
// (services/) and the diagnostic card switch (gpu/).
#include "host/FrameSteps.h"

#include "host/CardReference.h"
#include "host/CardTestSwitch.h"
#include "compare/CompareFile.h"
#include "compare/CompareView.h"
#include "compare/FrameView.h"
#include "compare/ReferenceCapture.h"
#include "compare/Snapshot.h"
#include "processor/PreparedSettings.h"
#include "services/ColorPicker.h"

#include <algorithm>

namespace tolvar::frameSteps {

FrameView renderedArea(const FrameRequest& request) {
    FrameView view = frameViewOf(request.layout, request.output);
    view.width = std::min(request.input.width, request.output.width);
    view.height = std::min(request.input.height, request.output.height);
    return view;
}

namespace {

// A reference still to be captured from this frame must see the rendered frame, not the comparison view.
bool referenceCapturePending(const FrameCompanion& companion) {
    const int64_t reference = companion.live.referenceRequest;
    return reference >= 1 && referenceNeeded(reference);
}

}  // namespace

std::optional<ControlValues> readLiveOverrides(const ControlValues& values, FrameCompanion& companion) {
    companion.instanceKey = values.at(slot::Snapshot);
    companion.live = readLive(companion.instanceKey);
    if (companion.live.overrides.empty()) return std::nullopt;
    ControlValues live = values;
    applyLiveValues(live, companion.live.overrides);
    companion.overrideCount = static_cast<int>(companion.live.overrides.size());
    return live;
}

void pollPickRequest() { tolvar::pollPickRequest(); }

void takeSnapshotSet(const ProcessorSettings& settings, const FrameRequest& request, const ControlValues& values,
                     FrameCompanion& companion, FrameRenderer& renderer) {
    const LiveValues& live = companion.live;
    if (live.snapshotRequest < 1 || !snapshotNeeded(live.snapshotRequest, live.lookPreview)) return;
    const std::optional<FramePicture> picture = renderer.incomingPicture(request);
    if (!picture) return;
    const FrameView& incoming = picture->view;
    if (live.probes.empty()) {
        writeSnapshotSet(incoming, live.snapshotRequest, live.lookPreview, settings);
        return;
    }
    // Probes change the snapshot only: settings of their own, built the same way as the frame's.
    ControlValues probed = values;
    applyLiveValues(probed, live.probes);
    const auto probeSettings = prepareSettings(request.geometry, probed, request.output.width, request.output.height);
    if (probeSettings) writeSnapshotSet(incoming, live.snapshotRequest, live.lookPreview, probeSettings->settings());
}

void lookUpReference(FrameCompanion& companion) { companion.reference = referenceFor(companion.instanceKey); }

void captureReference(const FrameRequest& request, FrameCompanion& companion, FrameRenderer& renderer) {
    if (!referenceCapturePending(companion)) return;
    if (const std::optional<FramePicture> picture = renderer.renderedPicture(request))
        writeReference(picture->view, companion.live.referenceRequest);
}

void drawComparison(const FrameView& frame, FrameCompanion& companion) {
    if (companion.reference) compareInto(frame, *companion.reference);
}

bool renderOnCardForTest(const ProcessorSettings& settings, RenderPath path, const FrameRequest& request,
                         FrameCompanion& companion) {
    // With a comparison active the card composes the view too, and the CPU's is skipped.
    CardReference comparison;
    if (companion.reference && !referenceCapturePending(companion)) comparison = cardReferenceOf(*companion.reference);
    const CardTestOutcome outcome = renderForCardTest({&settings, path, request.layout, request.input, request.output,
                                                       comparison.rgb != nullptr ? &comparison : nullptr});
    companion.comparedOnCard = outcome.compared;
    return outcome.rendered;
}

}  // namespace tolvar::frameSteps
