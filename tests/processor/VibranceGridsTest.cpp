/*
 * Checks the precomputed vibrance grids cell by cell, then the grid mixed from them for one
 * vibrance value. A cell holds a gain at index 0 and a ratio at index 1, and its column stands for
 * the incoming ratio, so an unchanged ratio equals the column divided by the last column. The
 * first test compares sampled cells, the second walks whole grids for bounds, order and
 * smoothness, and the third recomputes mixed cells by hand. They fetch the grid of a knot through
 * gridAt.
 */
#include "processor/VibranceGrids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tolvar {
namespace {

// The other two tests write the index 32 out, so they count on this being 32.
constexpr int kLast = kVibranceGridSize - 1;

// The five values of an array belong to columns 0, 8, 16, 24 and 32. The family is held by
// reference and has to outlive the row.
struct Sampled {
    const VibranceKnotGrids& family;
    float vibrance;
    double ratioAtOne[5];
    double ratioAtHalf[5];
    double gainAtHalf[5];
};

// Compares floats exactly, which works because knots such as 0.25 and -0.5 have exact binary
// forms. A value that is no knot fails the test but still returns the first grid, so the caller
// has something valid to read.
const VibranceGrid& gridAt(const VibranceKnotGrids& family, float vibrance) {
    for (size_t k = 0; k < family.knots.size(); ++k)
        if (family.knots[k] == vibrance) return family.grids[k];
    ADD_FAILURE() << "no grid at " << vibrance;
    return family.grids[0];
}

TEST(VibranceGrids, PassThroughEverySampleCell) {
    const Sampled samples[] = {
        {vibranceKnots(), -1.0f, {0.6157, 0.6728, 0.8218, 0.9689, 1}, {0.6164, 0.6386, 0.7388, 0.9435, 1}, {1, 0.9647, 0.8707, 0.783, 1}},
        {vibranceKnots(), -0.5f, {0.4627, 0.5315, 0.7014, 0.8829, 1}, {0.4619, 0.5001, 0.6325, 0.8471, 1}, {1, 0.9811, 0.9396, 0.9023, 1}},
        {vibranceKnots(), -0.25f, {0.3451, 0.4256, 0.6178, 0.8243, 1}, {0.3474, 0.4054, 0.5705, 0.8004, 1}, {1, 0.9887, 0.9709, 0.9522, 1}},
        {vibranceKnots(), 0.25f, {0, 0.224, 0.4764, 0.7461, 1}, {0, 0.2406, 0.4823, 0.7462, 1}, {1, 1, 1.004, 1.0021, 1}},
        {vibranceKnots(), 0.5f, {0, 0.194, 0.4398, 0.7305, 1}, {0, 0.2246, 0.4612, 0.7283, 1}, {1, 1.0014, 1.0106, 1.0159, 1}},
        {vibranceKnots(), 1.0f, {0, 0.0544, 0.2972, 0.6681, 1}, {0, 0.1843, 0.3692, 0.6173, 1}, {1, 1.0055, 1.0298, 1.0499, 1}},
        {vibranceKnotsUnprotected(), 0.25f, {0, 0.2214, 0.4621, 0.7305, 1}, {0, 0.2384, 0.4711, 0.7167, 1}, {1, 1, 1.004, 1.0101, 1}},
        {vibranceKnotsUnprotected(), 0.5f, {0, 0.1875, 0.4137, 0.7032, 1}, {0, 0.2192, 0.4347, 0.6699, 1}, {1, 1.0014, 1.0127, 1.0181, 1}},
        {vibranceKnotsUnprotected(), 1.0f, {0, 0.0362, 0.2541, 0.6291, 1}, {0, 0.1789, 0.3189, 0.453, 1}, {1, 1.0055, 1.0272, 1.042, 1}},
    };
    for (const Sampled& s : samples) {
        const VibranceGrid& grid = gridAt(s.family, s.vibrance);
        for (int k = 0; k < 5; ++k) {
            const int j = 8 * k;
            // The tables carry four decimals, so 5e-5 is half a unit of their last digit: a cell
            // passes if it rounds to the listed value.
            EXPECT_NEAR(grid[32][j][1], s.ratioAtOne[k], 5e-5) << s.vibrance << " j " << j;
            EXPECT_NEAR(grid[16][j][1], s.ratioAtHalf[k], 5e-5) << s.vibrance << " j " << j;
            EXPECT_NEAR(grid[16][j][0], s.gainAtHalf[k], 5e-5) << s.vibrance << " j " << j;
        }
    }
}

TEST(VibranceGrids, KeepTheInvariantsOfTheDesign) {
    const VibranceKnotGrids& plain = vibranceKnots();
    const VibranceKnotGrids& unprotected = vibranceKnotsUnprotected();
    // The loops below take a grid's vibrance from the knot at the same index, so the knots are
    // settled first and a mismatch ends the test.
    ASSERT_EQ(plain.knots, (std::vector<float>{-1, -0.5f, -0.25f, 0, 0.25f, 0.5f, 1}));
    ASSERT_EQ(unprotected.knots, (std::vector<float>{0, 0.25f, 0.5f, 1}));
    // A failed ASSERT inside the lambda returns from the lambda alone, so the remaining grids are
    // still checked.
    const auto check = [](const VibranceGrid& grid, float vibrance) {
        for (int i = 0; i <= kLast; ++i) {
            EXPECT_EQ(grid[i][kLast][0], 1.0f) << vibrance << " grey column gain, row " << i;
            EXPECT_EQ(grid[i][kLast][1], 1.0f) << vibrance << " grey column ratio, row " << i;
            EXPECT_EQ(grid[kLast][i][0], 1.0f) << vibrance << " top row gain, column " << i;
            // Positive vibrance keeps ratio 0 at exactly 0. Negative vibrance lifts it, for
            // example to 0.6157 in the last row at -1, so the check would fail there.
            if (vibrance > 0) {
                    EXPECT_EQ(grid[i][0][1], 0.0f) << vibrance << " ratio 0, row " << i;
                }
            for (int j = 0; j <= kLast; ++j) {
                const float ratio = grid[i][j][1];
                const float identity = static_cast<float>(j) / kLast;
                ASSERT_GE(ratio, 0.0f);
                ASSERT_LE(ratio, 1.0f);
                // Negative vibrance may only raise a ratio towards 1: at -1, column 8 of the last
                // row goes from 0.25 to 0.6728. Positive vibrance may only lower it, to 0.0544 in
                // the same cell at 1.
                if (vibrance < 0) {
                    ASSERT_GE(ratio, identity) << vibrance << " " << i << " " << j;
                }
                if (vibrance > 0) {
                    ASSERT_LE(ratio, identity) << vibrance << " " << i << " " << j;
                }
                // Ratios may become equal along a row but may not swap order. Column 0 has no left
                // neighbour to compare with.
                if (j > 0) {
                    ASSERT_GE(ratio, grid[i][j - 1][1]) << "ratio order kept " << vibrance << " " << i << " " << j;
                }
                ASSERT_GT(grid[i][j][0], 0.5f);
                ASSERT_LT(grid[i][j][0], 1.2f);
                // Smooth: no cell stands out from its neighbours.
                if (i > 0 && i < kLast && j > 0 && j < kLast)
                    for (int q = 0; q < 2; ++q) {
                        // The second difference is 0 on a straight line. A single cell that is off
                        // by d changes it by 2d, so on an otherwise straight run the limit 0.02
                        // catches a bump of 0.01.
                        ASSERT_LT(std::fabs(grid[i + 1][j][q] - 2 * grid[i][j][q] + grid[i - 1][j][q]), 0.02f);
                        ASSERT_LT(std::fabs(grid[i][j + 1][q] - 2 * grid[i][j][q] + grid[i][j - 1][q]), 0.03f);
                    }
            }
        }
    };
    for (size_t k = 0; k < plain.knots.size(); ++k) check(plain.grids[k], plain.knots[k]);
    for (size_t k = 0; k < unprotected.knots.size(); ++k) check(unprotected.grids[k], unprotected.knots[k]);
    // The grids for the unprotected share push harder than the plain ones (between the sample cells, to
    // within the 4 decimals the samples are given to).
    for (float v : {0.25f, 0.5f, 1.0f})
        for (int i = 0; i <= kLast; ++i)
            for (int j = 0; j <= kLast; ++j)
                ASSERT_LE(gridAt(unprotected, v)[i][j][1], gridAt(plain, v)[i][j][1] + 1e-4f) << v << " " << i << " " << j;
    // Stronger vibrance moves further.
    EXPECT_GT(gridAt(plain, -1)[24][12][1], gridAt(plain, -0.25f)[24][12][1]);
    // Column 12 starts at 12 / 32 = 0.375 and positive vibrance lowers it, so the stronger knot
    // gives the smaller ratio here.
    EXPECT_LT(gridAt(plain, 1)[24][12][1], gridAt(plain, 0.25f)[24][12][1]);
}

TEST(VibranceGrids, FrameGridMixesNeighbouringKnotsInLight) {
    auto grid = std::make_unique<VibranceGrid>();
    mixVibranceGrids(vibranceKnots(), 0.1f, *grid);
    const VibranceGrid& quarter = gridAt(vibranceKnots(), 0.25f);
    for (auto [i, j] : {std::pair{16, 8}, {32, 16}, {20, 5}}) {
        // 0.1 lies 0.1 / 0.25 = 0.4 of the way from knot 0 to knot 0.25, and knot 0 counts as the
        // unchanged ratio with gain 1. For row 16, column 8 this mixes 0.25 and about 0.2406 as
        // powers of 2.4, which gives about 0.2463.
        const double ratio = std::pow(0.6 * std::pow(j / 32.0, 2.4) + 0.4 * std::pow(quarter[i][j][1], 2.4), 1 / 2.4);
        const double gain = std::pow(0.6 + 0.4 * std::pow(quarter[i][j][0], 2.4), 1 / 2.4);
        EXPECT_NEAR((*grid)[i][j][1], ratio, 1e-6) << i << " " << j;
        EXPECT_NEAR((*grid)[i][j][0], gain, 1e-6) << i << " " << j;
    }
    // On a knot the segment below is used, at its end; beyond the last knot the end grid holds.
    for (float v : {0.25f, 1.0f, 3.0f}) {
        mixVibranceGrids(vibranceKnots(), v, *grid);
        // The expected knot is clamped in the same way as the mix: 3.0 is compared with the grid
        // at 1.
        const VibranceGrid& knot = gridAt(vibranceKnots(), std::min(v, 1.0f));
        EXPECT_NEAR((*grid)[16][8][1], knot[16][8][1], 1e-6) << v;
    }
    mixVibranceGrids(vibranceKnots(), -2.0f, *grid);
    EXPECT_NEAR((*grid)[16][8][1], gridAt(vibranceKnots(), -1)[16][8][1], 1e-6);
}

}  // namespace
}  // namespace tolvar
