#include "ui/CustomEvent.h"

#include "ui/DrawEvent.h"

namespace tolvar {

PF_Err customControlEvent(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event) {
    if (event == nullptr) return PF_Err_NONE;
    if (event->e_type == PF_Event_DRAW) drawCustomControl(in, out, params, event);
    return PF_Err_NONE;
}

}  // namespace tolvar
