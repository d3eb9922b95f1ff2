// The custom controls' widths as last drawn (kept in the cache folder's ui-widths.txt) and the heights
// that follow from them; the panel records widths as it draws, the host asks heights of the panel layout.
#pragma once

#include "controls/ControlTable.h"

#include <array>
#include <string_view>

namespace tolvar {

// Width a custom control was last drawn at, or its default width when none is recorded.
int customWidth(CustomKind kind);

// Height of a custom control drawn at this width (at least 120 counts).
int heightAtWidth(CustomKind kind, int width);

// Height of a custom control for its recorded (or default) width.
int customHeight(CustomKind kind);

constexpr int kCustomWidthSlots = 16;

// The widths a ui-widths.txt text holds, slot by slot, read up to the first field that is not a whole number;
// 0 (no recorded width) where a number lies outside the widths kept.
std::array<int, kCustomWidthSlots> storedWidths(std::string_view text);

// Remembers the width a custom control was drawn at; a change rewrites ui-widths.txt.
void recordWidth(CustomKind kind, int width);

}  // namespace tolvar
