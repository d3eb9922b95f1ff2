/*
 * Carries one CPU render from host records to the frame driver. render checks the layers, settles
 * the pixel layout, gathers geometry, time, buffers and control values, and translates the
 * driver's outcome into a host error code. Input that is missing or empty ends quietly with
 * PF_Err_NONE.
 */
#include "host/RenderCommand.h"

#include "controls/ControlEditing.h"
#include "host/Frame.h"
#include "processor/FrameDriver.h"
#include "sdk/HostKind.h"

#include <algorithm>

namespace tolvar {

namespace {

// Passes on the layer's own data pointer and row stride, so the renderer works on the host's
// memory.
FrameBuffer frameOf(const PF_LayerDef& layer) { return {layer.data, layer.rowbytes, layer.width, layer.height}; }

}  // namespace

ControlValues readControls(PF_ParamDef* params[]) {
    ControlValues values;
    // Starts at 1 to skip the input layer; the list must hold kHostParamCount entries.
    for (int index = 1; index < kHostParamCount; ++index)
        values.byIndex[index] = controlValue(params, index);
    return values;
}

HostGeometry geometryOf(const PF_InData& in) {
    HostGeometry geometry;
    geometry.layerWidth = in.width;
    geometry.layerHeight = in.height;
    // Kept as numerator and denominator, so a third stays exactly 1/3.
    geometry.downsampleX = {in.downsample_x.num, in.downsample_x.den};
    geometry.downsampleY = {in.downsample_y.num, in.downsample_y.den};
    geometry.originX = in.output_origin_x;
    geometry.originY = in.output_origin_y;
    return geometry;
}

PF_Err render(PF_InData* in, PF_ParamDef* params[], PF_LayerDef* output) {
    if (in == nullptr || params == nullptr || params[0] == nullptr || output == nullptr) return PF_Err_NONE;
    const PF_LayerDef& input = params[0]->u.ld;
    if (input.data == nullptr || output->data == nullptr) return PF_Err_NONE;
    // Both layers need at least one pixel each way; the smaller of each pair decides.
    if (std::min(input.width, output->width) < 1 || std::min(input.height, output->height) < 1) return PF_Err_NONE;

    PixelLayout layout = PixelLayout::Argb8;  // After Effects hands us 8-bit pixels only
    if (isPremiere(in)) {
        layout = PixelLayout::Bgra8;  // also when the suite cannot be acquired
        ScopedSuite<PF_PixelFormatSuite1> suite(in->pica_basicP, kPF_PixelFormatSuite, 1);
        PF_PixelFormat format = PF_PixelFormat_BGRA8;
        // Only the output is asked for its format, and the layout found is used for the input as
        // well. If the query fails, the 8-bit layout set above stands.
        if (suite && suite->GetPixelFormat != nullptr && suite->GetPixelFormat(output, &format) == PF_Err_NONE) {
            if (format == PF_PixelFormat_BGRA32F)
                layout = PixelLayout::Bgra32f;
            else if (format != PF_PixelFormat_BGRA8)
                return PF_Err_UNSUPPORTED_PIXEL_FORMAT;
        }
    }

    FrameRequest request;
    request.geometry = geometryOf(*in);
    request.time = in->current_time;
    request.layout = layout;
    request.input = frameOf(input);
    request.output = frameOf(*output);
    CpuFrameRenderer renderer;
    const FrameOutcome outcome = renderFrameOnRoad(request, readControls(params), renderer);
    // Running out of memory is the one outcome passed on as an error; other statuses report
    // success.
    return outcome.status == FrameStatus::OutOfMemory ? PF_Err_OUT_OF_MEMORY : PF_Err_NONE;
}

}  // namespace tolvar
