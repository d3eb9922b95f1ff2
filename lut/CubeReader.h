// The strict reader of Cube LUT files: anything it does not fully understand gives no table at all.
#pragma once

#include "lut/Lut.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvar {

// Files outside 1 .. this many bytes are not read.
constexpr int64_t kMaxCubeFileBytes = 167'772'160;

// One number of a Cube line: skips leading spaces and tabs, reads the number, and on success drops
// both from the front of `rest`. Fails (leaving `rest` alone) on a malformed or non-finite number, or
// when the number is not followed by the end of `rest`, a space or a tab.
std::optional<double> parseLutNumber(std::string_view& rest);

struct CubeReading {
    std::shared_ptr<const Lut> lut;  // empty when refused
    std::string refusal;             // then the rule broken, "line 7: ..." when one line breaks it
};

// The bytes of a Cube file in full: refuses a binary "ITX3" file and any zero byte, skips a UTF-8
// byte-order mark, then parses the text. A table value must be a finite number within a float's range.
CubeReading readCube(std::string_view bytes) noexcept;
std::shared_ptr<const Lut> parseCube(std::string_view bytes) noexcept;

// Reads and parses the file at `path`, whose size was just found to be `examinedSize`. Empty when the
// size is out of bounds, the file cannot be read, has grown since, or is refused.
std::shared_ptr<const Lut> readCubeFile(const std::string& path, int64_t examinedSize) noexcept;

}  // namespace tolvar
