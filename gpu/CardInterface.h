// What the CPU and the card's kernels agree on, declared once: the parameter blocks the CPU fills byte for byte
// (the pipeline block GP beside the operations that pack it, in processor/CardBlock.h), the buffer slots of
// each kernel, the passes of tcMain and the group sizes. The build assembles the card's source from
// kernels.metal and these headers, and the C++ reads the same text.
#pragma once

#include "maths/Shared.h"
#include "processor/CardBlock.h"
#include "processor/StageConstants.h"

TOLVAR_SHARED_BEGIN

// The mask-pass block of tcBlur and tcEdge.
struct BP {
    int w; int h;
    int R;     // box radius
    int down;  // 0 across rows, 1 down columns
    float lo; float hi;  // the edge step's window
    float pad0; float pad1;
};

// The comparison block of tcCompare: the frame, the reference, and where each is shown.
struct CP {
    int w; int h; int pitch; int isHalf;
    int rw; int rh;
    int lx; int ly; int lw; int lh;  // the box showing the reference
    int gx; int gy; int gw; int gh;  // the box showing the frame
    int cx; int cy;                  // the reference shows only where x < cx and y < cy
};

// The passes of tcMain: the whole pipeline, up to the key (writing mask and mid), or from the refined key.
enum PassMode { PASS_WHOLE = 0, PASS_KEY = 1, PASS_FINISH = 2 };

// Buffer slots. A frame is bound twice, as 32-bit and as 16-bit floats; the kernel uses the one isHalf names.
enum SoftAcrossSlot { SOFT_SOURCE_F = 0, SOFT_SOURCE_H = 1, SOFT_OUT = 2, SOFT_GP = 4, SOFT_TABLES = 5 };
enum MainSlot {
    MAIN_SOURCE_F = 0, MAIN_SOURCE_H = 1, MAIN_DEST_F = 2, MAIN_DEST_H = 3, MAIN_GP = 4, MAIN_TABLES = 5,
    MAIN_MASK = 6, MAIN_MID = 7, MAIN_INPUT_LUT = 8, MAIN_LOOK = 9, MAIN_SOFT = 10
};
enum MaskSlot { BLUR_SOURCE = 0, BLUR_DEST = 1, EDGE_MASK = 0, MASK_BP = 2 };
enum CompareSlot {
    COMPARE_COPY_F = 0, COMPARE_COPY_H = 1, COMPARE_FRAME_F = 2, COMPARE_FRAME_H = 3, COMPARE_REFERENCE = 4,
    COMPARE_CP = 5
};

TOLVAR_SHARED int SOFT_GROUP = 256;        // threads of a tcSoftAcross group
TOLVAR_SHARED int SOFT_REACH = SOFT_MAX;  // the widest sharpen blur radius the group memory holds

TOLVAR_SHARED_END

#if !defined(__METAL_VERSION__)
static_assert(sizeof(tolvar::BP) == 32 && sizeof(tolvar::CP) == 64);
#endif
