/*
 * Checks how packFrame turns settings and a frame shape into a block of numbers and one flat float
 * array that holds all the tables end to end. The block carries an offset for each table, so the
 * kernels can find it only if both sides agree on order and lengths. The tests start from plain
 * settings, switch sections on and compare offsets, total length and marker values placed in the
 * tables.
 */
#include "processor/CardPacking.h"
#include "processor/Settings.h"

#include "lut/Lut.h"
#include "processor/Tables.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tolvar;

namespace {

// The length with every section off: decode table, encode table and the square saturation easing
// grid.
constexpr int kTransferAndEasing = 2 * kTableSize + kSatEaseSize * kSatEaseSize;

// Settings with no section at work. The transfer tables are pointed at, not copied, and their
// values are expected again in the packed array.
std::unique_ptr<ProcessorSettings> plainSettings() {
    auto s = std::make_unique<ProcessorSettings>();
    s->decodeTable = &decodeTable();
    s->encodeTable = &encodeTable();
    return s;
}

TEST(Packing, NothingAtWorkPacksTheTransferTablesAndNeutralNumbers) {
    const auto s = plainSettings();
    // The six sizes are all different, so two that were swapped on the way into the block would
    // show.
    const PackedFrame packed = packFrame(*s, {7, 5, 9, 6, 11, 8, true});
    const GP& g = packed.gp;
    EXPECT_EQ(packed.tables.size(), static_cast<size_t>(kTransferAndEasing));
    EXPECT_EQ(g.oDec, 0);
    EXPECT_EQ(g.oEnc, kTableSize);
    EXPECT_EQ(g.oSatEase, 2 * kTableSize);
    EXPECT_EQ(packed.tables[g.oDec + 2048], decodeTable()[2048]);
    EXPECT_EQ(packed.tables[g.oEnc + 4096], encodeTable()[4096]);
    // The grid is stored row by row, 11 to a row: row 3, column 4 is entry 37.
    EXPECT_EQ(packed.tables[g.oSatEase + 11 * 3 + 4], satEaseTable[3][4]);
    EXPECT_EQ((std::array{g.w, g.h, g.sw, g.sh, g.srcPitch, g.dstPitch, g.isHalf, g.mode}),
              (std::array{7, 5, 9, 6, 11, 8, 1, 0}));
    // Neutral means a factor or power of 1 and a lift of 0, so a stage that is applied anyway
    // changes nothing.
    EXPECT_EQ((std::array{g.gain[0], g.gain[2], g.hslLift[1], g.hslPow[0], g.hslGainW[2], g.midPow}),
              (std::array{1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ((std::array{g.tableN, g.hcN, g.wheelN, g.vtNU, g.vtNV, g.vibN}),
              (std::array{4096, 1024, 9216, 384, 216, 33}));
    EXPECT_EQ((std::array{g.hueLuma, g.contrastPivot, g.skinLo0, g.skinLo1, g.skinHi1, g.skinHi0, g.gamma,
                          g.wheelLo, g.wheelSpan}),
              (std::array{0.3f, 0.5f, -60.0f, -5.0f, 37.0f, 50.0f, 2.4f, -0.25f, 2.25f}));
    // A table that is left out has offset 0. That is also the true offset of whichever table is
    // packed first, here the decode table.
    EXPECT_EQ(g.inOn + g.lookOn + g.oVib + g.oVibU + g.oSoftW + g.oF[0] + g.oWheel[2] + g.oHc[4], 0);
}

TEST(Packing, TablesFollowTheFixedOrder) {
    auto s = plainSettings();
    s->rgbCurves.rgbCurves = 1;
    s->wheels.wheels = 1;
    s->basic.toneOn = 1;
    s->creative.vibrance = 0.5f;
    s->creative.fadeOn = 1;
    s->hueCurves.hueCurves = 1;
    s->hueCurves.hcOn = {0, 1, 0, 1, 0};
    s->vignette.vignette = 1;
    s->sharpen.detail = 1;
    s->sharpen.softR = 3;
    // With softR = 3 the weights 0 to 3 are used. The 9 lies past them and must not be packed.
    s->sharpen.softW = {0.4f, 0.2f, 0.1f, 0.05f, 9.0f};
    // The markers sit in different channels and mostly in the last entry of a table, so a copy
    // that is one entry short or takes the wrong channel is caught.
    s->rgbCurves.curveTable[1][7] = 0.25f;
    s->wheels.wheelTable[2][9216] = 3.5f;
    s->hueCurves.hueCurveTable[3][1024] = 0.75f;
    s->vignette.vigGrid[216][384] = -2.0f;
    const PackedFrame packed = packFrame(*s, {4, 4, 4, 4, 4, 4, false});
    const GP& g = packed.gp;

    int at = 0;
    // Returns where the next table should start, then moves on by its length. The calls below must
    // therefore stay in packing order: the first gives 0, the second kTableSize.
    const auto next = [&](int floats) {
        const int offset = at;
        at += floats;
        return offset;
    };
    // Curve and wheel tables alternate channel by channel; they are not grouped by kind.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(g.oF[c], next(kTableSize)) << c;
        EXPECT_EQ(g.oWheel[c], next(kWheelTableSize)) << c;
    }
    EXPECT_EQ(g.oTone, next(kTableSize));
    EXPECT_EQ(g.oDec, next(kTableSize));
    EXPECT_EQ(g.oEnc, next(kTableSize));
    EXPECT_EQ(g.oSatEase, next(kSatEaseSize * kSatEaseSize));
    EXPECT_EQ(g.oVib, next(2 * kVibranceGridSize * kVibranceGridSize));
    // Positive vibrance needs this second grid as well. Each grid has two floats a point.
    EXPECT_EQ(g.oVibU, next(2 * kVibranceGridSize * kVibranceGridSize));
    EXPECT_EQ(g.oFade, next(kTableSize));
    EXPECT_EQ(g.oFadeL, next(kTableSize));
    EXPECT_EQ((std::array{g.hcOn[0], g.hcOn[1], g.hcOn[2], g.hcOn[3], g.hcOn[4]}), (std::array{0, 1, 0, 1, 0}));
    // A hue curve that is off takes no room, so curve 1 starts right after the fade tables and
    // curve 3 right after curve 1.
    EXPECT_EQ(g.oHc[0], 0);
    EXPECT_EQ(g.oHc[1], next(kHueTableSize));
    EXPECT_EQ(g.oHc[3], next(kHueTableSize));
    EXPECT_EQ(g.oVig, next((kVigGridRowN + 1) * (kVigGridColumnN + 1)));
    EXPECT_EQ(g.oVigGain, next(kTableSize));
    EXPECT_EQ(g.oSoftW, next(4));  // softR + 1 weights, not the whole array
    // Equal totals rule out padding and any table after the soft weights.
    EXPECT_EQ(packed.tables.size(), static_cast<size_t>(at));

    EXPECT_EQ(packed.tables[g.oF[1] + 7], 0.25f);
    EXPECT_EQ(packed.tables[g.oWheel[2] + 9216], 3.5f);
    EXPECT_EQ(packed.tables[g.oHc[3] + 1024], 0.75f);
    // A row has 385 points, one more than its 384 cells, so this is entry 83544, the last of 385 *
    // 217 = 83545.
    EXPECT_EQ(packed.tables[g.oVig + 385 * 216 + 384], -2.0f);
    EXPECT_EQ(packed.tables[g.oSoftW + 3], 0.05f);
}

TEST(Packing, NumbersAndLutsCarryOver) {
    auto s = plainSettings();
    s->basic.linGain = 1;
    s->basic.gain = {1.5f, 1.0f, 0.5f};
    s->hsl.hsl3 = 1;
    s->hsl.hslPow = {0.9f, 1.1f, 1.2f};
    s->midtones.midOn = 1;
    s->midtones.midPow = 0.7f;
    s->creative.vibrance = -0.25f;  // negative: the plain grid only
    s->hueCurves.hueCurves = 0;
    s->hueCurves.hcOn = {1, 1, 1, 1, 1};  // not at work while the hue curves are off
    s->key.keyOn = {1, 0, 1};
    s->key.maskMode = 2;
    s->vignette.vK = 0.3f;
    s->look.lookMix = 0.4f;
    // Only the input table is set. The look stays empty, so lookOn must be 0 below although
    // lookMix is still carried over.
    auto lut = std::make_shared<Lut>();
    lut->n1 = 4;
    lut->n3 = 3;
    lut->lo1 = {0.1f, 0.2f, 0.3f};
    lut->k3 = {2, 3, 4};
    s->inputLut.inputLut = lut;
    const PackedFrame packed = packFrame(*s, {1, 1, 1, 1, 1, 1, false});
    const GP& g = packed.gp;
    EXPECT_EQ(g.gain[0], 1.5f);
    EXPECT_EQ(g.hslPow[2], 1.2f);
    EXPECT_EQ(g.midPow, 0.7f);
    EXPECT_NE(g.oVib, 0);
    EXPECT_EQ(g.oVibU, 0);
    // The section switch wins over the five single switches: both flags and offset are cleared.
    EXPECT_EQ(g.hcOn[0] + g.hcOn[4] + g.oHc[0], 0);
    EXPECT_EQ((std::array{g.keyOn[0], g.keyOn[1], g.keyOn[2], g.maskMode}), (std::array{1, 0, 1, 2}));
    EXPECT_EQ(g.vK, 0.3f);
    EXPECT_EQ((std::array{g.inOn, g.in1, g.in3, g.lookOn}), (std::array{1, 4, 3, 0}));
    EXPECT_EQ(g.inLo1[2], 0.3f);
    // The scale is 3 in the settings and arrives as a float in the block.
    EXPECT_EQ(g.inK3[1], 3.0f);
    EXPECT_EQ(g.lookMix, 0.4f);
}

}  // namespace
