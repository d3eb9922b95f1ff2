#include "host/Frame.h"

#include "diagnostics/Log.h"
#include "host/FrameSteps.h"

#include <optional>

namespace tolvar {

FrameStatus CpuFrameRenderer::render(const ProcessorSettings& settings, RenderPath path, const FrameRequest& request,
                                     FrameCompanion& companion) {
    if (frameSteps::renderOnCardForTest(settings, path, request, companion)) return FrameStatus::Rendered;
    return runPath(settings, path, request.layout, request.input, request.output);
}

FrameOutcome renderFrameOnRoad(const FrameRequest& request, const ControlValues& controls, FrameRenderer& renderer) {
    FrameCompanion companion;
    const std::optional<ControlValues> live = frameSteps::readLiveOverrides(controls, companion);
    const ControlValues& values = live ? *live : controls;
    logRender(renderer.logSource(), companion.overrideCount, request.time);
    frameSteps::pollPickRequest();

    // The settings (and the LUTs they hold) are released when the frame leaves the road.
    const auto settings = frameSettings(request.geometry, values, request.output.width, request.output.height);
    if (settings == nullptr) return {FrameStatus::OutOfMemory, RenderPath::Copy};
    frameSteps::takeSnapshotSet(*settings, request, values, companion);
    frameSteps::lookUpReference(companion);

    const RenderPath path = choosePath(*settings, values.isOn(slot::EffectOn));
    const FrameStatus status = renderer.render(*settings, path, request, companion);
    if (status != FrameStatus::Rendered) return {status, path};

    frameSteps::captureReference(request, companion);
    if (!companion.comparedOnCard) frameSteps::drawComparison(request, companion);
    logRenderPath(renderer.logSource(), request.time, renderPathName(path));
    return {status, path};
}

}  // namespace tolvar
