// The kernels of kernels.metal as the software card runs them, with the source text they were built from.
#pragma once

#include "platform/card/Card.h"

#include <memory>

namespace tolvar {

// tcMain, tcBlur, tcEdge, tcSoftAcross and tcCompare; a device made with this program compiles exactly the
// source the effect carries.
std::shared_ptr<const card::Program> kernelProgram();

}  // namespace tolvar
