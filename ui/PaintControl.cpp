#include "ui/PaintControl.h"

#include "controls/ControlDescription.h"
#include "controls/ControlEditing.h"
#include "ui/CurveEditors.h"
#include "ui/Highlights.h"
#include "ui/KeyBars.h"
#include "ui/Palette.h"
#include "ui/Wheels.h"

namespace tolvar {

namespace {

void paintWheels(Canvas& canvas, CustomKind kind, PanelFrame frame, PF_ParamDef* const* params, TextItems& texts) {
    const bool threeWheels = kind == CustomKind::HslWheels && threeWheelsOn(params);
    const int32_t active = activeWheel().load();
    for (const WheelItem& wheel : layoutWheels(kind, frame, threeWheels)) {
        const WheelControlIndices controls = wheelControls(wheel.id);
        const WheelValues values{static_cast<float>(controlValue(params, controls.x)),
                                 static_cast<float>(controlValue(params, controls.y)),
                                 static_cast<float>(controlValue(params, controls.level))};
        paintWheel(canvas, wheel, values, wheel.id == active);
        if (!wheel.label.empty())
            texts.push_back({wheel.label, wheel.x + wheel.size / 2, -(wheel.y + wheel.size + 1), true,
                             palette::kWheelLabel});
    }
    if (kind == CustomKind::HslWheels) paintThreeWheelsSwitch(canvas, frame, threeWheels);
}

}  // namespace

bool threeWheelsOn(PF_ParamDef* const* params) {
    constexpr int32_t index = controlIndex("HSL Three Wheels");
    return controlValue(params, index) != 0;
}

void paintCustomControl(Canvas& canvas, CustomKind kind, PanelFrame frame, PF_ParamDef* const* params,
                        TextItems& texts) {
    switch (kind) {
        case CustomKind::TintWheels:
        case CustomKind::ColorWheels:
        case CustomKind::HslWheels: paintWheels(canvas, kind, frame, params, texts); break;
        case CustomKind::HslKey: paintKeyBars(canvas, frame, params, texts); break;
        case CustomKind::RgbCurve: paintRgbCurveEditor(canvas, frame, params); break;
        case CustomKind::HueVsSatCurve:
        case CustomKind::HueVsHueCurve:
        case CustomKind::HueVsLumaCurve:
        case CustomKind::LumaVsSatCurve:
        case CustomKind::SatVsSatCurve:
            paintHueCurveEditor(canvas, frame, params,
                                static_cast<int>(kind) - static_cast<int>(CustomKind::HueVsSatCurve));
            break;
        case CustomKind::None: break;
    }
}

}  // namespace tolvar
