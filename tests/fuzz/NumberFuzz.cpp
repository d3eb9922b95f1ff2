// libFuzzer target: the tool's number reader, in every type its options and the page read.
#include "tests/fuzz/FuzzInput.h"
#include "toolkit/NumberText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::textOf(data, size);
    tolvartool::numberFromText<int>(text);
    tolvartool::numberFromText<long>(text);
    tolvartool::numberFromText<int64_t>(text);
    tolvartool::numberFromText<unsigned>(text, 16);
    tolvartool::numberFromText<float>(text);
    tolvartool::numberFromText<double>(text);
    return 0;
}
