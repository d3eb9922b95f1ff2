// ffmpeg 5 (libavfilter 8) hands frei0r filters its frames with each row padded to 64 bytes, where frei0r's
// rows are packed: read as packed, a frame whose width is not a multiple of 16 pixels comes out sheared. The
// filter cannot see the padding in the frame, but it can see who made it: the code that calls f0r_construct.
#pragma once

#include <cstddef>

namespace tolvar::frei0r {

// The distance between the rows of the frames an instance `width` pixels wide is handed, when `caller`
// made it: padded to 64 bytes in a libavfilter that pads, else packed.
ptrdiff_t rowBytesFor(const void* caller, int width);

}  // namespace tolvar::frei0r
