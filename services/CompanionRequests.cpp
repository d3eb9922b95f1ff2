/*
 * Parses the companion's texts by taking fields off the front of a string view, each step
 * continuing where the last one stopped. A wrong leading word or a missing required field ends the
 * parse with no value, so callers never see a half-filled request.
 */
#include "services/CompanionRequests.h"

#include "diagnostics/CompanionFields.h"

#include <algorithm>

namespace tolvar {
namespace {

// The lower bound is excluded and the upper one included: 0.01 is refused and 4 accepted. A NaN
// fails both comparisons.
bool validGear(double gear) { return gear > kGearLow && gear <= kGearHigh; }

// The form's word, then a token within the limit.
std::optional<std::string_view> tokenAfter(std::string_view& fields, std::string_view form) {
    // The view is taken by reference, so the caller goes on with the field after the token.
    if (nextField(fields) != form) return std::nullopt;
    const std::string_view token = nextField(fields);
    if (token.empty() || token.size() > kRequestTokenLimit) return std::nullopt;
    return token;
}

}  // namespace

std::optional<PickRequest> parsePickRequest(std::string_view text) {
    const auto token = tokenAfter(text, "TCP1");
    // The token becomes part of file names, and digits alone cannot form a path.
    if (!token || !std::all_of(token->begin(), token->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto time = numberField(nextField(text));
    if (!time) return std::nullopt;
    return PickRequest{std::string(*token), *time};
}

std::optional<FaceRequest> parseFaceRequest(std::string_view text) {
    const auto token = tokenAfter(text, "TCF1");
    // The token names the result file, so it may not lead the write out of the folder.
    if (!token || token->find('/') != std::string_view::npos || *token == "." || *token == "..")
        return std::nullopt;
    // The path is not read as a field, since it would end at its first space. If nothing follows
    // the token, the request still parses with an empty path.
    const size_t pathStart = text.find_first_not_of(" \t\r\n");
    std::string path(pathStart == std::string_view::npos ? std::string_view() : text.substr(pathStart));
    while (!path.empty() && (path.back() == ' ' || path.back() == '\r' || path.back() == '\n')) path.pop_back();
    return FaceRequest{std::string(*token), std::move(path)};
}

std::optional<Gears> parseGearText(std::string_view text) {
    if (nextField(text) != "GEAR") return std::nullopt;
    const auto first = numberField(nextField(text));
    if (!first || !validGear(*first)) return std::nullopt;
    const auto second = numberField(nextField(text));
    // "GEAR 0.25 5" gives 0.25 for both gears, because 5 is above the upper limit.
    return Gears{*first, second && validGear(*second) ? *second : *first};
}

}  // namespace tolvar
