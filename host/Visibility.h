// What of the panel's appearance follows files: the Midtones switch and the custom controls' heights.
#pragma once

#include "controls/ControlTable.h"

namespace tolvar {

// True when the cache folder's ecw.txt holds "midtones=1" within its first 255 bytes; read afresh.
bool midtonesEnabled();

// Width a custom control was last drawn at, or its default width when none is recorded.
int customWidth(CustomKind kind);

// Height of a custom control drawn at this width (at least 120 counts).
int heightAtWidth(CustomKind kind, int width);

// Height of a custom control for its recorded (or default) width.
int customHeight(CustomKind kind);

// Remembers the width a custom control was drawn at; a change rewrites ui-widths.txt.
void recordWidth(CustomKind kind, int width);

}  // namespace tolvar
