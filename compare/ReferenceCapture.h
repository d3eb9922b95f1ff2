// Reference pictures for the comparison view: the rendered frame, reduced to at most 1920 pixels wide or,
// for request numbers of 1,000,000,000 and above, a centre crop at full resolution.
#pragma once

#include "compare/FrameView.h"

#include <cstdint>

namespace tolvar {

constexpr int kReferenceMaxWidth = 1920;
constexpr int kReferenceCropMaxHeight = 1080;
constexpr int64_t kReferenceCropFrom = 1'000'000'000;  // requests from here on ask for the crop

// True when reference R is asked for (R of 1 or more) and its file is missing.
bool referenceNeeded(int64_t request);

// Writes reference R from the frame unless its file exists. The crop form also writes "reference-R.txt"
// with the whole frame's width and height.
void writeReference(const FrameView& frame, int64_t request);

}  // namespace tolvar
