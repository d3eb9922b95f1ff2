// The redraw request of the control editing layer: after a click or drag has changed values, the panel
// is asked to paint the effect's controls again.
#pragma once

#include "sdk/EffectInterface.h"

namespace tolvar {

// Marks an event handled and asks the host to redraw the effect's window.
void invalidateCustomUI(SPBasicSuite* basic, PF_OutData* out, PF_EventExtra* event);

}  // namespace tolvar
