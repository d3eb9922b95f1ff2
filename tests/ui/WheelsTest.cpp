/*
 * Checks the wheels in three steps: where layoutWheels puts them, which parameters wheelControls
 * assigns to a wheel id, and what paintWheel and the switch draw. The painting tests share one
 * fixed wheel with its centre on a pixel's middle, so markers and lines at whole offsets cover
 * full pixels and can be compared exactly. The wheel spans 20.5 to 140.5 both ways, a radius of 60
 * around 80.5.
 */
#include "ui/Palette.h"
#include "ui/Wheels.h"

#include <gtest/gtest.h>

using namespace tolvar;

namespace {

// A wheel of size 120 whose centre (80.5, 80.5) falls on a pixel's middle, on a 1:1 canvas.
const WheelItem kWheel{1, 20.5f, 20.5f, 120, true, "Midtones"};

// The values are X, Y and level, in that order, with 0 as neutral for each.
Canvas paint(WheelValues values, bool active) {
    Canvas canvas(160, 170, 1, 0, 0, palette::kBackground);
    paintWheel(canvas, kWheel, values, active);
    return canvas;
}

void expectColour(Rgb actual, Rgb expected, const char* where) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6) << where;
    EXPECT_NEAR(actual.g, expected.g, 1e-6) << where;
    EXPECT_NEAR(actual.b, expected.b, 1e-6) << where;
}

// Compares exactly, since a pixel that nothing was blended into keeps its fill value bit for bit.
// It works only while the background is a gray, with three equal channels.
bool isBackground(Rgb c) { return c.r == palette::kBackground.r && c.g == c.r && c.b == c.r; }

}  // namespace

TEST(WheelLayout, ColourWheelsOf600By300AreSized172Point2) {
    const auto wheels = layoutWheels(CustomKind::ColorWheels, {10, 20, 600, 300}, false);
    ASSERT_EQ(wheels.size(), 3u);
    for (const WheelItem& w : wheels) EXPECT_FLOAT_EQ(w.size, 172.2f);
    EXPECT_EQ(wheels[0].label, "Shadows");
    EXPECT_EQ(wheels[1].id, 1);
    // The middle wheel is raised by the drop: min(300 - 14 - 172.2 - 25, 0.33 x 172.2).
    EXPECT_FLOAT_EQ(wheels[1].y, 34);
    // The drop is the smaller of 300 - 14 - 172.2 - 25 = 88.8 and 0.33 x 172.2 = 56.83, so the
    // outer wheels start at y 90.83.
    EXPECT_FLOAT_EQ(wheels[0].y - wheels[1].y, static_cast<float>(0.33 * 172.2));
    // The step from one wheel to the next is 182.96 + 18.25 = 201.21.
    EXPECT_FLOAT_EQ(wheels[1].x - wheels[0].x, static_cast<float>(1.0625 * 172.2 + 18.25));
}

TEST(WheelLayout, EachWheelControlHasItsWheels) {
    const PanelFrame frame{0, 0, 535, 256};
    const auto tint = layoutWheels(CustomKind::TintWheels, frame, false);
    ASSERT_EQ(tint.size(), 2u);
    EXPECT_EQ(tint[0].label, "Shadow Tint");
    EXPECT_FALSE(tint[1].hasLevel);
    const auto single = layoutWheels(CustomKind::HslWheels, frame, false);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].id, 5);
    EXPECT_TRUE(single[0].label.empty());
    // The first term gives 96.51 + 119.5 = 216.01, so the height limit of 216 just wins.
    EXPECT_FLOAT_EQ(single[0].size, 216);  // min(0.1804 x 535 + 119.5, 256 - 40)
    const auto three = layoutWheels(CustomKind::HslWheels, frame, true);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2].id, 8);
    EXPECT_TRUE(layoutWheels(CustomKind::HslKey, frame, false).empty());
}

// -1 marks a control that a wheel does not have. Id 3 lacks only its level here, while for id 9,
// beyond the highest wheel id 8, even X is missing.
TEST(WheelControls, TintWheelsHaveNoLevel) {
    EXPECT_GT(wheelControls(0).level, 0);
    EXPECT_EQ(wheelControls(3).level, -1);
    EXPECT_GT(wheelControls(4).x, 0);
    EXPECT_EQ(wheelControls(9).x, -1);
}

TEST(WheelPainting, NeutralInactiveWheelShowsOnlyItsRing) {
    const Canvas canvas = paint({0, 0, 0}, false);
    EXPECT_TRUE(isBackground(canvas.pixel(80, 80))) << "centre";
    EXPECT_TRUE(isBackground(canvas.pixel(80, 60))) << "inside";
    // 55 above the centre, so 5 inside the outer edge.
    const Rgb top = canvas.pixel(80, 25);  // on the ring at 12 o'clock: red
    EXPECT_GT(top.r, 0.8f);
    EXPECT_LT(top.g, 0.2f);
    // Hue grows anticlockwise from red at the top, so a quarter turn gives 90 degrees, halfway
    // between yellow at 60 and green at 120.
    const Rgb left = canvas.pixel(25, 80);  // 9 o'clock, hue step 18: yellow-green
    EXPECT_GT(left.g, 0.8f);
    EXPECT_LT(left.b, 0.2f);
}

TEST(WheelPainting, TheActiveNeutralWheelShowsItsCrosshairAndCentreMarker) {
    const Canvas canvas = paint({0, 0, 0}, true);
    expectColour(canvas.pixel(80, 80), palette::kWhite, "centre marker");
    expectColour(canvas.pixel(80, 55), palette::kNeutralCrosshair, "crosshair inside");
    expectColour(canvas.pixel(80, 25), palette::kWhite, "line across the ring, top");
    expectColour(canvas.pixel(135, 80), palette::kWhite, "line across the ring, right");
    // 10 left of and 10 above the centre, so clear of both lines of the crosshair.
    EXPECT_TRUE(isBackground(canvas.pixel(70, 70))) << "inside, off the lines";
}

TEST(WheelPainting, TheMarkerFollowsXUpAndYLeft) {
    const Canvas up = paint({1, 0, 0}, false);
    // The marker's centre lies at y = 80.5 - 1 x 60 = 20.5, the middle of pixel row 20. Y works
    // the same way along x, to the left.
    expectColour(up.pixel(80, 20), palette::kWhite, "X = 1 at the top edge");
    expectColour(up.pixel(84, 20), palette::kWhite, "its horizontal bar");
    const Canvas left = paint({0, 1, 0}, false);
    expectColour(left.pixel(20, 80), palette::kWhite, "Y = 1 at the left edge");
    expectColour(left.pixel(20, 84), palette::kWhite, "its vertical bar");
    // A wheel away from neutral paints its inside, pulled to gray towards the centre.
    const Rgb centre = up.pixel(70, 80);
    // The tolerance leaves room for the little colour that remains 10 away from the centre.
    EXPECT_NEAR(centre.r, 0.502f, 0.1f);
    EXPECT_NEAR(centre.g, 0.502f, 0.1f);
}

TEST(WheelPainting, ActiveWheelAwayFromNeutralShowsItsChordsFaintly) {
    const Canvas canvas = paint({0.5f, 0, 0}, true);
    // Marker at (80.5, 50.5); the horizontal chord through it blends white at 0.4 over the disc.
    const Canvas plain = paint({0.5f, 0, 0}, false);
    // The sample lies on the chord but 40 left of the marker, so the active and the inactive
    // picture differ there only by the chord.
    const Rgb under = plain.pixel(40, 50);
    const Rgb over = canvas.pixel(40, 50);
    // The mix used by Canvas::blend: a green of 0.5 under the line would become 0.7.
    EXPECT_NEAR(over.g, under.g + (1 - under.g) * 0.4f, 1e-5);
}

TEST(WheelPainting, LevelMarkerRunsFromTheTopToTheBottomEdge) {
    const Canvas top = paint({0, 0, 1}, false);
    // Level +1 maps to the wheel's top at y 20.5 and -1 to its bottom at 140.5, both at the middle
    // of a pixel row.
    expectColour(top.pixel(7, 20), palette::kLevelMarker, "level +1 at the top edge");
    expectColour(top.pixel(7, 130), palette::kLevelTrack, "the track below");
    const Canvas bottom = paint({0, 0, -1}, false);
    expectColour(bottom.pixel(7, 140), palette::kLevelMarker, "level -1 at the bottom edge");
    expectColour(bottom.pixel(7, 30), palette::kLevelTrack, "the track above");
}

TEST(WheelPainting, TheThreeWheelsSwitchShowsWhichIsOn) {
    // Each state gets a new canvas, so nothing painted for the first shows through in the second.
    Canvas single(80, 20, 1, 0, 0, palette::kBackground);
    paintThreeWheelsSwitch(single, {0, 0, 80, 20}, false);
    expectColour(single.pixel(34, 8), palette::kAccentBlue, "one wheel on");
    expectColour(single.pixel(60, 11), palette::kSwitchOffDark, "three off");
    Canvas three(80, 20, 1, 0, 0, palette::kBackground);
    paintThreeWheelsSwitch(three, {0, 0, 80, 20}, true);
    expectColour(three.pixel(34, 8), palette::kSwitchOffLight, "one wheel off");
    expectColour(three.pixel(63, 5), palette::kAccentBlue, "three on");
}
