// The server's answers and the numbers its requests carry, read one way by every route.
#pragma once

#include "toolkit/NumberText.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace webgrade {

// A whole number in lo..hi, or nothing when the request has none or another.
template <typename Whole>
std::optional<Whole> wholeParam(const httplib::Request& request, const char* name, Whole lo, Whole hi) {
    if (!request.has_param(name)) return std::nullopt;
    const auto value = tolvartool::numberFromText<Whole>(request.get_param_value(name));
    if (!value || *value < lo || *value > hi) return std::nullopt;
    return value;
}

// The reason in plain words; a byte of it that is not UTF-8 (a path or a name quoted from the request) is
// shown as U+FFFD rather than failing the answer.
inline void refuse(httplib::Response& response, int status, const std::string& why) {
    response.status = status;
    constexpr auto kShownAsReplacement = nlohmann::ordered_json::error_handler_t::replace;
    response.set_content(nlohmann::ordered_json{{"error", why}}.dump(-1, ' ', false, kShownAsReplacement), "application/json");
}

inline void answerJson(httplib::Response& response, const std::string& json) {
    response.set_content(json, "application/json");
}

}  // namespace webgrade
