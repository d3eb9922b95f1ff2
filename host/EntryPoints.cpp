// The module's exported entry points. Nothing thrown inside may cross into the host.
#include "controls/ControlKey.h"
#include "host/HostCommands.h"
#include "host/GpuFilterEntry.h"
#include "host/Registration.h"

#include <new>

// C linkage keeps the names unmangled, so they can be looked up exactly as written; default
// visibility exports them even when the build hides other symbols.
#define TOLVAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr PF_Err kInternalError = 512 + 1;  // the host's "internal structure damaged"
}

TOLVAR_EXPORT PF_Err PluginDataEntryFunction2(void* hostContext, PF_PluginDataCB2 callback, SPBasicSuite* basic,
                                              const char* hostName, const char* hostVersion) {
    (void)basic;
    (void)hostName;
    (void)hostVersion;
    try {
        return tolvar::registerEffect(hostContext, callback);
    } catch (...) {
        // The caller cannot handle a C++ exception, so whatever registration throws becomes an
        // error code.
        return kInternalError;
    }
}

TOLVAR_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                                PF_LayerDef* output, void* extra) {
    try {
        return tolvar::dispatchCommand(cmd, in, out, params, output, extra);
    } catch (const std::bad_alloc&) {
        // Running out of memory keeps its own code; anything else thrown is reported as internal
        // damage.
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return kInternalError;
    }
}

TOLVAR_EXPORT prSuiteError xGPUFilterEntry(uint32_t hostInterfaceVersion, int32_t* index, prBool startup,
                                           SPBasicSuite* suites, PrGPUFilter* filter, PrGPUFilterInfo* info) {
    (void)hostInterfaceVersion;
    (void)suites;
    try {
        return tolvar::gpuFilterEntry(index, startup, filter, info);
    } catch (...) {
        // The card interface has its own error type, so kInternalError does not apply here.
        return suiteError_Fail;
    }
}

TOLVAR_EXPORT const char* TolvarControlKey(int index) {
    try {
        return tolvar::controlKeyAt(index);
    } catch (...) {
        // With no error code in the return type, null stands for failure.
        return nullptr;
    }
}
