// The texts the companion leaves for the desktop services, read strictly: a pick request, a face request
// and the gear file. Nothing is read from a request that breaks its form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvar {

constexpr size_t kRequestTokenLimit = 63;  // bytes of a request's token; a longer one is malformed
constexpr double kGearLow = 0.01;          // a gear is valid above this ...
constexpr double kGearHigh = 4;            // ... and up to this

struct PickRequest {
    std::string token;  // digits only
    double time = 0;    // wall clock in milliseconds when asked, a finite number
};

struct FaceRequest {
    std::string token;  // names the result file: never "/", "." or ".."
    std::string path;   // the picture; spaces inside it kept
};

struct Gears {
    double normal = 1;  // g1
    double shift = 1;   // g2, while Shift is held
};

// "TCP1 <token> <time>".
std::optional<PickRequest> parsePickRequest(std::string_view text);

// "TCF1 <token> <path>", the path the rest of the text less trailing spaces and line ends.
std::optional<FaceRequest> parseFaceRequest(std::string_view text);

// "GEAR <g1> [<g2>]": g2 is g1 when missing or not a valid gear; nothing when g1 is not one.
std::optional<Gears> parseGearText(std::string_view text);

}  // namespace tolvar
