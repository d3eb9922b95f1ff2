// libFuzzer target: any bytes through the Cube reader must give a table or nothing, never a crash,
// a leak or undefined behaviour; a table it gives must keep the record's invariants.
#include "lut/CubeReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool keepsInvariants(const tolvar::Lut& lut) {
    if (lut.n1 + lut.n3 <= 0) return false;
    const size_t n3 = static_cast<size_t>(lut.n3);
    if (lut.data.size() != 3 * (static_cast<size_t>(lut.n1) + n3 * n3 * n3)) return false;
    for (int c = 0; c < 3; ++c)
        for (float value : {lut.lo1[c], lut.k1[c], lut.lo3[c], lut.k3[c]})
            if (!std::isfinite(value)) return false;
    return lut.serial > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto lut = tolvar::parseCube(std::string_view(reinterpret_cast<const char*>(data), size));
    if (lut && !keepsInvariants(*lut)) std::abort();
    return 0;
}
