// The CPU frame driver: one frame from an input buffer to an output buffer in one of the hosts' pixel
// formats, as a copy, through the curves-only path or through the full pipeline of whole-frame passes,
// each a parallel loop over rows.
#pragma once

#include "maths/Samples.h"
#include "processor/FramePlan.h"

#include <cstddef>
#include <memory>

namespace tolvar {

struct ControlValues;
class ColourCache;

enum class PixelLayout {
    Argb8,    // After Effects: alpha, red, green, blue, 8 bits each
    Bgra8,    // Premiere Pro: blue, green, red, alpha, 8 bits each
    Rgba8,    // frei0r: red, green, blue, alpha, 8 bits each
    Bgra32f,  // Premiere Pro: blue, green, red, alpha, 32-bit float each
};

constexpr size_t bytesPerPixel(PixelLayout layout) { return layout == PixelLayout::Bgra32f ? 16 : 4; }
constexpr ChannelOrder channelOrderOf(PixelLayout layout) {
    return layout == PixelLayout::Argb8 ? kArgbOrder : layout == PixelLayout::Rgba8 ? kRgbaOrder : kBgraOrder;
}

// Host-owned pixel memory, addressed by rows of rowBytes bytes.
struct FrameBuffer {
    void* data = nullptr;
    ptrdiff_t rowBytes = 0;
    int width = 0;
    int height = 0;
};

struct FrameRequest {
    HostGeometry geometry;
    double time = 0;  // the host's current time, for the render log
    PixelLayout layout = PixelLayout::Argb8;
    FrameBuffer input;
    FrameBuffer output;
};

enum class FrameStatus {
    Rendered,
    NothingToDo,  // no pixel memory or an empty processed area: nothing written
    OutOfMemory,  // a per-frame buffer could not be allocated: the frame was abandoned, nothing written
    Failed,       // the renderer could not finish the frame (the card refused the work)
};

struct FrameOutcome {
    FrameStatus status = FrameStatus::NothingToDo;
    RenderPath path = RenderPath::Copy;
};

// Settings, path and passes for one frame, with nothing of the companion: the effect's renders go through
// the host's frame road instead, which adds the live file, snapshots and the comparison view around these.
// Renders the overlap of input and output (the processed area); rows outside it are left alone.
FrameOutcome renderFrame(const FrameRequest& request, const ControlValues& values);

// The passes of a frame's plan alone, for settings already filled and completed. colours: the cache of these
// settings, which 8-bit frames whose output depends on each pixel's colour alone read and fill; null for none.
FrameStatus runPlan(const FramePlan& plan, PixelLayout layout, const FrameBuffer& input, const FrameBuffer& output,
                    ColourCache* colours = nullptr);

}  // namespace tolvar
