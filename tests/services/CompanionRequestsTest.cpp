/*
 * Checks the parsers for pick, face and gear requests on plain strings, without files or timers.
 * Malformed text yields an empty optional rather than a partly filled request.
 */
#include "services/CompanionRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvar {
namespace {

TEST(CompanionRequests, APickRequestIsReadWholeOrNotAtAll) {
    const std::string digits64(64, '1');
    EXPECT_EQ(parsePickRequest("TCP1 42 1765000000000\n")->token, "42");
    // Dropping one of the 64 digits leaves 63, the longest token accepted. The time may carry a
    // plus sign, and the line end may be missing.
    EXPECT_EQ(parsePickRequest("TCP1 " + digits64.substr(1) + " +5")->time, 5);
    for (const std::string& bad : std::vector<std::string>{"TCP1 1 nan", "TCP1 1 inf", "TCP1 1 1e400", "TCP1 1 0x10", "TCP1 " + digits64 + " -99",
                                   "TCP1 4a2 5", "TCP1 42", "TCP2 42 5", "", "TCP1  "})
        EXPECT_FALSE(parsePickRequest(bad)) << bad;
}

TEST(CompanionRequests, AFaceRequestsTokenIsAWholeFileName) {
    const auto face = parseFaceRequest("TCF1 " + std::string(63, 'a') + " /p/x y.png \r\n");
    ASSERT_TRUE(face);
    // The space inside the path is kept, while the trailing space and line end are cut.
    EXPECT_EQ(face->path, "/p/x y.png");
    for (const std::string& bad : std::vector<std::string>{"TCF1 " + std::string(64, 'a') + "b /x.png", "TCF1 a/b /x.png", "TCF1 .. /x.png", "TCF1"})
        EXPECT_FALSE(parseFaceRequest(bad)) << bad;
}

TEST(CompanionRequests, GearsAreFiniteAndInRange) {
    // A bad second gear falls back to the first, so 0.5 with 9 gives 0.5 twice. A bad first gear
    // refuses the whole text.
    const std::pair<const char*, std::optional<std::pair<double, double>>> cases[] = {
        {"GEAR 0.5 2\n", std::pair{0.5, 2.0}}, {"GEAR 0.5", std::pair{0.5, 0.5}}, {"GEAR 0.5 nan", std::pair{0.5, 0.5}},
        {"GEAR 0.5 9", std::pair{0.5, 0.5}},   {"GEAR nan 1", std::nullopt},        {"GEAR inf", std::nullopt},
        {"GEAR 0.01", std::nullopt},           {"gear 1", std::nullopt},            {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto gears = parseGearText(text);
        ASSERT_EQ(gears.has_value(), expected.has_value()) << text;
        if (gears) {
            EXPECT_EQ(std::pair(gears->normal, gears->shift), *expected) << text;
        }
    }
}

}  // namespace
}  // namespace tolvar
