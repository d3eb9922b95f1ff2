// The steps of the frame road that other subsystems own: the companion's files (compare/), the pick poll
// (services/) and the diagnostic card switch (gpu/).
#include "host/FrameSteps.h"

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

std::optional<ControlValues> readLiveOverrides(const ControlValues& values, FrameCompanion& companion) {
    companion.instanceKey = values.bySlot(slot::Snapshot);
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
    const int64_t reference = companion.live.referenceRequest;
    if (reference < 1 || !referenceNeeded(reference)) return;
    if (const std::optional<FramePicture> picture = renderer.renderedPicture(request))
        writeReference(picture->view, reference);
}

void drawComparison(const FrameView& frame, FrameCompanion& companion) {
    if (companion.reference) compareInto(frame, *companion.reference);
}

bool renderOnCardForTest(const ProcessorSettings& settings, RenderPath path, const FrameRequest& request,
                         FrameCompanion& companion) {
    // The reference to compose on the card joins here once the reference lookup fills the companion.
    const CardTestOutcome outcome =
        renderForCardTest({&settings, path, request.layout, request.input, request.output, nullptr});
    companion.comparedOnCard = outcome.compared;
    return outcome.rendered;
}

}  // namespace tolvar::frameSteps
