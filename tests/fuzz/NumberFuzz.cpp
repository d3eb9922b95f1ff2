// libFuzzer target: the tool's number reader, in every type its options and the page read.
#include "tests/fuzz/FuzzInput.h"
#include "toolkit/NumberText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::textOf(data, size);
    tolvarcli::numberFromText<int>(text);
    tolvarcli::numberFromText<long>(text);
    tolvarcli::numberFromText<int64_t>(text);
    tolvarcli::numberFromText<unsigned>(text, 16);
    tolvarcli::numberFromText<float>(text);
    tolvarcli::numberFromText<double>(text);
    return 0;
}
