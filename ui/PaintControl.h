// One custom control painted by its kind, from the current control values.
#pragma once

#include "controls/ControlTable.h"
#include "sdk/EffectInterface.h"
#include "ui/Canvas.h"

namespace tolvar {

// Paints the control of this kind over the canvas and adds its labels.
void paintCustomControl(Canvas& canvas, CustomKind kind, PanelFrame frame, PF_ParamDef* const* params,
                        TextItems& texts);

}  // namespace tolvar
