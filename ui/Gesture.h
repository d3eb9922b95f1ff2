// One click or drag on a custom control, as each control's mouse handling receives it.
#pragma once

#include "controls/ControlEditing.h"
#include "controls/ControlTable.h"
#include "controls/Redraw.h"
#include "ui/Canvas.h"

namespace tolvar {

struct Gesture {
    static constexpr A_long kCommandKey = 0x100;

    const PF_InData* in;
    PF_OutData* out;
    ParamList params;
    PF_EventExtra* event;
    CustomKind kind;
    PanelFrame frame;
    double px, py;  // the mouse, in panel units
    bool click;     // a click, else a drag
    int clicks;

    // Marks the event handled and asks for the panel to be painted again.
    void redraw() const { invalidateCustomUI(in->pica_basicP, out, event); }
    // Marks the event handled and asks for the drags that follow.
    void askForDrags() const {
        event->send_drag = 1;
        event->evt_out_flags |= PF_EO_HANDLED_EVENT;
    }
    bool lastDrag() const { return !click && event->last_time != 0; }
    bool withCommand() const { return (event->modifiers & kCommandKey) != 0; }
};

}  // namespace tolvar
