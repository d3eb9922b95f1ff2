// The EVENT command: what the panel asks of the custom controls.
#pragma once

#include "sdk/EffectInterface.h"

namespace tolvar {

// Draw events paint the control; every other event is left unhandled.
PF_Err customControlEvent(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event);

}  // namespace tolvar
