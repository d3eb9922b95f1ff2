// The options tolvar render reads, in one table: the render itself and tolvar farm submit, which hands them on
// to every chunk, check them by the same rules.
#pragma once

#include "toolkit/OptionReader.h"

namespace tolvartool {

inline constexpr OptionRule kRenderOptions[] = {
    {"--set", true, true}, {"--grade", true, true}, {"--input-lut", true}, {"--look", true},
    {"--host", true},      {"--frames", true},      {"--chunk", true},     {"--max-pixels", true},
    {"--companion"},       {"--gpu"},               {"--quiet", false, false, "-q"},
};

}  // namespace tolvartool
