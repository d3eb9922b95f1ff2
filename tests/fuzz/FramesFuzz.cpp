// libFuzzer target: frame ranges and frame number patterns as the tool reads them from its command line.
#include "tests/fuzz/FuzzInput.h"
#include "toolkit/FramePattern.h"

#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::textOf(data, size));
    try {
        const auto [first, last] = tolvartool::parseFrames(text);
        fuzz::require(first <= last);
    } catch (const std::invalid_argument&) {
    }
    for (const bool hashes : {false, true}) {
        try {
            const tolvartool::FramePattern pattern(text, hashes);
            for (const long frame : {0L, 7L, 123456789L, -5L}) {
                const std::string name = pattern.at(frame);
                if (!pattern.hasField()) fuzz::require(name == pattern.at(0));
            }
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}
