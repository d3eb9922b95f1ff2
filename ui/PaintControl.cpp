/*
 * Sends each kind of custom control to the painter that draws it, passing the labels' list only to
 * those that take it; None paints nothing.
 */
#include "ui/PaintControl.h"

#include "ui/CurveEditors.h"
#include "ui/KeyBars.h"
#include "ui/Wheels.h"

namespace tolvar {

void paintCustomControl(Canvas& canvas, CustomKind kind, PanelFrame frame, PF_ParamDef* const* params,
                        TextItems& texts) {
    switch (kind) {
        case CustomKind::TintWheels:
        case CustomKind::ColorWheels:
        case CustomKind::HslWheels: paintWheelControl(canvas, kind, frame, params, texts); break;
        case CustomKind::HslKey: paintKeyBars(canvas, frame, params, texts); break;
        case CustomKind::RgbCurve: paintRgbCurveEditor(canvas, frame, params); break;
        case CustomKind::HueVsSatCurve:
        case CustomKind::HueVsHueCurve:
        case CustomKind::HueVsLumaCurve:
        case CustomKind::LumaVsSatCurve:
        case CustomKind::SatVsSatCurve:
            // The curve's index is its distance from HueVsSatCurve, so these five enumerators must
            // stay consecutive and in the order the curve editor counts them.
            paintHueCurveEditor(canvas, frame, params,
                                static_cast<int>(kind) - static_cast<int>(CustomKind::HueVsSatCurve));
            break;
        case CustomKind::None: break;
    }
}

}  // namespace tolvar
