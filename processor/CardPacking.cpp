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

    // The tables go into T in this fixed order, the channels' curve and wheel tables interleaved and the
    // shared transfer and easing tables among the operations'; the kernels rely only on the offsets.
    for (int c = 0; c < 3; ++c) {
        packRgbCurveTable(s.rgbCurves, c, packed);
        packWheelTable(s.wheels, c, packed);
    }
    packToneTable(s.basic, packed);
    g.oDec = packed.append(decodeTable());
    g.oEnc = packed.append(encodeTable());
    g.oSatEase = packed.append(satEaseTable);
    packCreativeTables(s.creative, packed);
    packHueCurveTables(s.hueCurves, packed);
    packVignetteTables(s.vignette, packed);
    packSharpenWeights(s.sharpen, packed);
    // T is never empty: the transfer and easing tables are always there.

    // Every operation's block fields, in the list's order; an operation's own packing appends any tables it
    // has beyond the fixed layout above.
#define TOLVAR_PACK(name, Settings, fill, pack, ...) pack(s.name, packed);
    TOLVAR_OPERATIONS(TOLVAR_PACK)
#undef TOLVAR_PACK
    return packed;
}

}  // namespace tolvar
