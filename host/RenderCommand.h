// The render command at the host boundary: host records in, plain values onto the frame road.
#pragma once

#include "controls/ControlValues.h"
#include "processor/Settings.h"
#include "sdk/EffectInterface.h"

namespace tolvar {

// Every control's number from the host's parameter list (index 0, the input layer, is not read).
ControlValues readControls(PF_ParamDef* params[]);

// The layer size, downsample factors and output origin of the host's input record.
HostGeometry geometryOf(const PF_InData& in);

// RENDER: 0, PF_Err_UNSUPPORTED_PIXEL_FORMAT (514) when Premiere Pro offers a format we do not serve, or
// PF_Err_OUT_OF_MEMORY (4) when a per-frame buffer cannot be allocated; in both failures the output is
// left untouched.
PF_Err render(PF_InData* in, PF_ParamDef* params[], PF_LayerDef* output);

}  // namespace tolvar
