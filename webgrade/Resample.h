// The frame at the size the page shows it.
#pragma once

#include "cli/Picture.h"

namespace webgrade {

// The picture fitted into the box, never enlarged, by averaging the source pixels under each new one.
tolvarcli::Picture fitted(const tolvarcli::Picture& source, int width, int height);

}  // namespace webgrade
