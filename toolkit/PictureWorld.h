// Pictures in and out of the frames a host hands the effect, in the pixel format each host renders them.
#pragma once

#include "hostsim/HostRender.h"
#include "toolkit/Picture.h"

namespace tolvartool {

// 8-bit pictures render as the host's own 8-bit layout; 16-bit and float pictures as Premiere Pro's 32-bit float.
hostsim::PixelKind kindFor(hostsim::HostApp app, const Picture& picture);

// An 8-bit picture may enter a float frame (as the card renders it): its values are scaled to 0..1, and
// leave again through the effect's 8-bit rounding.
hostsim::World worldOf(const Picture& picture, hostsim::PixelKind kind);
// The world's pixels into a picture of the same size.
void copyBack(const hostsim::World& world, Picture& picture);

}  // namespace tolvartool
