/*
 * Turns a click or drag event into a Gesture and hands it to the wheel, key bar or curve handling
 * its control kind calls for. Events with a null pointer or no custom control end before the lock
 * is taken.
 */
#include "ui/ClickEvent.h"

#include "ui/CurveEditors.h"
#include "ui/CustomEvent.h"
#include "ui/Gesture.h"
#include "ui/KeyBars.h"
#include "ui/Wheels.h"

#include <optional>

namespace tolvar {

std::mutex& uiDragLock() {
    static std::mutex lock;
    return lock;
}

void handleCustomClick(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event) {
    if (in == nullptr || out == nullptr || event == nullptr || params == nullptr) return;
    const bool click = event->e_type == PF_Event_DO_CLICK;
    // Only a click must lie in the control's own area; a drag passes whatever its area, as the
    // mouse may have left the control.
    if (click && event->area != PF_EA_CONTROL) return;
    const std::optional<CustomKind> kind = customKindOf(*event);
    if (!kind) return;
    const PF_Rect& r = event->current_frame;
    const Gesture g{in,
                    out,
                    params,
                    event,
                    *kind,
                    {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                     static_cast<float>(r.bottom - r.top)},
                    static_cast<double>(event->screen_point.h),
                    static_cast<double>(event->screen_point.v),
                    click,
                    event->num_clicks};

    // Guards the drag state the handlers keep between events, such as curveDrag of the curve
    // editors.
    std::lock_guard<std::mutex> guard(uiDragLock());
    switch (*kind) {
        case CustomKind::TintWheels:
        case CustomKind::ColorWheels:
        case CustomKind::HslWheels: click ? clickWheels(g) : dragWheels(g); break;
        case CustomKind::HslKey: click ? clickKeyBars(g) : dragKeyBars(g); break;
        case CustomKind::None: break;
        // Every kind not named above counts as a curve editor.
        default: click ? clickCurveEditor(g) : dragCurveEditor(g); break;
    }
}

}  // namespace tolvar
