// The card's pipeline block, which each operation packs its own fields into: the kernels read it byte for byte,
// so the build assembles this very text into the card's source.
#pragma once

#include "maths/Shared.h"

TOLVAR_SHARED_BEGIN

// The pipeline block: fields of 4 bytes each, ints, floats and arrays of them, so the block holds no padding
// and the kernels find every field where the C++ puts it. Reserved fields are written 0, read by no kernel,
// and keep their places; "o" fields are offsets, counted in floats, into the table buffer T.
// The fields that carry a fixed number (tableN, hcN, wheelN, vtNU, vtNV, vibN, hueLuma, contrastPivot, skinLo0,
// skinLo1, skinHi1, skinHi0, gamma, wheelLo, wheelSpan) are filled from the shared constants, which the kernels
// read themselves.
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

TOLVAR_SHARED_END

#if !defined(__METAL_VERSION__)
// A wider field would bring alignment and padding the kernels do not expect.
static_assert(alignof(tolvar::GP) == 4 && sizeof(tolvar::GP) % 4 == 0, "every field of the block is 4 bytes");
#endif
