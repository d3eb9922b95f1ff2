// How the vibrance grids are made.
//
// Each grid is fixed by its sample cells: the new ratio at levels 1 and 0.5 and the gain at level 0.5, at
// the ratios 0, 0.25, 0.5, 0.75 and 1 (the gain at level 1 is 1 everywhere). From them, once per process:
//   1. Along the ratio, the samples of each of the two sampled levels are joined by the shape-preserving
//      cubic (PCHIP) of the look curves: smooth, through every sample, and never overshooting them, so the
//      grey column (ratio 1) keeps gain 1 and ratio 1 and a ratio 0 kept at 0 stays 0.
//   2. Along the level, three rows are blended: the identity at level 0 (black has no colour to change, so
//      the effect fades out towards it and dark noise is not boosted), the level-0.5 row and the level-1 row.
//      Between two neighbouring rows the weight is the smoothstep 3s^2 - 2s^3, which keeps the blend smooth
//      through the sampled rows and every weight between 0 and 1: each cell then lies between its rows, so
//      what holds for the rows (ratio order, the side of the identity, the stronger unprotected grids)
//      holds for the whole grid. Rows 16 and 32 are exactly the sampled rows.
// The computation is in double and deterministic, so every build carries the same constant grids.

#include "processor/VibranceGrids.h"

#include "maths/Clamp.h"
#include "maths/Colour.h"
#include "processor/Curves.h"

#include <array>
#include <cmath>

namespace tolvar {

namespace {

struct GridSamples {
    float vibrance;
    std::array<double, 5> ratioAtOne;   // level 1 (row 32)
    std::array<double, 5> ratioAtHalf;  // level 0.5 (row 16)
    std::array<double, 5> gainAtHalf;
};

constexpr std::array<GridSamples, 6> kPlainSamples = {{
    {-1.0f, {0.6157, 0.6728, 0.8218, 0.9689, 1}, {0.6164, 0.6386, 0.7388, 0.9435, 1}, {1, 0.9647, 0.8707, 0.783, 1}},
    {-0.5f, {0.4627, 0.5315, 0.7014, 0.8829, 1}, {0.4619, 0.5001, 0.6325, 0.8471, 1}, {1, 0.9811, 0.9396, 0.9023, 1}},
    {-0.25f, {0.3451, 0.4256, 0.6178, 0.8243, 1}, {0.3474, 0.4054, 0.5705, 0.8004, 1}, {1, 0.9887, 0.9709, 0.9522, 1}},
    {0.25f, {0, 0.224, 0.4764, 0.7461, 1}, {0, 0.2406, 0.4823, 0.7462, 1}, {1, 1, 1.004, 1.0021, 1}},
    {0.5f, {0, 0.194, 0.4398, 0.7305, 1}, {0, 0.2246, 0.4612, 0.7283, 1}, {1, 1.0014, 1.0106, 1.0159, 1}},
    {1.0f, {0, 0.0544, 0.2972, 0.6681, 1}, {0, 0.1843, 0.3692, 0.6173, 1}, {1, 1.0055, 1.0298, 1.0499, 1}},
}};

constexpr std::array<GridSamples, 3> kUnprotectedSamples = {{
    {0.25f, {0, 0.2214, 0.4621, 0.7305, 1}, {0, 0.2384, 0.4711, 0.7167, 1}, {1, 1, 1.004, 1.0101, 1}},
    {0.5f, {0, 0.1875, 0.4137, 0.7032, 1}, {0, 0.2192, 0.4347, 0.6699, 1}, {1, 1.0014, 1.0127, 1.0181, 1}},
    {1.0f, {0, 0.0362, 0.2541, 0.6291, 1}, {0, 0.1789, 0.3189, 0.453, 1}, {1, 1.0055, 1.0272, 1.042, 1}},
}};

HermiteCurve alongRatio(const std::array<double, 5>& samples) {
    HermiteCurve curve;
    curve.count = 5;
    for (int k = 0; k < 5; ++k) {
        curve.x[k] = k * 0.25;
        curve.y[k] = samples[k];
    }
    setPchipTangents(curve);
    return curve;
}

VibranceGrid identityGrid() {
    VibranceGrid grid{};
    for (int i = 0; i <= kVibranceCells; ++i)
        for (int j = 0; j <= kVibranceCells; ++j) grid[i][j] = {1.0f, static_cast<float>(j) / kVibranceCells};
    return grid;
}

VibranceGrid gridFrom(const GridSamples& samples) {
    const HermiteCurve ratioOne = alongRatio(samples.ratioAtOne);
    const HermiteCurve ratioHalf = alongRatio(samples.ratioAtHalf);
    const HermiteCurve gainHalf = alongRatio(samples.gainAtHalf);
    VibranceGrid grid{};
    for (int i = 0; i <= kVibranceCells; ++i) {
        // Weights of the rows at levels 0, 0.5 and 1.
        const bool lowerHalf = 2 * i <= kVibranceCells;
        const double s = lowerHalf ? 2.0 * i / kVibranceCells : 2.0 * i / kVibranceCells - 1;
        const double upper = s * s * (3 - 2 * s);
        const double atZero = lowerHalf ? 1 - upper : 0.0;
        const double atHalf = lowerHalf ? upper : 1 - upper;
        const double atOne = lowerHalf ? 0.0 : upper;
        for (int j = 0; j <= kVibranceCells; ++j) {
            const double r = static_cast<double>(j) / kVibranceCells;
            const double gain = atZero + atHalf * evaluateCurve(gainHalf, r) + atOne;
            const double ratio = atZero * r + atHalf * evaluateCurve(ratioHalf, r) + atOne * evaluateCurve(ratioOne, r);
            grid[i][j] = {static_cast<float>(gain), static_cast<float>(ratio)};
        }
    }
    return grid;
}

template <size_t N>
VibranceKnotGrids familyOf(const std::array<GridSamples, N>& samples) {
    VibranceKnotGrids family;
    bool identityPlaced = false;
    for (const GridSamples& s : samples) {
        if (!identityPlaced && s.vibrance > 0) {
            family.knots.push_back(0);
            family.grids.push_back(identityGrid());
            identityPlaced = true;
        }
        family.knots.push_back(s.vibrance);
        family.grids.push_back(gridFrom(s));
    }
    return family;
}

}  // namespace

const VibranceKnotGrids& vibranceKnots() {
    static const VibranceKnotGrids family = familyOf(kPlainSamples);
    return family;
}

const VibranceKnotGrids& vibranceKnotsUnprotected() {
    static const VibranceKnotGrids family = familyOf(kUnprotectedSamples);
    return family;
}

void mixVibranceGrids(const VibranceKnotGrids& family, float v, VibranceGrid& out) {
    const int count = static_cast<int>(family.knots.size());
    // V exactly on a knot uses the segment below it.
    int s = 0;
    while (s + 2 < count && v > family.knots[s + 1]) ++s;
    const float span = family.knots[s + 1] - family.knots[s];
    const float rawT = (v - family.knots[s]) / span;
    const float t = clamp01NaNToZero(rawT);
    const VibranceGrid& lo = family.grids[s];
    const VibranceGrid& hi = family.grids[s + 1];
    for (int i = 0; i <= kVibranceCells; ++i)
        for (int j = 0; j <= kVibranceCells; ++j)
            for (int q = 0; q < 2; ++q)
                out[i][j][q] = std::pow((1 - t) * std::pow(lo[i][j][q], kGamma) + t * std::pow(hi[i][j][q], kGamma),
                                        kInverseGammaF);
}

}  // namespace tolvar
