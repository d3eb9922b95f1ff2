/*
 * Sends draw events to the painter and clicks and drags to the mouse handling; both ask
 * customKindOf which control is meant.
 */
#include "ui/CustomEvent.h"

#include "ui/ClickEvent.h"
#include "ui/DrawEvent.h"

namespace tolvar {

PF_Err customControlEvent(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event) {
    if (event == nullptr) return PF_Err_NONE;
    switch (event->e_type) {
        case PF_Event_DRAW: drawCustomControl(in, out, params, event); break;
        case PF_Event_DO_CLICK:
        case PF_Event_DRAG: handleCustomClick(in, out, params, event); break;
    }
    // Reports success for every event, including those ignored above.
    return PF_Err_NONE;
}

std::optional<CustomKind> customKindOf(const PF_EventExtra& event) {
    if (event.contextH == nullptr) return std::nullopt;
    if (event.window_type != PF_Window_UNSET && event.window_type != PF_Window_EFFECT) return std::nullopt;
    const auto& table = controlTable();
    // Parameter 0 is the effect's input layer and has no record, so index 1 is table[0] and an
    // index equal to the table's size is still valid.
    if (event.param_index < 1 || event.param_index > static_cast<A_long>(table.size())) return std::nullopt;
    const ControlRecord& record = table[event.param_index - 1];
    if (record.kind != ControlKind::CustomControl || record.customKind == CustomKind::None) return std::nullopt;
    return record.customKind;
}

}  // namespace tolvar
