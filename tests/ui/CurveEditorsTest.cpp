/*
 * Paints the curve editors at a canvas scale of 1 and compares single pixels with palette colours,
 * so panel coordinates and pixel positions agree. Each painting test fills a PanelParams with
 * curve points, paints, and reads back pixels at places worked out from the graph's size. Which
 * channel or point is highlighted comes from state shared by the whole process, so a test that
 * changes it has to put it back.
 */
#include "PanelParams.h"
#include "ui/CurveEditors.h"
#include "controls/ControlEditing.h"
#include "ui/Highlights.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace tolvar;

namespace {

// The label goes with each of the three checks, so a failure names the spot that was sampled.
void expectColour(Rgb actual, Rgb expected, const char* where) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6) << where;
    EXPECT_NEAR(actual.g, expected.g, 1e-6) << where;
    EXPECT_NEAR(actual.b, expected.b, 1e-6) << where;
}

// Restores the highlights a test sets.
struct Highlights {
    // Being a destructor, this also runs when a test leaves early, so a later test finds channel 0
    // selected and no point dragged.
    ~Highlights() {
        selectedCurveChannel().store(0);
        draggedCurveKind().store(-1);
        draggedPointIndex().store(-1);
    }
};

// The RGB editor 400 x 280: graph 370 x 244 from y 35; the diagonal passes (185, 157).
Canvas paintRgb(PF_ParamDef* const* params) {
    Canvas canvas(400, 280, 1, 0, 0, palette::kBackground);
    paintRgbCurveEditor(canvas, {0, 0, 400, 280}, params);
    return canvas;
}

}  // namespace

TEST(RgbCurveEditor, AnIdentityChannelIsHiddenUnlessSelected) {
    Highlights restore;
    testsupport::PanelParams params;
    // Both curves are the same diagonal here. Had Red been drawn as well, its colour would lie
    // over Master's at this pixel.
    expectColour(paintRgb(params.get()).pixel(185, 156), palette::kRgbCurveColours[0], "Master over hidden Red");
    selectedCurveChannel().store(1);
    expectColour(paintRgb(params.get()).pixel(185, 156), palette::kRgbCurveColours[1], "Red selected, on top");

    // Master is drawn whatever its shape while Red is selected; Red's end points are squares in red.
    writeRgbCurvePoints(params.get(), 0, {{0, 0}, {1, 0.5}});
    // Master now ends at 0.5, so at half the width its value is 0.25, a quarter of the graph's
    // height above the bottom: y is about 35 + 244 x 0.75 = 218.
    const Canvas canvas = paintRgb(params.get());
    expectColour(canvas.pixel(185, 217), palette::kRgbCurveColours[0], "Master at half height");
    expectColour(canvas.pixel(1, 276), palette::kRgbCurveColours[1], "Red's first point, kept in the graph");
}

TEST(RgbCurveEditor, ButtonsRingTheSelectedChannelAndInnerPointsAreRings) {
    Highlights restore;
    testsupport::PanelParams params;
    writeRgbCurvePoints(params.get(), 2, {{0, 0}, {0.5, 0.5}, {1, 1}});
    selectedCurveChannel().store(2);
    // Painted before a drag is set, so the same point can be seen first as a ring and then as a
    // disc.
    const Canvas plain = paintRgb(params.get());
    // Green's button at c + 16 = 215, y 16.5; its ring 8.6 .. 10 out.
    expectColour(plain.pixel(224, 16), palette::kSelectedChannelRing, "ring of the selected button");
    expectColour(plain.pixel(215, 16), palette::kRgbChannelButtons[2], "the button");
    // The pixel's middle lies 3.5 to the right of the point at (185, 157), far enough out to hit
    // the ring and not its inside.
    expectColour(plain.pixel(188, 157), palette::kWhite, "inner point's ring");
    draggedCurveKind().store(static_cast<int32_t>(CustomKind::RgbCurve));
    draggedPointIndex().store(1);
    expectColour(paintRgb(params.get()).pixel(185, 157), palette::kWhite, "dragged point's disc");
}

TEST(HueCurveEditor, A400WideEditorSamplesItsCurveAt186Points) {
    const CurveGraph g = curveGraph(CustomKind::HueVsSatCurve, {0, 0, 400, 231});
    EXPECT_FLOAT_EQ(g.width, 370);
    EXPECT_FLOAT_EQ(g.height, 215);
    // 186 is 370 / 2 + 1. For a width of 3, half rounded down plus 1 gives 2, the fewest samples
    // that still make a line.
    EXPECT_EQ(curveSampleCount(g.width), 186);
    EXPECT_EQ(curveSampleCount(3), 2);
}

TEST(HueCurveEditor, TheDraggedLumaVsSatPointIsWhiteTheOthersBlack) {
    Highlights restore;
    testsupport::PanelParams params;
    writeHueCurvePoints(params.get(), 3, {{0.25, 0.75}, {0.75, 0.75}});
    // The kind set here has to belong to the curve painted below, number 3, for the point index to
    // take effect.
    draggedCurveKind().store(static_cast<int32_t>(CustomKind::LumaVsSatCurve));
    draggedPointIndex().store(1);
    Canvas canvas(400, 231, 1, 0, 0, palette::kBackground);
    paintHueCurveEditor(canvas, {0, 0, 400, 231}, params.get(), 3);
    // Points at x 92.5 and 277.5, y = 214 x 0.25 + 0.5 = 54.
    expectColour(canvas.pixel(92, 53), palette::kGraphBackground, "other point");
    expectColour(canvas.pixel(277, 53), palette::kWhite, "dragged point");
    // Only a lower bound, as this pixel is about 3.4 from the point's centre and need not be
    // covered in full.
    EXPECT_GT(canvas.pixel(95, 52).r, 0.9f) << "other point's ring";
    // No selector bar under the level curves.
    expectColour(canvas.pixel(100, 226), palette::kBackground, "no selector bar");
}

TEST(HueCurveEditor, HueAxisCurvesAreColouredByHueAndHaveASelectorBar) {
    testsupport::PanelParams params;
    Canvas canvas(400, 231, 1, 0, 0, palette::kBackground);
    paintHueCurveEditor(canvas, {0, 0, 400, 231}, params.get(), 0);
    // Without points the curve is flat at 0.5 (y 107.5); red (hue 0) sits in the middle.
    const Rgb middle = canvas.pixel(185, 107);
    // Hue changes along the curve, so neighbouring columns differ a little and the colours are
    // checked with tolerances or bounds.
    EXPECT_NEAR(middle.r, 0.753f, 0.02);
    EXPECT_LT(middle.g, 0.05f);
    const Rgb left = canvas.pixel(3, 107);  // hue 0.5 at the left edge: cyan
    EXPECT_LT(left.r, 0.05f);
    EXPECT_GT(left.g, 0.7f);
    expectColour(canvas.pixel(100, 226), palette::kHueSelectorBar, "selector bar");
    expectColour(canvas.pixel(0, 100), palette::kGridMajor, "major grid line");
}
