// Face finding for the companion: a request naming a picture, claimed by a timer in Premiere Pro
// processes, answered with the faces' rectangles.
#pragma once

#include "platform/desktop/FaceDetector.h"

#include <string>

namespace tolvar {

constexpr int kMaxFaces = 16;

// Starts the 250 ms timer once per process ("TOLVAR_COLOR_FACE" marks it), on HOME's cache folder.
void startFaceFinder();

// Handles at most one request in folder: claims it, finds the faces, writes the result atomically.
void faceTick(const std::string& folder, const platform::FaceDetector& detect);

}  // namespace tolvar
