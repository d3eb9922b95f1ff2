// For messages about a name nobody knows: the known names closest in spelling.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tolvar {

// Up to `count` of `names`, closest to `name` first (edit distance, ignoring case); ties keep their order.
std::vector<std::string> nearestNames(const std::string& name, const std::vector<std::string>& names,
                                      size_t count = 3);

}  // namespace tolvar
