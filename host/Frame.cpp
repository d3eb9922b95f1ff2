/*
 * Takes one frame through a fixed sequence of steps shared by the CPU and the card; what differs
 * between them goes through the virtual calls of FrameRenderer. Facts learned on the way travel in
 * a FrameCompanion made afresh for each frame. The order is binding: a picture of the incoming
 * frame is taken before the render, one of the rendered frame after it and before the comparison
 * view is drawn over it.
 */
#include "host/Frame.h"

#include "diagnostics/Log.h"
#include "host/FrameSteps.h"

#include <memory>
#include <optional>

namespace tolvar {

FrameStatus CpuFrameRenderer::render(const PreparedSettings& prepared, const FramePlan& plan,
                                     const FrameRequest& request, FrameCompanion& companion) {
    // A false answer means the CPU passes run the whole plan.
    if (frameSteps::renderOnCardForTest(prepared.settings(), plan.path, request, companion)) return FrameStatus::Rendered;
    return runPlan(plan, request.layout, request.input, request.output, &prepared.colours());
}

std::shared_ptr<const PreparedSettings> FrameRenderer::prepare(const FrameRequest& request,
                                                               const ControlValues& values) {
    // Kept from frame to frame while the controls, the frame geometry and the LUT files stay the same.
    return prepareSettings(request.geometry, values, request.output.width, request.output.height);
}

std::optional<FramePicture> FrameRenderer::incomingPicture(const FrameRequest& request) {
    return FramePicture{frameViewOf(request.layout, request.input), {}};
}

std::optional<FramePicture> FrameRenderer::renderedPicture(const FrameRequest& request) {
    return FramePicture{frameSteps::renderedArea(request), {}};
}

bool FrameRenderer::composeComparison(const FrameRequest& request, FrameCompanion& companion) {
    // A view that cannot be drawn leaves the rendered frame as it is.
    if (!companion.comparedOnCard) frameSteps::drawComparison(frameSteps::renderedArea(request), companion);
    return true;
}

FrameOutcome renderFrameOnRoad(const FrameRequest& request, const ControlValues& controls, FrameRenderer& renderer) {
    FrameCompanion companion;
    const std::optional<ControlValues> live = frameSteps::readLiveOverrides(controls, companion);
    // This is a reference, so live must stay in scope until the function ends.
    const ControlValues& values = live ? *live : controls;
    logRender(renderer.logSource(), companion.overrideCount, request.time);
    frameSteps::pollPickRequest();

    const std::shared_ptr<const PreparedSettings> prepared = renderer.prepare(request, values);
    // No plan exists yet, so Copy merely fills the path field.
    if (prepared == nullptr) return {FrameStatus::OutOfMemory, RenderPath::Copy};
    frameSteps::takeSnapshotSet(prepared->settings(), request, values, companion, renderer);
    // Must come before the render: the card test reads the reference to decide whether the card
    // composes the view too.
    frameSteps::lookUpReference(companion);

    const FramePlan plan = planFrame(prepared->settings(), values.isOn(slot::EffectOn));
    const RenderPath path = plan.path;
    const FrameStatus status = renderer.render(*prepared, plan, request, companion);
    if (status != FrameStatus::Rendered) return {status, path};

    frameSteps::captureReference(request, companion, renderer);
    if (companion.reference && !renderer.composeComparison(request, companion)) return {FrameStatus::Failed, path};
    logRenderPath(renderer.logSource(), request.time, renderPathName(path));
    return {status, path};
}

}  // namespace tolvar
