// What of the panel's appearance follows the companion's files: the Midtones switch. The custom controls'
// heights are in controls/CustomSizes.h.
#pragma once

namespace tolvar {

// True when the cache folder's ecw.txt holds "midtones=1" within its first 255 bytes; read afresh.
bool midtonesEnabled();

}  // namespace tolvar
