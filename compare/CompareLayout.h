// Where the comparison view puts the reference picture and the frame: shared by the CPU composition and
// the card's, so both draw the same boxes.
#pragma once

#include "compare/Divider.h"

namespace tolvar {

enum CompareMode : int {
    kCompareSideBySide = 0,  // reference in the left half, the frame scaled into the right half
    kCompareSplitLeftRight = 1,
    kCompareSplitTopBottom = 2,
};

struct CompareBoxes {
    int lx = 0, ly = 0, lw = 0, lh = 0;  // the box the reference is shown in
    int gx = 0, gy = 0, gw = 0, gh = 0;  // the box the frame is shown in
    int cx = 0, cy = 0;                  // the reference shows only where x < cx and y < cy; a divider below w or h
};

// The process-wide layout mode, set when the comparison file is read; values other than 0, 1 and 2 store 0.
int compareLayoutMode();
void setCompareLayoutMode(int mode);

// The boxes for a frame of w x h and a reference of rw x rh under the given mode.
CompareBoxes compareLayoutIn(int mode, int w, int h, int rw, int rh);
// The same under the current process-wide mode.
CompareBoxes compareLayout(int w, int h, int rw, int rh);

}  // namespace tolvar
