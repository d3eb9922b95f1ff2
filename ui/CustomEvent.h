// The EVENT command: what the panel asks of the custom controls.
#pragma once

#include "controls/ControlTable.h"
#include "sdk/EffectInterface.h"

#include <optional>

namespace tolvar {

// Draw events paint the control; clicks and drags edit it; every other event is left unhandled.
PF_Err customControlEvent(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event);

// The custom control an event of the effect controls window is for: a context, the effect window (or none
// named), and a parameter index that holds a custom control.
std::optional<CustomKind> customKindOf(const PF_EventExtra& event);

}  // namespace tolvar
