// A picture through the Premiere Pro GPU filter: its pixels as a 32-bit float frame on the card and back.
#pragma once

#include "cli/RenderPathLog.h"
#include "cli/RenderReport.h"
#include "hostsim/GpuHost.h"
#include "toolkit/Picture.h"

namespace tolvartool {

// Renders the picture in place; throws when the card cannot take it or the filter refuses the frame.
void renderPictureOnCard(hostsim::GpuHost& gpu, RenderPathLog& pathLog, Picture& picture, long time,
                         FrameReport& report);

}  // namespace tolvartool
