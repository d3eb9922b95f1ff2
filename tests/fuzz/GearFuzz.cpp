// libFuzzer target: the companion's gear.txt.
#include "services/CompanionRequests.h"
#include "tests/fuzz/FuzzInput.h"

// Holds both gears of an accepted text to one range; refused text passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto gears = tolvar::parseGearText(fuzz::textOf(data, size))) {
        // NaN aborts too, since it compares false.
        for (double gear : {gears->normal, gears->shift}) fuzz::require(gear > tolvar::kGearLow && gear <= tolvar::kGearHigh);
    }
    return 0;
}
