// libFuzzer target: ui-widths.txt, the recorded widths of the custom controls.
#include "controls/CustomSizes.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int width : tolvar::storedWidths(fuzz::textOf(data, size))) fuzz::require(width == 0 || (width > 50 && width < 20000));
    return 0;
}
