/*
 * Turns a frame's settings into the pipeline block and its table buffer T. packFrame writes the
 * frame's shape and constants itself, then passes the same PackedFrame through one packing
 * function after another, so the order of the calls decides where each table lands.
 */
#include "processor/CardPacking.h"

#include "lut/Lut.h"
#include "processor/Settings.h"
#include "processor/Tables.h"

namespace tolvar {

// The array parameters are references to exactly three floats, so a block field of another length
// does not compile.
void packLutAxes(const Lut& lut, int& n1, int& n3, float (&lo1)[3], float (&k1)[3], float (&lo3)[3], float (&k3)[3]) {
    n1 = lut.n1;
    n3 = lut.n3;
    for (int c = 0; c < 3; ++c) {
        lo1[c] = lut.lo1[c];
        k1[c] = lut.k1[c];
        lo3[c] = lut.lo3[c];
        k3[c] = lut.k3[c];
    }
}

PackedFrame packFrame(const ProcessorSettings& s, const CardFrameShape& shape) {
    PackedFrame packed;
    // The block starts zeroed, so a field that no step writes stays 0.
    GP& g = packed.gp;
    g.w = shape.w;
    g.h = shape.h;
    g.sw = shape.sw;
    g.sh = shape.sh;
    g.srcPitch = shape.srcPitch;
    g.dstPitch = shape.dstPitch;
    g.isHalf = shape.isHalf ? 1 : 0;
    g.tableN = kTableN;
    g.gamma = kGamma;

    // The tables go into T in this fixed order; the kernels rely only on the offsets.
    for (int c = 0; c < 3; ++c) {
        packRgbCurveTable(s.rgbCurves, c, packed);
        packWheelTable(s.wheels, c, packed);
    }
    packBasic(s.basic, packed);
    // append returns T's size before the insertion: a table added when T holds 300 floats gets
    // offset 300.
    g.oDec = packed.append(decodeTable());
    g.oEnc = packed.append(encodeTable());
    g.oSatEase = packed.append(satEaseTable);
    packCreative(s.creative, packed);
    packHueCurves(s.hueCurves, packed);
    packVignette(s.vignette, packed);
    packSharpen(s.sharpen, packed);
    // T is never empty: the transfer and easing tables are always there.

    packLogView(s.log, packed);
    packInputLut(s.inputLut, packed);
    packMidtones(s.midtones, packed);
    packLook(s.look, packed);
    packRgbCurves(s.rgbCurves, packed);
    packWheels(s.wheels, packed);
    packKey(s.key, packed);
    packHsl(s.hsl, packed);
    return packed;
}

}  // namespace tolvar
