/*
 * Draws shapes on small canvases and reads single pixels back, so that the expected values are
 * coverages worked out by hand. Shapes are given in panel units: the canvas's origin is taken off
 * and its scale applied before they meet the pixel grid. With white on black, a channel reads as
 * coverage times alpha.
 */
#include "ui/Canvas.h"

#include <gtest/gtest.h>

using namespace tolvar;

namespace {

constexpr Rgb kBlack = gray(0);
constexpr Rgb kWhite = gray(1);

}  // namespace

TEST(Canvas, RectCoverageIsTheOverlapAreaAtEveryScale) {
    // A rectangle from 1.25 to 2.75 across and 1 to 2 down, on a canvas whose origin is (10, 20).
    Canvas one(4, 4, 1, 10, 20, kBlack);
    fillRect(one, kWhite, 11.25f, 21, 1.5f, 1);
    EXPECT_FLOAT_EQ(one.pixel(1, 1).r, 0.75f);
    EXPECT_FLOAT_EQ(one.pixel(2, 1).g, 0.75f);
    EXPECT_FLOAT_EQ(one.pixel(0, 1).b, 0);
    EXPECT_FLOAT_EQ(one.pixel(1, 2).r, 0);

    Canvas two(8, 8, 2, 10, 20, kBlack);
    fillRect(two, kWhite, 11.25f, 21, 1.5f, 1, 0.5f);  // device 2.5 .. 5.5 by 2 .. 4, at half alpha
    // Pixel 2 is covered from 2.5 to 3, half its width, so it reads 0.5 * 0.5 alpha = 0.25; pixel
    // 3 is full and reads the alpha alone.
    EXPECT_FLOAT_EQ(two.pixel(2, 2).r, 0.25f);
    EXPECT_FLOAT_EQ(two.pixel(3, 3).r, 0.5f);
    EXPECT_FLOAT_EQ(two.pixel(5, 3).r, 0.25f);
    EXPECT_FLOAT_EQ(two.pixel(3, 4).r, 0);
}

TEST(Canvas, BlendMovesTowardsTheColourByCoverageOnlyWhereThereIsSome) {
    Canvas canvas(1, 1, 1, 0, 0, gray(0.5f));
    canvas.blend(0, 0, kWhite, 0.5f);
    EXPECT_FLOAT_EQ(canvas.pixel(0, 0).r, 0.75f);
    // Taken as it is, a coverage of -1 would push the value away from black, to 0.75 + 0.75 = 1.5.
    canvas.blend(0, 0, kBlack, -1);
    EXPECT_FLOAT_EQ(canvas.pixel(0, 0).r, 0.75f);
    canvas.blend(0, 0, kBlack, 3);  // coverage above 1 counts as 1
    EXPECT_FLOAT_EQ(canvas.pixel(0, 0).r, 0);
}

TEST(Canvas, DiscsAndRingsHaveHalfAPixelOfSoftEdge) {
    Canvas canvas(21, 21, 1, 0, 0, kBlack);
    fillDisc(canvas, kWhite, 10.5f, 10.5f, 0, 5);
    // An inner radius of 0 means no hole: a soft hole edge there would leave the centre pixel at
    // half.
    EXPECT_FLOAT_EQ(canvas.pixel(10, 10).r, 1);
    EXPECT_FLOAT_EQ(canvas.pixel(15, 10).r, 0.5f);  // centre 5 away: 5 + 0.5 - 5
    EXPECT_FLOAT_EQ(canvas.pixel(16, 10).r, 0);

    Canvas ring(21, 21, 1, 0, 0, kBlack);
    fillDisc(ring, kWhite, 10.5f, 10.5f, 3, 6);
    EXPECT_FLOAT_EQ(ring.pixel(10, 10).r, 0);     // inside the hole
    EXPECT_FLOAT_EQ(ring.pixel(13, 10).r, 0.5f);  // on the hole's edge
    EXPECT_FLOAT_EQ(ring.pixel(15, 10).r, 1);
}

TEST(Canvas, PolygonsCountSixteenSamplesByTheEvenOddRule) {
    Canvas canvas(4, 4, 1, 0, 0, kBlack);
    // Half a pixel: the samples at x offsets 0.125 and 0.375 of pixel 1 fall inside.
    const PanelPoint half[4] = {{1, 0}, {1.5f, 0}, {1.5f, 4}, {1, 4}};
    fillPolygon(canvas, kWhite, half);
    EXPECT_FLOAT_EQ(canvas.pixel(1, 2).r, 0.5f);
    EXPECT_FLOAT_EQ(canvas.pixel(2, 2).r, 0);

    // A frame drawn as one outline around a hole: the hole stays out.
    Canvas framed(6, 6, 1, 0, 0, kBlack);
    // Both loops run the same way round, so a winding count would fill the hole. The bridge
    // between (0, 0) and (2, 2) is walked twice and cancels out.
    const PanelPoint outlineWithHole[10] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0},
                                            {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
    fillPolygon(framed, kWhite, outlineWithHole);
    EXPECT_FLOAT_EQ(framed.pixel(0, 0).r, 1);
    EXPECT_FLOAT_EQ(framed.pixel(3, 3).r, 0);
}

TEST(Canvas, SegmentsAreFilledQuadrilateralsAndNothingForAPoint) {
    Canvas canvas(10, 4, 1, 0, 0, kBlack);
    strokeSegment(canvas, kWhite, {1, 2}, {9, 2}, 2);
    EXPECT_FLOAT_EQ(canvas.pixel(5, 1).r, 1);
    EXPECT_FLOAT_EQ(canvas.pixel(5, 0).r, 0);
    // The stroke ends at x = 1 without a cap, so pixel 0 stays black.
    EXPECT_FLOAT_EQ(canvas.pixel(0, 1).r, 0);

    Canvas untouched(4, 4, 1, 0, 0, kBlack);
    // A segment of no length has no direction to widen across.
    strokeSegment(untouched, kWhite, {2, 2}, {2, 2}, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(untouched.pixel(x, y).r, 0);
}

TEST(Canvas, PrimitivesStayInsideTheCanvas) {
    Canvas canvas(3, 3, 2, 0, 0, kBlack);
    fillRect(canvas, kWhite, -50, -50, 200, 200);
    fillDisc(canvas, kWhite, -100, 40, 0, 500);
    const PanelPoint huge[3] = {{-1e6f, -1e6f}, {1e6f, -1e6f}, {0, 1e6f}};
    fillPolygon(canvas, kWhite, huge);
    EXPECT_FLOAT_EQ(canvas.pixel(2, 2).r, 1);
}
