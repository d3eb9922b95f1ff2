// Which host made an instance: the library that holds the code calling the filter. Hosts differ in what they
// hand over (ffmpeg 5 pads rows, MLT may slice frames), and the frames do not say so.
#pragma once

#include <string>

namespace tolvar::frei0r {

// The file name of the loaded library that holds `caller`; empty when there is none.
std::string libraryOf(const void* caller);

// `caller` lies in MLT's frei0r module, the host whose `threads` property hands frames over in slices.
bool calledFromMlt(const void* caller);

}  // namespace tolvar::frei0r
