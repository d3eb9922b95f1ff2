// Snapshot sets for the companion: small pictures of the incoming frame at several points of the pipeline
// (base, key, output, and a look preview), computed on the reduced picture itself.
#pragma once

#include "compare/FrameView.h"

#include <cstdint>

namespace tolvar {

struct ProcessorSettings;

constexpr int kSnapshotMaxWidth = 320;

// True when set N lacks its base picture, or look preview L (0 or more) lacks its look picture.
bool snapshotNeeded(int64_t request, int64_t lookPreview);

// Computes and writes whatever of set N is missing; lookPreview is a LUT number, negative for none. settings:
// the frame's, or built with the request's probes. The base picture is written last, so its PPM marks a
// complete set and a set that failed part-way is finished at a later frame.
void writeSnapshotSet(const FrameView& frame, int64_t request, int64_t lookPreview, const ProcessorSettings& settings);

}  // namespace tolvar
