/*
 * Flags the event as handled and asks for a UI refresh, then invalidates the event's context
 * through the host's app suite.
 */
#include "controls/Redraw.h"

#include "sdk/HostKind.h"

namespace tolvar {

void invalidateCustomUI(SPBasicSuite* basic, PF_OutData* out, PF_EventExtra* event) {
    if (event != nullptr) event->evt_out_flags |= PF_EO_HANDLED_EVENT;
    if (out != nullptr) out->out_flags |= PF_OutFlag_REFRESH_UI;
    // The flags above are already set, so a call without a suite or context still reports the
    // event handled.
    if (basic == nullptr || event == nullptr || event->contextH == nullptr) return;
    ScopedSuite<PFAppSuite6> app(basic, kPF_AppSuite, 6);
    if (!app || app->PF_InvalidateRect == nullptr) return;
    if (app->PF_InvalidateRect(event->contextH, &event->current_frame) == PF_Err_NONE)
        event->evt_out_flags |= PF_EO_UPDATE_NOW;
}

}  // namespace tolvar
