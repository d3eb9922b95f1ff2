// "PF Effect Custom UI Suite": the drawing reference of a custom control's draw event.
#pragma once

#include "sdk/Drawbot.h"

extern "C" {

constexpr const char* kPFEffectCustomUISuite = "PF Effect Custom UI Suite";
struct PF_EffectCustomUISuite1 {
    PF_Err (*PF_GetDrawingReference)(PF_ContextH context, DRAWBOT_DrawRef* reference);
};

}  // extern "C"
