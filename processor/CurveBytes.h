// 8-bit pixels through the RGB curves' byte tables, a row at a time: on a vector unit with byte permutes
// (AVX-512 VBMI) 16 pixels at once, each channel's table held in registers; elsewhere a pixel at a time as
// one word. Either way each colour byte becomes its table's byte and alpha is copied.
#pragma once

#include <array>
#include <cstdint>

namespace tolvar {

struct CurveBytes {
    std::array<std::array<uint8_t, 256>, 3> table;  // red, green, blue
    std::array<int, 3> place;                       // each channel's byte within a pixel's four
    int alphaPlace;
    // Each channel's table moved to the channel's place in a pixel's word, for the word at a time.
    std::array<std::array<uint32_t, 256>, 3> placed;
};

// tables: red, green and blue; the places of the channels within a pixel's four bytes.
CurveBytes curveBytesFor(const std::array<std::array<uint8_t, 256>, 3>& tables, int red, int green, int blue,
                         int alpha);

void curveBytesRow(const CurveBytes& curves, const uint8_t* src, uint8_t* dst, int width);

}  // namespace tolvar
