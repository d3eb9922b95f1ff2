/*
 * Flattens a frame's shape and settings into one parameter block and one run of floats. Shape and
 * scalars are copied first, with neutral numbers for some steps that are off; then the tables in
 * use are appended one after another, each leaving its start offset in the block. The offsets mean
 * something only against the vector filled in the same call, so block and vector must stay
 * together. A table left out leaves its offset at the block's starting value, so the matching
 * switch has to be looked at before the offset.
 */
#include "gpu/Packing.h"

#include "lut/Lut.h"
#include "processor/StageConstants.h"
#include "processor/Tables.h"

namespace tolvar {

namespace {

// Takes the target as a reference to an array of exactly three, so a block field of another length
// does not compile.
void copy3(float (&to)[3], const Float3& from) {
    for (int c = 0; c < 3; ++c) to[c] = from[c];
}

void fill3(float (&to)[3], float value) {
    for (float& v : to) v = value;
}

// Appends a table to T and gives its offset, counted in floats.
template <class Floats>
int32_t append(std::vector<float>& tables, const Floats& floats, size_t count) {
    // Taken before the insert, so it names the new table's first float: with 100 floats already in
    // the vector, a table of 5 gets offset 100 and the next one 105.
    const auto offset = static_cast<int32_t>(tables.size());
    // Reads the object's own bytes as floats, so it must hold them in place, as a plain or nested
    // array does. A std::vector passed here would have its header copied, not its elements.
    const float* first = reinterpret_cast<const float*>(&floats);
    tables.insert(tables.end(), first, first + count);
    return offset;
}

template <class Floats>
int32_t append(std::vector<float>& tables, const Floats& floats) {
    // The division below would silently drop a remainder; a table of 1028 bytes gives 257 floats.
    static_assert(sizeof(Floats) % sizeof(float) == 0);
    return append(tables, floats, sizeof(Floats) / sizeof(float));
}

}  // namespace

PackedFrame packFrame(const ProcessorSettings& s, const CardFrameShape& shape) {
    PackedFrame packed;
    GP& g = packed.gp;
    std::vector<float>& t = packed.tables;

    g.w = shape.w;
    g.h = shape.h;
    g.sw = shape.sw;
    g.sh = shape.sh;
    g.srcPitch = shape.srcPitch;
    g.dstPitch = shape.dstPitch;
    g.isHalf = shape.isHalf ? 1 : 0;

    g.rgbCurves = s.rgbCurves;
    g.basic = s.basic;
    g.toneOn = s.toneOn;
    g.linGain = s.linGain;
    g.creative = s.creative;
    g.fadeOn = s.fadeOn;
    g.tintsOn = s.tintsOn;
    g.hueCurves = s.hueCurves;
    g.wheels = s.wheels;
    g.hsl = s.hsl;
    g.keyAll = s.keyAll;
    g.showMask = s.showMask;
    g.invert = s.invert;
    g.vignette = s.vignette;
    g.hsl3 = s.hsl3;
    g.detail = s.detail;
    for (int r = 0; r < 3; ++r) g.keyOn[r] = s.keyOn[r];
    g.maskMode = s.maskMode;
    g.softR = s.softR;

    g.basicSat = s.basicSat;
    g.sharpen = s.sharpen;
    g.vibrance = s.vibrance;
    g.creativeSat = s.creativeSat;
    g.tintBal = s.tintBal;
    g.tintSP = s.tintSP;
    copy3(g.tintS, s.tintS);
    copy3(g.tintH, s.tintH);
    copy3(g.tintS2, s.tintS2);
    copy3(g.tintH2, s.tintH2);
    copy3(g.lift, s.lift);
    copy3(g.gammaPow, s.gammaPow);
    copy3(g.gainW, s.gainW);
    copy3(g.keyLo, s.keyLo);
    copy3(g.keyHi, s.keyHi);
    copy3(g.keyLs, s.keyLs);
    copy3(g.keyHs, s.keyHs);
    copy3(g.hslAdd, s.hslAdd);
    copy3(g.hslGain, s.hslGain);
    g.hslContrast = s.hslContrast;
    g.hslConSat = s.hslConSat;
    g.hslSharpen = s.hslSharpen;
    g.hslSat = s.hslSat;
    g.vOffX = s.vOffX;
    g.vOffY = s.vOffY;
    g.vScale = s.vScale;
    g.vTauV = s.vTauV;
    g.vHalf = s.vHalf;
    g.vInv = s.vInv;
    g.vK = s.vK;
    g.logMix = s.logMix;

    // Numbers whose step may be off read as neutral.
    if (s.linGain)
        copy3(g.gain, s.gain);
    else
        fill3(g.gain, 1);
    if (s.hsl3) {
        copy3(g.hslLift, s.hslLift);
        copy3(g.hslPow, s.hslPow);
        copy3(g.hslGainW, s.hslGainW);
    } else {
        fill3(g.hslLift, 0);
        fill3(g.hslPow, 1);
        fill3(g.hslGainW, 1);
    }
    g.midPow = s.midOn ? s.midPow : 1.0f;

    g.tableN = kTableN;
    g.hcN = kHueCurveN;
    g.wheelN = kWheelTableN;
    g.vtNU = kVigGridColumnN;
    g.vtNV = kVigGridRowN;
    g.vibN = kVibranceGridSize;
    g.hueLuma = HUE_LUMA_SAT;
    g.contrastPivot = kContrastPivot;
    g.skinLo0 = kSkinNoneLow;
    g.skinLo1 = kSkinFullLow;
    g.skinHi1 = kSkinFullHigh;
    g.skinHi0 = kSkinNoneHigh;
    g.gamma = kGamma;
    g.wheelLo = kWheelTableStart;
    g.wheelSpan = kWheelTableSpan;

    // Only the sizes and the per-channel numbers of a LUT go into the block; its entries are not
    // appended to the tables.
    if (s.inputLut) {
        const Lut& lut = *s.inputLut;
        g.inOn = 1;
        g.in1 = lut.n1;
        g.in3 = lut.n3;
        for (int c = 0; c < 3; ++c) {
            g.inLo1[c] = lut.lo1[c];
            g.inK1[c] = lut.k1[c];
            g.inLo3[c] = lut.lo3[c];
            g.inK3[c] = lut.k3[c];
        }
    }
    if (s.lookLut) {
        const Lut& lut = *s.lookLut;
        g.lookOn = 1;
        g.look1 = lut.n1;
        g.look3 = lut.n3;
        for (int c = 0; c < 3; ++c) {
            g.lookLo1[c] = lut.lo1[c];
            g.lookK1[c] = lut.k1[c];
            g.lookLo3[c] = lut.lo3[c];
            g.lookK3[c] = lut.k3[c];
        }
    }
    g.lookMix = s.lookMix;

    // The packing order is fixed; kernels rely only on the offsets.
    for (int c = 0; c < 3; ++c) {
        // With both steps on, the tables alternate: curve 0, wheel 0, curve 1, wheel 1 and so on.
        // That is why each channel carries its own offset.
        if (s.rgbCurves) g.oF[c] = append(t, s.curveTable[c]);
        if (s.wheels) g.oWheel[c] = append(t, s.wheelTable[c]);
    }
    if (s.toneOn) g.oTone = append(t, s.toneTable);
    g.oDec = append(t, decodeTable());
    g.oEnc = append(t, encodeTable());
    g.oSatEase = append(t, satEaseTable);
    // A positive vibrance packs both grids, a negative one only the first. NaN also packs only the
    // first, since it differs from 0 but is not above it.
    if (s.vibrance != 0) g.oVib = append(t, s.vibGrid);  // NaN counts as not 0
    if (s.vibrance > 0) g.oVibU = append(t, s.vibGridU);
    if (s.fadeOn) {
        g.oFade = append(t, s.fadeGainTable);
        g.oFadeL = append(t, s.fadeLiftTable);
    }
    for (int c = 0; c < kHueCurveTables; ++c) {
        // A curve is marked on only when the whole step and the curve itself are on, so a set
        // g.hcOn[c] always comes with a valid offset.
        if (!s.hueCurves || !s.hcOn[c]) continue;
        g.hcOn[c] = 1;
        g.oHc[c] = append(t, s.hueCurveTable[c]);
    }
    if (s.vignette) {
        g.oVig = append(t, s.vigGrid);
        g.oVigGain = append(t, s.vigGain);
    }
    // Only the leading softR + 1 entries are copied, five floats for a radius of 4. softR must not
    // be negative and must stay below the length of softW.
    if (s.detail) g.oSoftW = append(t, s.softW, static_cast<size_t>(s.softR) + 1);
    // T is never empty: the transfer and easing tables are always there.
    return packed;
}

}  // namespace tolvar
