/*
 * Builds the power tables behind the conversions between video and light, and holds the saturation
 * easing grid. One builder makes both transfer tables and differs by exponent alone; the inline
 * readers in the header interpolate between the entries made here.
 */
#include "processor/Tables.h"

#include <algorithm>
#include <cmath>

namespace tolvar {

namespace {

// (l^(1/4))^(4/gamma) is l^(1/gamma): light 0.0625 is read at 0.5.
constexpr double kEncodeExponent = 4 * kInverseGamma;  // the encode table is read at the fourth root

Table transferTable(double exponent) {
    Table table{};
    for (int i = 0; i < kTableN; ++i)
        table[i] = static_cast<float>(std::pow(static_cast<double>(i) / kTableN, exponent));
    // Set outright, so the curve ends at exactly 1.
    table[kTableN] = 1;
    return table;
}

}  // namespace

Table buildDecodeTable() { return transferTable(kGammaWidened); }

Table buildEncodeTable() { return transferTable(kEncodeExponent); }

const std::array<double, kTableSize>& tablePointLight() {
    // A local static is built once even when threads arrive together, and the reference stays
    // valid afterwards.
    static const std::array<double, kTableSize> light = [] {
        std::array<double, kTableSize> values;
        for (int i = 0; i <= kTableN; ++i) values[i] = std::pow(static_cast<double>(i) / kTableN, kGammaWidened);
        return values;
    }();
    return light;
}

// Saturation 0.5 with a requested factor of 2 reads row 5, column 10: 1.697. The last row is 1
// throughout, so a fully saturated pixel gets no boost.
const std::array<std::array<float, kSatEaseSize>, kSatEaseSize> satEaseTable = {{
    {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f},
    {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f},
    {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.69f, 1.79f, 1.89f, 1.98f},
    {1.0f, 1.1f, 1.2f, 1.3f, 1.405f, 1.51f, 1.6f, 1.69f, 1.775f, 1.86f, 1.947f},
    {1.0f, 1.1f, 1.2f, 1.31f, 1.405f, 1.5f, 1.575f, 1.651f, 1.728f, 1.8f, 1.86f},
    {1.0f, 1.105f, 1.205f, 1.291f, 1.372f, 1.441f, 1.506f, 1.554f, 1.604f, 1.651f, 1.697f},
    {1.0f, 1.12f, 1.187f, 1.26f, 1.308f, 1.349f, 1.392f, 1.432f, 1.47f, 1.496f, 1.52f},
    {1.0f, 1.12f, 1.179f, 1.215f, 1.243f, 1.272f, 1.295f, 1.314f, 1.334f, 1.353f, 1.372f},
    {1.0f, 1.115f, 1.137f, 1.156f, 1.17f, 1.18f, 1.191f, 1.202f, 1.209f, 1.217f, 1.227f},
    {1.0f, 1.081f, 1.082f, 1.083f, 1.085f, 1.09f, 1.095f, 1.098f, 1.099f, 1.1f, 1.1f},
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
}};

}  // namespace tolvar
