/*
 * Splits text at white space and converts single fields to numbers. A caller passes the same view
 * to nextField again and again, and each call leaves it shorter; a converter then gives a value
 * only when the number fills the whole field.
 */
#include "diagnostics/CompanionFields.h"

#include <charconv>
#include <cmath>

namespace tolvar {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// from_chars takes no '+'; a second sign after it is still refused.
std::string_view withoutPlus(std::string_view field) {
    // "+5" becomes "5", while "+-5" and a lone "+" keep their plus and so fail to parse.
    if (field.starts_with('+') && field.size() > 1 && field[1] != '-' && field[1] != '+') field.remove_prefix(1);
    return field;
}

}  // namespace

std::string_view nextField(std::string_view& rest) {
    size_t start = 0;
    while (start < rest.size() && isSpace(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && !isSpace(rest[end])) ++end;
    // The field points into the caller's text and is valid only as long as that text is.
    const std::string_view field = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return field;
}

std::optional<int64_t> wholeField(std::string_view field) {
    field = withoutPlus(field);
    int64_t value = 0;
    const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), value);
    // "12px" parses as 12 but stops before the end, so it is refused; a number too large for 64
    // bits shows up in failure.
    if (field.empty() || failure != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::optional<double> numberField(std::string_view field) {
    field = withoutPlus(field);
    double value = 0;
    const auto [end, failure] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars itself accepts "inf" and "nan", hence the finite test.
    if (field.empty() || failure != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace tolvar
