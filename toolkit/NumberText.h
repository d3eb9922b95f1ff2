// A number typed by a user or sent by the page, read strictly: the whole text is the number, with nothing
// before or after it, and it fits the type. Ranges are the caller's, as each names its own in its message.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tolvartool {

template <typename Number>
std::optional<Number> numberFromText(std::string_view text, int base = 10) {
    Number value{};
    const char* end = text.data() + text.size();
    std::from_chars_result read;
    if constexpr (std::is_floating_point_v<Number>)
        read = std::from_chars(text.data(), end, value);
    else
        read = std::from_chars(text.data(), end, value, base);
    if (text.empty() || read.ec != std::errc() || read.ptr != end) return std::nullopt;
    return value;
}

}  // namespace tolvartool
