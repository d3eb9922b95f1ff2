/*
 * Paints the key bars on a 400 x 150 canvas and checks pixels against the geometry given below.
 * Each test sets key rows or the selected preset, paints once through a helper, and reads the
 * canvas and the label list. Pixel x stands for the value (x + 0.5 - 60.5) / 279, which is how the
 * sampled columns follow from hue, saturation or luma.
 */
#include "PanelParams.h"
#include "controls/ControlEditing.h"
#include "ui/KeyBars.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace tolvar;

namespace {

// 400 x 150 at the origin: the bars run from x 60 to 340 (280 columns), X(v) = 279 v + 60.5; the row lines
// are at y 49, 95 and 141.
constexpr PanelFrame kFrame{0, 0, 400, 150};

// The painter returns its row labels as items beside the canvas, so both are kept for checking.
struct Painted {
    Canvas canvas{400, 150, 1, 0, 0, palette::kBackground};
    TextItems texts;
};

Painted paint(PF_ParamDef* const* params) {
    Painted p;
    paintKeyBars(p.canvas, kFrame, params, p.texts);
    return p;
}

void expectGray(Rgb c, float v, const char* where) {
    EXPECT_NEAR(c.r, v, 1e-6) << where;
    EXPECT_NEAR(c.g, v, 1e-6) << where;
    EXPECT_NEAR(c.b, v, 1e-6) << where;
}

}  // namespace

TEST(KeyBars, AHueRangeThroughZeroShowsAtBothEnds) {
    testsupport::PanelParams params;
    setKeyOn(params.get(), KeyHue, true);
    // The range passes 1 and goes on from 0. Column 62 stands for 0.007, which is 0.027 past 0.98
    // on the hue circle and so within 0.05; column 335 stands for 0.986.
    setKeyRange(params.get(), KeyHue, 0.98, 0.05, 0);
    const Painted p = paint(params.get());
    expectGray(p.canvas.pixel(62, 40), 0.502f, "plateau at the left end");
    expectGray(p.canvas.pixel(335, 40), 0.502f, "plateau at the right end");
    expectGray(p.canvas.pixel(200, 40), palette::kBackground.r, "nothing in the middle");
    expectGray(p.canvas.pixel(333, 32), 1, "centre marker at 0.98");
    // Without clipping, the range would reach X(1.03) = 347.9 and cover this pixel.
    expectGray(p.canvas.pixel(345, 40), palette::kBackground.r, "clipped at the bar's end");
}

TEST(KeyBars, AnOffRowShowsItsCoverMiddleMarkerLeftHandlesAndAnEmptyBox) {
    testsupport::PanelParams params;
    setKeyOn(params.get(), KeySaturation, false);
    setKeyOn(params.get(), KeyLuma, true);
    const Painted p = paint(params.get());
    // Saturation row, line 95.
    expectGray(p.canvas.pixel(100, 85), 0.16f, "cover");
    // X(0.5) = 139.5 + 60.5 = 200.
    expectGray(p.canvas.pixel(200, 85), 0.431f, "marker at the middle");
    expectGray(p.canvas.pixel(60, 70), 0.227f, "upper handle at the bar's left end");
    expectGray(p.canvas.pixel(60, 98), 0.227f, "lower handle at the bar's left end");
    expectGray(p.canvas.pixel(365, 87), 0.69f, "On box without check mark");
    // The luma row is on: the check mark crosses the same place of its box.
    EXPECT_LT(p.canvas.pixel(364, 132).r, 0.5f);
}

TEST(KeyBars, ColumnsShowHueAndTheCentreHuesSaturationAndLuma) {
    testsupport::PanelParams params;
    setKeyRange(params.get(), KeyHue, 1.0 / 3, 0.1, 0);  // centre green
    const Painted p = paint(params.get());
    // Column 339 is the last of the bar and stands for exactly 1, where hue is back at red.
    const Rgb hueEnd = p.canvas.pixel(339, 50);
    EXPECT_FLOAT_EQ(hueEnd.r, 1);
    EXPECT_FLOAT_EQ(hueEnd.g, 0);
    const Rgb satEnd = p.canvas.pixel(339, 96);
    EXPECT_FLOAT_EQ(satEnd.g, 1);
    EXPECT_NEAR(satEnd.r, 0, 0.01);
    const Rgb lumaStart = p.canvas.pixel(70, 142);  // 2t x green
    // Column 70 gives t = 10 / 279, so green is expected at 2t = 20 / 279, about 0.072.
    EXPECT_NEAR(lumaStart.r, 0, 0.001);
    EXPECT_NEAR(lumaStart.g, 20.0f / 279, 0.001);
    expectGray(p.canvas.pixel(339, 142), 1, "and ends white");
}

TEST(KeyBars, SwatchesRowLabelsAndTheSelectedPresetRing) {
    testsupport::PanelParams params;
    selectedKeyPreset().store(4);
    const Painted p = paint(params.get());
    // The selection is shared by the whole process. It is reset before the checks, because a
    // failing ASSERT returns at once and would leave it set for later tests.
    selectedKeyPreset().store(-1);
    // Swatch 4 at 197 + 38 x 1 = 235 (spacing 0.1034 x 400 - 3.35 = 38.01).
    const float x4 = 197 + 38.01f;
    const Rgb fill = p.canvas.pixel(static_cast<int>(x4), 7);
    EXPECT_NEAR(fill.b, 1.0f, 0.05);
    expectGray(p.canvas.pixel(static_cast<int>(x4), 15), 1, "ring under swatch 4");
    ASSERT_EQ(p.texts.size(), 3u);
    EXPECT_EQ(p.texts[1].text, "S");
    EXPECT_FLOAT_EQ(p.texts[1].x, 17);
    EXPECT_FLOAT_EQ(p.texts[1].y, 88);
    EXPECT_FALSE(p.texts[1].centred);
}
