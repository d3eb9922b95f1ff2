// libFuzzer target: the companion's compare.txt.
#include "compare/CompareFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>

// Aborts when a parsed result breaks its ranges; text the parser turns down passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto parsed = tolvar::parseCompareText(fuzz::textOf(data, size))) {
        fuzz::require(parsed->mode >= 0 && parsed->mode <= 2 && parsed->reference >= 1);
        // Zero is finite, so it needs its own test.
        for (double key : parsed->keys) fuzz::require(key != 0 && std::isfinite(key));
    }
    return 0;
}
