// What of the panel's appearance follows the companion's files: the Midtones switch. The custom controls'
// heights are in controls/CustomSizes.h.
#pragma once

#include <string_view>

namespace tolvar {

// True when an ecw.txt text holds "midtones=1" anywhere, a stray NUL before it notwithstanding.
bool midtonesSwitchOn(std::string_view text);

// True when the cache folder's ecw.txt holds "midtones=1" within its first 255 bytes; read afresh, and
// only when it is a regular file.
bool midtonesEnabled();

}  // namespace tolvar
