// Why the effect's Cube reader refused a file, in words a user can act on: the rule and the line.
#pragma once

#include <string>
#include <string_view>

namespace tolvarcli {

// For bytes that tolvar::parseCube refused: "line 7: ..." or a sentence about the whole file.
std::string whyCubeRefused(std::string_view bytes);

}  // namespace tolvarcli
