// The fields of the companion's request and state files, read strictly: a field longer than its limit or a
// number outside its type makes the request malformed, never a cut or wrapped value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvar {

// The next run of bytes other than spaces, tabs, CR and LF, dropped from the front of `rest` with the
// spaces before it; "" at the end.
std::string_view nextField(std::string_view& rest);

// A whole decimal number (an optional sign, then digits only) within a 64-bit integer.
std::optional<int64_t> wholeField(std::string_view field);

// A finite decimal number such as "-12.5", "+3" or "1e-3", the same in every locale; no nan, inf or hex.
std::optional<double> numberField(std::string_view field);

}  // namespace tolvar
