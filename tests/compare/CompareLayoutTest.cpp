/*
 * Pins the comparison geometry to whole-pixel numbers for each mode. compareLayoutIn gets its mode
 * as an argument, while compareLayout reads the one stored by setCompareLayoutMode, so only the
 * second test touches shared state. The last test covers the half-width of the divider line.
 */
#include "compare/CompareLayout.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace tolvar;

namespace {

auto fields(const CompareBoxes& b) {
    return std::make_tuple(b.lx, b.ly, b.lw, b.lh, b.gx, b.gy, b.gw, b.gh, b.cx, b.cy);
}

struct LayoutCase {
    const char* why;
    int mode, w, h, rw, rh;
    CompareBoxes expected;
};

}  // namespace

TEST(CompareLayout, PlacesTheBoxesOfEachMode) {
    // In the odd-width case 1921 splits into 960 and 961. The 3 x 2 reference becomes 960 x 640
    // and starts at (1080 - 640) / 2 = 220. In the 3 x 3 split the 2 x 1 reference is 1.5 high,
    // which becomes 2.
    const LayoutCase cases[] = {
        {"side by side, same size", 0, 1920, 1080, 1920, 1080, {0, 270, 960, 540, 960, 270, 960, 540, 1920, 1080}},
        {"split left and right", 1, 1920, 1080, 1920, 1080, {0, 0, 1920, 1080, 0, 0, 1920, 1080, 960, 1080}},
        {"split top and bottom", 2, 1920, 1080, 1920, 1080, {0, 0, 1920, 1080, 0, 0, 1920, 1080, 1920, 540}},
        {"split, tall reference centred", 1, 1920, 1080, 1080, 1920, {656, 0, 608, 1080, 0, 0, 1920, 1080, 960, 1080}},
        {"side by side, odd width", 0, 1921, 1080, 3, 2, {0, 220, 960, 640, 960, 270, 961, 540, 1921, 1080}},
        {"split, halves round away from zero", 1, 3, 3, 2, 1, {0, 0, 3, 2, 0, 0, 3, 3, 1, 3}},
        {"side by side, one column: no reference", 0, 1, 5, 4, 4, {0, 0, 0, 0, 0, 0, 1, 5, 1, 5}},
        {"side by side, empty reference", 0, 100, 50, 0, 7, {0, 0, 0, 0, 50, 12, 50, 25, 100, 50}},
        {"split, empty reference", 2, 100, 50, 7, 0, {0, 0, 0, 0, 0, 0, 100, 50, 100, 25}},
        {"side by side, empty frame", 0, 0, 0, 4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fields(compareLayoutIn(c.mode, c.w, c.h, c.rw, c.rh)), fields(c.expected)) << c.why;
}

TEST(CompareLayout, FollowsTheProcessWideModeAndTakesUnknownModesAsSideBySide) {
    setCompareLayoutMode(1);
    EXPECT_EQ(compareLayoutMode(), 1);
    EXPECT_EQ(compareLayout(1920, 1080, 1920, 1080).cx, 960);
    setCompareLayoutMode(5);
    EXPECT_EQ(compareLayoutMode(), 0);
    EXPECT_EQ(fields(compareLayout(1920, 1080, 1920, 1080)), fields(compareLayoutIn(0, 1920, 1080, 1920, 1080)));
    // Ends with mode 0 stored, so this test leaves no split mode to later ones.
    setCompareLayoutMode(-1);
    EXPECT_EQ(compareLayoutMode(), 0);
}

TEST(CompareLayout, DividerGrowsWithTheFrameWidth) {
    // The cases fit w / 960 cut to a whole number, but at least 1: 1919 gives 1, 1920 gives 2,
    // 2880 gives 3.
    const std::pair<int, int> cases[] = {{1, 1}, {1919, 1}, {1920, 2}, {2879, 2}, {2880, 3}, {3840, 4}};
    for (const auto& [w, half] : cases) EXPECT_EQ(compareLine(w), half) << w;
}
