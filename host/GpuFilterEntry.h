// xGPUFilterEntry's work: the five callbacks that create, dispose and forward to a filter instance.
#pragma once

#include "sdk/GpuFilter.h"

namespace tolvar {

// The five callbacks into the table, the filter index and the information record.
prSuiteError gpuFilterEntry(int32_t* index, prBool startup, PrGPUFilter* filter, PrGPUFilterInfo* info);

}  // namespace tolvar
