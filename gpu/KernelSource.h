// The card's source text (kernels.metal), carried inside the module as one constant string.
#pragma once

#include <string_view>

namespace tolvar {

std::string_view kernelSource();

}  // namespace tolvar
