// libFuzzer target: any bytes through the Cube reader must give a table or a refusal that names its rule,
// never a crash, a leak or undefined behaviour; a table it gives must keep the record's invariants.
#include "lut/CubeReader.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>

namespace {

bool keepsInvariants(const tolvar::Lut& lut) {
    if (lut.n1 + lut.n3 <= 0) return false;
    const size_t n3 = static_cast<size_t>(lut.n3);
    if (lut.data.size() != 3 * (static_cast<size_t>(lut.n1) + n3 * n3 * n3)) return false;
    for (int c = 0; c < 3; ++c)
        for (float value : {lut.lo1[c], lut.k1[c], lut.lo3[c], lut.k3[c]})
            if (!std::isfinite(value)) return false;
    for (float value : lut.data)
        if (!std::isfinite(value)) return false;
    return lut.serial > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tolvar::CubeReading reading = tolvar::readCube(fuzz::textOf(data, size));
    if (reading.lut)
        fuzz::require(keepsInvariants(*reading.lut) && reading.refusal.empty());
    else
        fuzz::require(!reading.refusal.empty());
    return 0;
}
