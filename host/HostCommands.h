// The commands answered at the host boundary, and the dispatcher that routes every command.
#pragma once

#include "sdk/EffectInterface.h"

namespace tolvar {

constexpr A_u_long kEffectVersion = 0x88001;  // 1.1.0, develop, build 1
constexpr A_long kGlobalOutFlags =
    PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_CUSTOM_UI | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
constexpr A_long kGlobalOutFlags2 =
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;

PF_Err about(PF_OutData* out);
PF_Err globalSetup(const PF_InData* in, PF_OutData* out);
PF_Err paramsSetup(PF_InData* in, PF_OutData* out);
// A supervised control changed: a picked colour, the key mask popup or the key reset button.
PF_Err userChangedParam(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra);
// Premiere Pro only: brings the Midtones visibility and the custom controls' heights up to date.
PF_Err updateParamsUi(const PF_InData* in, PF_ParamDef* params[]);

PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                       void* extra);

}  // namespace tolvar
