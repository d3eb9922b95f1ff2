/*
 * Fills the host's table of callbacks and routes each call to the TolvarColorGPU object kept in
 * the instance's ioPrivatePluginData. createInstance puts the object there once Initialize has
 * accepted it, the frame callbacks fetch it back through filterIn, and disposeInstance deletes it.
 * Between those two calls the host's record is the object's sole owner.
 */
#include "host/GpuFilterEntry.h"

#include "host/GpuFilterInstance.h"

#include <cstring>
#include <memory>
#include <new>

namespace tolvar {

namespace {

using tcpr::TolvarColorGPU;

// Null for a null instance or an empty field; the frame callbacks turn that into suiteError_Fail.
TolvarColorGPU* filterIn(const PrGPUFilterInstance* instance) {
    return instance == nullptr ? nullptr : static_cast<TolvarColorGPU*>(instance->ioPrivatePluginData);
}

prSuiteError createInstance(PrGPUFilterInstance* instance) {
    try {
        if (instance == nullptr) return suiteError_InvalidParms;
        std::unique_ptr<TolvarColorGPU> filter(new (std::nothrow) TolvarColorGPU());
        if (filter == nullptr) return suiteError_Fail;
        const prSuiteError result = filter->Initialize(instance);
        // Only a negative code counts as failure. The unique_ptr then deletes the filter, and
        // ioPrivatePluginData is left untouched.
        if (result < 0) return result;
        instance->ioPrivatePluginData = filter.release();
        return result;
    } catch (...) {
        return suiteError_Fail;
    }
}

prSuiteError disposeInstance(PrGPUFilterInstance* instance) {
    if (instance == nullptr) return suiteError_NoError;
    delete filterIn(instance);
    // Clearing the field keeps a repeated dispose from deleting twice, and makes a late frame call
    // fail cleanly.
    instance->ioPrivatePluginData = nullptr;
    return suiteError_NoError;
}

prSuiteError getFrameDependencies(PrGPUFilterInstance* instance, const PrGPUFilterRenderParams* params,
                                  int32_t* queryIndex, PrGPUFilterFrameDependency* requirements) {
    TolvarColorGPU* filter = filterIn(instance);
    return filter == nullptr ? suiteError_Fail : filter->GetFrameDependencies(params, queryIndex, requirements);
}

prSuiteError precompute(PrGPUFilterInstance* instance, const PrGPUFilterRenderParams* params, int32_t index,
                        PPixHand frame) {
    TolvarColorGPU* filter = filterIn(instance);
    return filter == nullptr ? suiteError_Fail : filter->Precompute(params, index, frame);
}

prSuiteError render(PrGPUFilterInstance* instance, const PrGPUFilterRenderParams* params, const PPixHand* frames,
                    size_t frameCount, PPixHand* outFrame) {
    TolvarColorGPU* filter = filterIn(instance);
    return filter == nullptr ? suiteError_Fail : filter->Render(params, frames, frameCount, outFrame);
}

}  // namespace

prSuiteError gpuFilterEntry(int32_t* index, prBool startup, PrGPUFilter* filter, PrGPUFilterInfo* info) {
    // Shutdown returns before the pointer checks, so its other arguments may be null.
    if (!startup) return suiteError_NoError;
    if (index == nullptr || filter == nullptr || info == nullptr) return suiteError_InvalidParms;
    *filter = PrGPUFilter{createInstance, disposeInstance, getFrameDependencies, precompute, render};
    if (*index > 0) return suiteError_InvalidParms;  // only filter 0 exists
    // A starting index of -1 becomes 0, the single filter; 0 stays as it is.
    if (*index < 0) *index += 1;
    info->outInterfaceVersion = 2;
    std::memset(info->outMatchName, 0, sizeof info->outMatchName);
    return suiteError_NoError;
}

}  // namespace tolvar
