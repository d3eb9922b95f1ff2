// A loaded colour lookup table: an optional 1D shaper per channel followed by an optional 3D cube.
// Immutable once handed out and shared by reference count, so a frame in flight keeps its table alive.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tolvar {

struct Lut {
    int32_t n1 = 0;                 // rows of the 1D table; 0 when there is none, else 2 .. 65536
    int32_t n3 = 0;                 // points per side of the 3D table; 0 when there is none, else 2 .. 129
    std::array<float, 3> lo1{};     // per channel: the input that lands on the first 1D row
    std::array<float, 3> k1{};      // per channel: 1D rows per unit of input; 0 without a 1D table
    std::array<float, 3> lo3{};     // per channel: the input that lands on the first 3D point
    std::array<float, 3> k3{};      // per channel: 3D points per unit of input; 0 without a 3D table
    // 3 x n1 values (the 1D rows, each red, green, blue), then 3 x n3^3 values (the 3D points, red index
    // fastest, then green, then blue).
    std::vector<float> data;
    // Taken when the table is complete; every read gets a new one, so copies keyed on it notice new tables.
    int64_t serial = 0;
};

// The next value of the process-wide serial counter: 1 for the first table, then 2, and so on.
int64_t nextLutSerial();

}  // namespace tolvar
