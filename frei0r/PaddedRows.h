// ffmpeg 5 (libavfilter 8) hands frei0r filters its frames with each row padded to 64 bytes, where frei0r's
// rows are packed: a frame whose width is not a multiple of 16 pixels comes out sheared. The filter cannot
// see the padding in the frame, but it can see who made it: the code that calls f0r_construct.
#pragma once

namespace tolvar::frei0r {

// Says once per process, on standard error, how to avoid the padding when `caller` lies in a libavfilter
// that pads and the width needs it.
void warnOfPaddedRows(const void* caller, int width, int height);

}  // namespace tolvar::frei0r
