// The instruments of a grading screen, measured from the graded preview's RGBA: a waveform of luma and an
// RGB parade (level against the column of the picture), a vectorscope (Rec. 709 Cb against Cr) and a
// histogram per channel and of luma. Each is sent as 8-bit intensities the page colours and draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace webgrade {

constexpr int kScopeSize = 256;  // levels of a waveform, the vectorscope's side, a histogram's bins
// A waveform and each channel of the parade have as many columns as the page has room for, within these.
constexpr int kFewestScopeColumns = 256, kMostScopeColumns = 2048;
// A colour difference of 0.5 (100 % blue's Cb, red's Cr) lies this far from the vectorscope's centre, in plots:
// inside the edge, so the primaries' targets and the colours on them show whole.
constexpr double kVectorReach = 0.45;

// The scopes packed one after the other, each plot row by row from the top (the highest level or +Cr):
// luma waveform, red, green and blue parade (each `columns` x kScopeSize), vectorscope (kScopeSize square),
// then the histogram as 4 x kScopeSize heights (red, green, blue, luma). A plot's brightness and a bin's
// height grow with the log of the pixels counted.
constexpr size_t scopesBytes(int columns) {
    return 4 * static_cast<size_t>(columns) * kScopeSize + static_cast<size_t>(kScopeSize) * kScopeSize + 4 * kScopeSize;
}
// The pixels of each channel (red, green, blue) at 0 and at 255: what the grade clips.
struct Clipping {
    uint64_t black[3] = {0, 0, 0};
    uint64_t white[3] = {0, 0, 0};
};

// `columns` (kFewestScopeColumns..kMostScopeColumns) is the waveforms' width; `vectorZoom` (1, 2 or 4)
// magnifies the vectorscope about its centre, and colours beyond its edge are left out. A colour that many
// pixels share (a flat area, colour bars) is drawn as a dot larger than one cell, the larger the more pixels,
// so that it shows beside a photograph's spread of colours. The clipped pixels are counted into `clipping`
// when given.
std::string scopesOf(const uint8_t* rgba, int width, int height, int columns = kFewestScopeColumns, int vectorZoom = 1,
                     Clipping* clipping = nullptr);

// The pixels clipped, red, green and blue at 0 then at 255, as the page's histogram counts them: "r,g,b,r,g,b".
std::string clippedText(const Clipping& clipping);

}  // namespace webgrade
