// The picture's pixels as the page draws them into a canvas: 8-bit RGBA rows, top first, exact and without
// encoding (float samples through the 8-bit rounding rule).
#pragma once

#include "cli/Picture.h"

#include <string>

namespace webgrade {

std::string rgbaOf(const tolvarcli::Picture& picture);

}  // namespace webgrade
