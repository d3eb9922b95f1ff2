// What the CPU and the card's kernels agree on, declared once: the parameter blocks the CPU fills byte for byte,
// the buffer slots of each kernel, the passes of tcMain and the group sizes. The build assembles the card's
// source from kernels.metal and this header, and the C++ reads the same text.
#pragma once

#include "maths/Shared.h"
#include "processor/StageConstants.h"

TOLVAR_SHARED_BEGIN

// The pipeline block: 190 fields of 4 bytes. Reserved fields are written 0, read by no kernel, and keep their
// places; "o" fields are offsets, counted in floats, into the table buffer T.
struct GP {
    int w; int h; int sw; int sh;
    int srcPitch; int dstPitch;
    int isHalf;
    int mode;  // a PassMode
    int rgbCurves; int basic;
    int oSatEase; int oVib;
    int toneOn;
    int oFadeL;
    int linGain; int creative; int fadeOn; int tintsOn; int hueCurves; int wheels; int hsl; int keyAll;
    int showMask; int invert;
    int maskMode;
    int vignette;
    int oDec; int oEnc;
    int detail;
    int tableN; int hcN; int wheelN; int vtNU;
    int hsl3;
    int vtNV;
    int softR;
    int hcOn[5];
    int keyOn[3];
    int oF[3];
    int oBasic[3];  // reserved
    int oWheel[3];
    int oHc[5];
    int oExpo;  // reserved
    int oTone;
    int oContrast;  // reserved
    int oFade;
    int oHueCos; int oHueSin;  // reserved
    int oVig; int oVigGain;
    float gain[3];
    float basicSat; float sharpen; float vibrance;
    int oVibU; int oSoftW;
    float creativeSat; float tintBal; float hslContrast; float hslSharpen;
    float tintS[3]; float tintH[3]; float tintS2[3]; float tintH2[3];
    float tintSP;
    float lift[3]; float gammaPow[3]; float gainW[3];
    float keyLo[3]; float keyHi[3]; float keyLs[3]; float keyHs[3];
    float hslAdd[3]; float hslGain[3];
    float hslSat;
    float vOffX; float vOffY; float vScale; float vTauV; float vHalf; float vInv; float vK;
    float satR; float satG; float satB;  // reserved
    int vibN;
    float vibSkinWidth;  // reserved
    float hslConSat; float hueLuma; float contrastPivot;
    float skinLo0; float skinLo1; float skinHi1; float skinHi0;
    float gamma; float wheelLo; float wheelSpan;
    float pad3;  // reserved
    float hslLift[3]; float hslPow[3]; float hslGainW[3];
    float pad4[3];  // reserved
    int inOn; int in1; int in3; int lookOn; int look1; int look3;
    int lutPad0; int lutPad1;  // reserved
    float inLo1[3]; float inK1[3]; float inLo3[3]; float inK3[3];
    float lookLo1[3]; float lookK1[3]; float lookLo3[3]; float lookK3[3];
    float lookMix; float logMix; float midPow;
    float lutPad4;  // reserved
};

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
static_assert(sizeof(tolvar::GP) == 760 && sizeof(tolvar::BP) == 32 && sizeof(tolvar::CP) == 64);
#endif
