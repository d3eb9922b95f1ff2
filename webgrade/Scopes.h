// The instruments of a grading screen, measured from the graded preview's RGBA: a waveform of luma and an
// RGB parade (level against the column of the picture), a vectorscope (Rec. 709 Cb against Cr) and a
// histogram per channel and of luma. Each is sent as 8-bit intensities the page colours and draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace webgrade {

constexpr int kScopeSize = 256;  // every plot is kScopeSize x kScopeSize; a histogram has kScopeSize bins
// A colour difference of 0.5 (100 % blue's Cb, red's Cr) lies this far from the vectorscope's centre, in plots:
// inside the edge, so the primaries' targets and the colours on them show whole.
constexpr double kVectorReach = 0.45;

// The scopes packed one after the other, each plot row by row from the top (the highest level or +Cr):
// luma waveform, red, green and blue parade, vectorscope, then the histogram as 4 x kScopeSize heights
// (red, green, blue, luma). A plot's brightness and a bin's height grow with the log of the pixels counted.
constexpr size_t kScopesBytes = 5 * kScopeSize * kScopeSize + 4 * kScopeSize;
// The pixels of each channel (red, green, blue) at 0 and at 255: what the grade clips.
struct Clipping {
    uint64_t black[3] = {0, 0, 0};
    uint64_t white[3] = {0, 0, 0};
};

// `vectorZoom` (1, 2 or 4) magnifies the vectorscope about its centre; colours beyond its edge are left out.
// The clipped pixels are counted into `clipping` when given.
std::string scopesOf(const uint8_t* rgba, int width, int height, int vectorZoom = 1, Clipping* clipping = nullptr);

}  // namespace webgrade
