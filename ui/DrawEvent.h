// The draw event of a custom control: the control painted in software at the screen's scale and handed to
// the host's DRAWBOT suites as one image, with its labels drawn by the host's text call.
#pragma once

#include "sdk/EffectInterface.h"

#include <cstdint>
#include <vector>

namespace tolvar {

// Marks the event handled when it has drawn; anything missing or failing ends the draw quietly.
void drawCustomControl(const PF_InData* in, const PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event);

// The canvas bytes as the host takes them: blue, green, red, 255 (BGRA) or 255, red, green, blue.
class Canvas;
std::vector<uint8_t> canvasBytes(const Canvas& canvas, bool bgra);

}  // namespace tolvar
