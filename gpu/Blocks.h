// The parameter blocks the CPU fills byte for byte and the card's kernels read (kernels.metal declares the
// same three records, field for field; the card's build checks that both sides agree).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvar {

// The pipeline block: 190 fields of 4 bytes. Reserved fields are written 0 and keep their places.
struct GP {
    // Each member is built of 4-byte values, so the compiler adds no gaps and an offset is four
    // times the count of values before it: srcPitch follows four of them and lies at 16.
    int32_t w, h, sw, sh;
    int32_t srcPitch, dstPitch;
    int32_t isHalf;
    int32_t mode;  // 0 whole, 1 key pass, 2 finish pass
    int32_t rgbCurves, basic;
    int32_t oSatEase, oVib;
    int32_t toneOn;
    int32_t oFadeL;
    int32_t linGain, creative, fadeOn, tintsOn, hueCurves, wheels, hsl, keyAll, showMask, invert;
    int32_t maskMode;
    int32_t vignette;
    int32_t oDec, oEnc;
    int32_t detail;
    int32_t tableN, hcN, wheelN, vtNU;
    // Order is layout here, not grouping: vtNU at 128 and vtNV at 136 stand on either side of hsl3
    // at 132. Moving the two together would change offsets the kernels rely on.
    int32_t hsl3;
    int32_t vtNV;
    int32_t softR;
    // An array lies as tightly as single fields: five values fill bytes 144 to 163, and keyOn
    // follows at 164.
    int32_t hcOn[5];
    int32_t keyOn[3];
    int32_t oF[3];
    int32_t oBasic[3];
    int32_t oWheel[3];
    int32_t oHc[5];
    int32_t oExpo, oTone, oContrast, oFade, oHueCos, oHueSin, oVig, oVigGain;
    // Three plain floats take 12 bytes. A Metal float3 takes 16 and starts on a multiple of 16, so
    // used here it would move gain from 264 to 272 and shift all that follows.
    float gain[3];
    float basicSat, sharpen, vibrance;
    // Two integers amid floats. The checks below compare offsets, not types, so changing one of
    // these to float would pass them while the kernels read its bits as a different number.
    int32_t oVibU, oSoftW;
    float creativeSat, tintBal, hslContrast, hslSharpen;
    float tintS[3], tintH[3], tintS2[3], tintH2[3];
    float tintSP;
    float lift[3], gammaPow[3], gainW[3];
    float keyLo[3], keyHi[3], keyLs[3], keyHs[3];
    float hslAdd[3], hslGain[3];
    float hslSat;
    float vOffX, vOffY, vScale, vTauV, vHalf, vInv, vK;
    float satR, satG, satB;
    int32_t vibN;
    float vibSkinWidth, hslConSat, hueLuma, contrastPivot;
    float skinLo0, skinLo1, skinHi1, skinHi0;
    // pad3 holds bytes 564 to 567. Without it hslLift would start at 564 instead of 568, and the
    // rest of the block would move with it.
    float gamma, wheelLo, wheelSpan, pad3;
    float hslLift[3], hslPow[3], hslGainW[3], pad4[3];
    // Eight integers fill bytes 616 to 647; the two pads at the end keep inLo1 at 648.
    int32_t inOn, in1, in3, lookOn, look1, look3, lutPad0, lutPad1;
    float inLo1[3], inK1[3], inLo3[3], inK3[3];
    float lookLo1[3], lookK1[3], lookLo3[3], lookK3[3];
    // lutPad4 closes the block: its offset of 756 plus 4 bytes gives the size of 760 asserted
    // below.
    float lookMix, logMix, midPow, lutPad4;
};

// The mask-pass block of tcBlur and tcEdge.
struct BP {
    int32_t w, h;
    int32_t R;     // box radius
    int32_t down;  // 0 across rows, 1 down columns
    float lo, hi;  // the edge step's window
    // Bring the block from 24 bytes up to 32.
    float pad0, pad1;
};

// The comparison block of tcCompare: the frame, the reference, and where each is shown.
struct CP {
    int32_t w, h, pitch, isHalf;
    int32_t rw, rh;
    int32_t lx, ly, lw, lh;  // the box showing the reference
    int32_t gx, gy, gw, gh;  // the box showing the frame
    int32_t cx, cy;          // the reference shows only where x < cx and y < cy
};

// 190, 8 and 16 values of 4 bytes give 760, 32 and 64. A size alone would not notice two fields
// trading places, which is why each offset is checked as well.
static_assert(sizeof(GP) == 760 && sizeof(BP) == 32 && sizeof(CP) == 64);

// The field's name becomes the message, so a failed build says which field moved. After an
// insertion all later fields fail too; the first failure marks the place. A new field needs its
// own line here, new offsets after it, a new total size and the same change in kernels.metal.
#define TOLVAR_AT(record, field, byte) static_assert(offsetof(record, field) == (byte), #field)
TOLVAR_AT(GP, w, 0);            TOLVAR_AT(GP, h, 4);            TOLVAR_AT(GP, sw, 8);
TOLVAR_AT(GP, sh, 12);          TOLVAR_AT(GP, srcPitch, 16);    TOLVAR_AT(GP, dstPitch, 20);
TOLVAR_AT(GP, isHalf, 24);      TOLVAR_AT(GP, mode, 28);        TOLVAR_AT(GP, rgbCurves, 32);
TOLVAR_AT(GP, basic, 36);       TOLVAR_AT(GP, oSatEase, 40);    TOLVAR_AT(GP, oVib, 44);
TOLVAR_AT(GP, toneOn, 48);      TOLVAR_AT(GP, oFadeL, 52);      TOLVAR_AT(GP, linGain, 56);
TOLVAR_AT(GP, creative, 60);    TOLVAR_AT(GP, fadeOn, 64);      TOLVAR_AT(GP, tintsOn, 68);
TOLVAR_AT(GP, hueCurves, 72);   TOLVAR_AT(GP, wheels, 76);      TOLVAR_AT(GP, hsl, 80);
TOLVAR_AT(GP, keyAll, 84);      TOLVAR_AT(GP, showMask, 88);    TOLVAR_AT(GP, invert, 92);
TOLVAR_AT(GP, maskMode, 96);    TOLVAR_AT(GP, vignette, 100);   TOLVAR_AT(GP, oDec, 104);
TOLVAR_AT(GP, oEnc, 108);       TOLVAR_AT(GP, detail, 112);     TOLVAR_AT(GP, tableN, 116);
TOLVAR_AT(GP, hcN, 120);        TOLVAR_AT(GP, wheelN, 124);     TOLVAR_AT(GP, vtNU, 128);
TOLVAR_AT(GP, hsl3, 132);       TOLVAR_AT(GP, vtNV, 136);       TOLVAR_AT(GP, softR, 140);
// An array moves the next offset by 4 bytes an element: 144 + 5 x 4 = 164 for keyOn, then 164 + 3
// x 4 = 176 for oF.
TOLVAR_AT(GP, hcOn, 144);       TOLVAR_AT(GP, keyOn, 164);      TOLVAR_AT(GP, oF, 176);
TOLVAR_AT(GP, oBasic, 188);     TOLVAR_AT(GP, oWheel, 200);     TOLVAR_AT(GP, oHc, 212);
TOLVAR_AT(GP, oExpo, 232);      TOLVAR_AT(GP, oTone, 236);      TOLVAR_AT(GP, oContrast, 240);
TOLVAR_AT(GP, oFade, 244);      TOLVAR_AT(GP, oHueCos, 248);    TOLVAR_AT(GP, oHueSin, 252);
TOLVAR_AT(GP, oVig, 256);       TOLVAR_AT(GP, oVigGain, 260);   TOLVAR_AT(GP, gain, 264);
TOLVAR_AT(GP, basicSat, 276);   TOLVAR_AT(GP, sharpen, 280);    TOLVAR_AT(GP, vibrance, 284);
TOLVAR_AT(GP, oVibU, 288);      TOLVAR_AT(GP, oSoftW, 292);     TOLVAR_AT(GP, creativeSat, 296);
TOLVAR_AT(GP, tintBal, 300);    TOLVAR_AT(GP, hslContrast, 304); TOLVAR_AT(GP, hslSharpen, 308);
// Four arrays of three floats start here, so tintSP lies at 312 + 4 x 12 = 360.
TOLVAR_AT(GP, tintS, 312);      TOLVAR_AT(GP, tintH, 324);      TOLVAR_AT(GP, tintS2, 336);
TOLVAR_AT(GP, tintH2, 348);     TOLVAR_AT(GP, tintSP, 360);     TOLVAR_AT(GP, lift, 364);
TOLVAR_AT(GP, gammaPow, 376);   TOLVAR_AT(GP, gainW, 388);      TOLVAR_AT(GP, keyLo, 400);
TOLVAR_AT(GP, keyHi, 412);      TOLVAR_AT(GP, keyLs, 424);      TOLVAR_AT(GP, keyHs, 436);
TOLVAR_AT(GP, hslAdd, 448);     TOLVAR_AT(GP, hslGain, 460);    TOLVAR_AT(GP, hslSat, 472);
TOLVAR_AT(GP, vOffX, 476);      TOLVAR_AT(GP, vOffY, 480);      TOLVAR_AT(GP, vScale, 484);
TOLVAR_AT(GP, vTauV, 488);      TOLVAR_AT(GP, vHalf, 492);      TOLVAR_AT(GP, vInv, 496);
TOLVAR_AT(GP, vK, 500);         TOLVAR_AT(GP, satR, 504);       TOLVAR_AT(GP, satG, 508);
TOLVAR_AT(GP, satB, 512);       TOLVAR_AT(GP, vibN, 516);       TOLVAR_AT(GP, vibSkinWidth, 520);
TOLVAR_AT(GP, hslConSat, 524);  TOLVAR_AT(GP, hueLuma, 528);    TOLVAR_AT(GP, contrastPivot, 532);
TOLVAR_AT(GP, skinLo0, 536);    TOLVAR_AT(GP, skinLo1, 540);    TOLVAR_AT(GP, skinHi1, 544);
TOLVAR_AT(GP, skinHi0, 548);    TOLVAR_AT(GP, gamma, 552);      TOLVAR_AT(GP, wheelLo, 556);
TOLVAR_AT(GP, wheelSpan, 560);  TOLVAR_AT(GP, pad3, 564);       TOLVAR_AT(GP, hslLift, 568);
TOLVAR_AT(GP, hslPow, 580);     TOLVAR_AT(GP, hslGainW, 592);   TOLVAR_AT(GP, pad4, 604);
TOLVAR_AT(GP, inOn, 616);       TOLVAR_AT(GP, in1, 620);        TOLVAR_AT(GP, in3, 624);
TOLVAR_AT(GP, lookOn, 628);     TOLVAR_AT(GP, look1, 632);      TOLVAR_AT(GP, look3, 636);
// From inLo1 on, eight arrays of three floats take 96 bytes, which puts lookMix at 648 + 96 = 744.
TOLVAR_AT(GP, lutPad0, 640);    TOLVAR_AT(GP, lutPad1, 644);    TOLVAR_AT(GP, inLo1, 648);
TOLVAR_AT(GP, inK1, 660);       TOLVAR_AT(GP, inLo3, 672);      TOLVAR_AT(GP, inK3, 684);
TOLVAR_AT(GP, lookLo1, 696);    TOLVAR_AT(GP, lookK1, 708);     TOLVAR_AT(GP, lookLo3, 720);
TOLVAR_AT(GP, lookK3, 732);     TOLVAR_AT(GP, lookMix, 744);    TOLVAR_AT(GP, logMix, 748);
TOLVAR_AT(GP, midPow, 752);     TOLVAR_AT(GP, lutPad4, 756);
TOLVAR_AT(BP, w, 0);  TOLVAR_AT(BP, h, 4);  TOLVAR_AT(BP, R, 8);     TOLVAR_AT(BP, down, 12);
TOLVAR_AT(BP, lo, 16); TOLVAR_AT(BP, hi, 20); TOLVAR_AT(BP, pad0, 24); TOLVAR_AT(BP, pad1, 28);
TOLVAR_AT(CP, w, 0);   TOLVAR_AT(CP, h, 4);   TOLVAR_AT(CP, pitch, 8); TOLVAR_AT(CP, isHalf, 12);
TOLVAR_AT(CP, rw, 16); TOLVAR_AT(CP, rh, 20); TOLVAR_AT(CP, lx, 24);   TOLVAR_AT(CP, ly, 28);
TOLVAR_AT(CP, lw, 32); TOLVAR_AT(CP, lh, 36); TOLVAR_AT(CP, gx, 40);   TOLVAR_AT(CP, gy, 44);
TOLVAR_AT(CP, gw, 48); TOLVAR_AT(CP, gh, 52); TOLVAR_AT(CP, cx, 56);   TOLVAR_AT(CP, cy, 60);
#undef TOLVAR_AT

}  // namespace tolvar
