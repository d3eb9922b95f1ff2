#include "host/Frame.h"

#include "diagnostics/Log.h"
#include "host/FrameSteps.h"

#include <memory>
#include <optional>

namespace tolvar {

FrameStatus CpuFrameRenderer::render(const PreparedSettings& prepared, RenderPath path, const FrameRequest& request,
                                     FrameCompanion& companion) {
    if (frameSteps::renderOnCardForTest(prepared.settings(), path, request, companion)) return FrameStatus::Rendered;
    return runPath(prepared.settings(), path, request.layout, request.input, request.output, &prepared.colours());
}

FrameOutcome renderFrameOnRoad(const FrameRequest& request, const ControlValues& controls, FrameRenderer& renderer) {
    FrameCompanion companion;
    const std::optional<ControlValues> live = frameSteps::readLiveOverrides(controls, companion);
    const ControlValues& values = live ? *live : controls;
    logRender(renderer.logSource(), companion.overrideCount, request.time);
    frameSteps::pollPickRequest();

    // Kept from frame to frame while the controls, the frame geometry and the LUT files stay the same.
    const std::shared_ptr<const PreparedSettings> prepared =
        prepareSettings(request.geometry, values, request.output.width, request.output.height);
    if (prepared == nullptr) return {FrameStatus::OutOfMemory, RenderPath::Copy};
    frameSteps::takeSnapshotSet(prepared->settings(), request, values, companion);
    frameSteps::lookUpReference(companion);

    const RenderPath path = choosePath(prepared->settings(), values.isOn(slot::EffectOn));
    const FrameStatus status = renderer.render(*prepared, path, request, companion);
    if (status != FrameStatus::Rendered) return {status, path};

    frameSteps::captureReference(request, companion);
    if (!companion.comparedOnCard) frameSteps::drawComparison(request, companion);
    logRenderPath(renderer.logSource(), request.time, renderPathName(path));
    return {status, path};
}

}  // namespace tolvar
