// The built-in picture and grade of tolvar render's demo: a chart of grey ramps, saturated and skin-tone
// patches and a smooth photographic gradient, drawn in code, and a grade that sets most sections to work.
#pragma once

#include "toolkit/Picture.h"

namespace tolvartool {

Picture samplePicture(int width = 1280, int height = 720);

// NAME=VALUE lines, in the grade file format.
const char* demoGrade();

// Before on the left, after on the right; both 8-bit pictures of the same size.
Picture sideBySide(const Picture& before, const Picture& after);

}  // namespace tolvartool
