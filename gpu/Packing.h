// A frame's settings as the card reads them: the pipeline block and the one table buffer it points into.
#pragma once

#include "gpu/CardInterface.h"
#include "processor/Settings.h"

#include <vector>

namespace tolvar {

// What the caller knows of the frame: sizes and row lengths in pixels, and whether pixels are 16-bit floats.
struct CardFrameShape {
    int w = 0, h = 0;    // output
    int sw = 0, sh = 0;  // source, the picture the sharpen blur reads
    int srcPitch = 0, dstPitch = 0;
    bool isHalf = false;
};

struct PackedFrame {
    GP gp{};                    // mode 0; each pass sets its own
    std::vector<float> tables;  // T: every table at work, never empty
};

PackedFrame packFrame(const ProcessorSettings& settings, const CardFrameShape& shape);

}  // namespace tolvar
