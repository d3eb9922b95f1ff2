// libFuzzer target: the companion's ecw.txt (the Midtones switch).
#include "host/Visibility.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::textOf(data, size);
    fuzz::require(tolvar::midtonesSwitchOn(text) == (text.find("midtones=1") != std::string_view::npos));
    return 0;
}
