// Registration of the effect with the host.
#pragma once

#include "sdk/EffectInterface.h"

namespace tolvar {

constexpr const char* kEffectName = "Tolvar Color";
constexpr const char* kEffectCategory = "$$$/MediaCore/FiltersAndEffects/Category/ColorCorrection=Color Correction";
constexpr A_long kEntryKindEffect = 0x65464B54;  // 'eFKT'

PF_Err registerEffect(void* hostContext, PF_PluginDataCB2 callback);

}  // namespace tolvar
