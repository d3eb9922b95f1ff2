// libFuzzer target: the companion's live.txt.
#include "compare/LiveFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <cmath>

// Requires a finite key and stamp of whatever the parser accepts; refused text passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto live = tolvar::parseLiveText(fuzz::textOf(data, size))) {
        fuzz::require(std::isfinite(live->key) && std::isfinite(live->stamp));
        // -1 itself is allowed, -2 aborts.
        fuzz::require(live->values.lookPreview >= -1);
    }
    return 0;
}
