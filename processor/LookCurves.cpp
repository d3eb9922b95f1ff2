/*
 * Builds a tone curve by blending two neighbouring rows of a table and putting a PCHIP curve
 * through the result. lookCurve picks the family's table and passes it with the position to
 * lookCurveOf, which clamps the position, mixes the rows, scales the 8-bit values to 0..1 and sets
 * the tangents last, since they depend on the finished points. The tables are constant and each
 * call fills a curve of its own.
 */
#include "processor/LookCurves.h"

#include <algorithm>
#include <array>

namespace tolvar {

namespace {

// A row with too many values does not compile, but a short one is silently filled up with zeros
// and its curve would fall to black.
constexpr int kLookKnotCount = 23;
using LookRow = std::array<double, kLookKnotCount>;
// Strictly rising, as the tangents divide by the gaps between knots. Used as a row of values it is
// the identity, the neutral row of each table.
constexpr LookRow kLookKnots = {0,   5,   13,  26,  38,  51,  64,  77,  89,  102, 115, 128,
                                140, 153, 166, 178, 191, 204, 217, 229, 242, 250, 255};

// Position 4 is neutral; lower rows darken and higher ones brighten, so 204 becomes 162 at
// position 0 and 231 at position 8.
constexpr std::array<LookRow, 9> kHighlightRows = {{
    {0, 5, 12, 24, 36, 46, 56, 66, 75, 84, 93, 101, 110, 118, 127, 137, 148, 162, 180, 202, 228, 246, 255},
    {0, 5, 13, 25, 36, 47, 58, 68, 78, 88, 98, 107, 116, 126, 136, 147, 159, 173, 190, 210, 233, 247, 255},
    {0, 5, 13, 25, 37, 48, 60, 71, 82, 92, 103, 113, 124, 135, 146, 157, 170, 184, 199, 217, 237, 249, 255},
    {0, 5, 13, 25, 37, 50, 62, 73, 85, 97, 109, 120, 132, 144, 156, 168, 181, 194, 209, 224, 240, 249, 255},
    kLookKnots,
    {0, 5, 13, 26, 39, 53, 66, 80, 94, 108, 122, 135, 149, 163, 176, 189, 201, 213, 224, 234, 244, 250, 255},
    {0, 5, 13, 27, 40, 55, 69, 84, 99, 114, 129, 143, 158, 172, 186, 198, 210, 221, 230, 238, 245, 251, 255},
    {0, 5, 13, 27, 42, 57, 72, 88, 104, 120, 136, 152, 167, 181, 195, 207, 218, 227, 234, 240, 246, 251, 255},
    {0, 5, 13, 28, 43, 59, 76, 93, 110, 127, 143, 159, 175, 189, 202, 214, 224, 231, 237, 241, 246, 251, 255},
}};

constexpr std::array<LookRow, 9> kShadowRows = {{
    {0, 4, 9, 14, 18, 24, 32, 41, 53, 66, 80, 96, 112, 129, 146, 163, 179, 196, 212, 227, 242, 250, 255},
    {0, 4, 9, 15, 21, 28, 37, 48, 61, 74, 89, 104, 119, 135, 151, 167, 183, 198, 214, 228, 242, 250, 255},
    {0, 5, 10, 17, 25, 35, 45, 57, 70, 83, 97, 112, 127, 141, 156, 171, 186, 201, 215, 229, 242, 250, 255},
    {0, 5, 11, 21, 31, 42, 54, 66, 79, 93, 106, 120, 134, 147, 161, 175, 189, 202, 216, 229, 242, 250, 255},
    kLookKnots,
    {0, 6, 15, 31, 47, 61, 74, 87, 100, 112, 123, 135, 147, 158, 170, 182, 194, 206, 218, 230, 243, 250, 255},
    {0, 7, 18, 38, 56, 71, 85, 98, 110, 121, 131, 142, 152, 163, 174, 185, 196, 207, 218, 230, 243, 250, 255},
    {0, 8, 22, 46, 66, 82, 96, 108, 119, 129, 139, 148, 158, 167, 177, 187, 197, 208, 219, 231, 243, 250, 255},
    {0, 10, 27, 54, 76, 93, 107, 118, 128, 137, 146, 154, 162, 171, 180, 189, 199, 209, 220, 231, 243, 250, 255},
}};

// Neutral is position 0 here. Black rises row by row to 64, while white holds 255 through row 3
// and then falls to 191.
constexpr std::array<LookRow, 7> kFadedFilmRows = {{
    kLookKnots,
    {13, 16, 22, 32, 43, 54, 66, 78, 90, 102, 115, 128, 140, 153, 166, 178, 191, 204, 217, 229, 242, 250, 255},
    {26, 27, 32, 40, 49, 59, 69, 80, 92, 103, 115, 128, 140, 153, 166, 178, 191, 204, 217, 229, 242, 250, 255},
    {32, 33, 37, 44, 52, 61, 71, 82, 92, 104, 116, 128, 140, 153, 166, 178, 191, 204, 217, 229, 242, 250, 255},
    {38, 39, 42, 48, 56, 64, 73, 83, 94, 105, 116, 128, 140, 153, 165, 177, 189, 201, 212, 223, 233, 239, 242},
    {51, 52, 53, 58, 64, 71, 78, 87, 96, 107, 117, 128, 139, 150, 161, 172, 182, 191, 199, 207, 213, 215, 217},
    {64, 64, 65, 68, 73, 78, 85, 92, 100, 109, 118, 128, 137, 146, 155, 163, 170, 177, 182, 187, 190, 191, 191},
}};

template <size_t Rows>
HermiteCurve lookCurveOf(const std::array<LookRow, Rows>& rows, double position) {
    constexpr int last = static_cast<int>(Rows) - 1;
    // NaN fails the test and reads as position 0.
    const double p = position > 0 ? std::min(position, static_cast<double>(last)) : 0.0;
    // Stops one short of the last row so that rows[j + 1] exists: position 8 of nine rows gives j
    // = 7 and f = 1, which is row 8 itself.
    const int j = std::min(last - 1, static_cast<int>(p));
    const double f = p - j;
    HermiteCurve curve;
    curve.count = kLookKnotCount;
    for (int i = 0; i < kLookKnotCount; ++i) {
        curve.x[i] = kLookKnots[i] / 255;
        // Highlights at 4.5 mix rows 4 and 5 half and half: knot 128 gets 128 + (135 - 128) * 0.5
        // = 131.5, stored as about 0.516.
        curve.y[i] = (rows[j][i] + (rows[j + 1][i] - rows[j][i]) * f) / 255;
    }
    setPchipTangents(curve);
    return curve;
}

}  // namespace

HermiteCurve lookCurve(LookFamily family, double position) {
    switch (family) {
        case LookFamily::Highlights: return lookCurveOf(kHighlightRows, position);
        case LookFamily::Shadows: return lookCurveOf(kShadowRows, position);
        case LookFamily::FadedFilm: break;
    }
    return lookCurveOf(kFadedFilmRows, position);
}

}  // namespace tolvar
