// Clicks and drags on the custom controls, each handed to its control's mouse handling beside its painter.
// Every gesture is handled under one process-wide lock.
#pragma once

#include "sdk/EffectInterface.h"

#include <mutex>

namespace tolvar {

// Held from the start of each click or drag handling until after its parameter writes.
std::mutex& uiDragLock();

// Marks the event handled when it asked for drags or changed something (and then asks for a redraw).
void handleCustomClick(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event);

}  // namespace tolvar
