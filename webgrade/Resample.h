// The frame at the size the page shows it.
#pragma once

#include "toolkit/Picture.h"

#include <optional>

namespace webgrade {

// A part of a picture, in its pixels.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Region&) const = default;
};

// The size a picture of width x height is shown at in a box of boxWidth x boxHeight: never enlarged, at least a
// pixel each way.
struct FittedSize {
    int width = 0, height = 0;
};
FittedSize fittedSize(int width, int height, int boxWidth, int boxHeight);

// The picture's region (the whole picture when none is given) fitted into the box, never enlarged, by
// averaging the source pixels under each new one.
tolvartool::Picture fitted(const tolvartool::Picture& source, int width, int height, std::optional<Region> region = {});

}  // namespace webgrade
