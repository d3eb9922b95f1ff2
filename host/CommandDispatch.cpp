/*
 * Routes each host command to its handler and returns the handler's error code unchanged. It keeps
 * no state and catches nothing, so an exception goes on to the caller.
 */
#include "host/HostCommands.h"
#include "host/RenderCommand.h"
#include "ui/CustomEvent.h"

namespace tolvar {

PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output,
                       void* extra) {
    switch (cmd) {
        case PF_Cmd_ABOUT: return about(out);
        case PF_Cmd_GLOBAL_SETUP: return globalSetup(in, out);
        case PF_Cmd_PARAMS_SETUP: return paramsSetup(in, out);
        case PF_Cmd_RENDER: return render(in, params, output);
        // What extra points to depends on the command, so each cast belongs under its own case.
        case PF_Cmd_USER_CHANGED_PARAM:
            return userChangedParam(in, out, params, static_cast<const PF_UserChangedParamExtra*>(extra));
        case PF_Cmd_UPDATE_PARAMS_UI: return updateParamsUi(in, params);
        case PF_Cmd_EVENT: return customControlEvent(in, out, params, static_cast<PF_EventExtra*>(extra));
        default: return PF_Err_NONE;  // every other command is answered with success and touches nothing
    }
}

}  // namespace tolvar
