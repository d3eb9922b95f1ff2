// The picture's pixels as the page draws them into a canvas: 8-bit RGBA rows, top first, exact and without
// encoding (float samples through the 8-bit rounding rule).
#pragma once

#include "hostsim/HostRender.h"
#include "toolkit/Picture.h"
#include "webgrade/Resample.h"

#include <string>

namespace webgrade {

std::string rgbaOf(const tolvartool::Picture& picture);
// The part of a host's frame as rendered, from its own channel order, in bands on several threads: a large
// preview goes straight from the render's frame to the page's bytes, with no picture between.
std::string rgbaOf(const hostsim::World& world, const Region& part);

}  // namespace webgrade
