/*
 * Runs the tolvar command as a user would and checks its list of controls, as text and as JSON, by
 * counting entries and comparing one sample of each, then checks the exit status for wrong usage
 * and for help.
 */
#include "tests/e2e/Cli.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Counts matches that don't overlap, by measuring the distance from the first match to the default
// iterator, which marks the end.
int count(const std::string& text, const std::regex& pattern) {
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), {}));
}

}  // namespace

TEST(CliControls, ListsEveryControlAsTextAndJson) {
    const e2e::CliRun text = e2e::runTolvar("controls");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_EQ(count(text.output, std::regex("\n")), 450);  // a heading and one line per control
    EXPECT_TRUE(std::regex_search(text.output, std::regex(R"(\n152 +Midtones +slider +-100\.\.100 +0 +Midtones +hidden\n)")))
        << text.output.substr(0, 400);

    const e2e::CliRun json = e2e::runTolvar("controls --json");
    ASSERT_EQ(json.status, 0);
    // Each JSON entry opens with its index, so this counts entries. It is one less than the lines
    // of text, which include the heading.
    EXPECT_EQ(count(json.output, std::regex(R"(\{"index": )")), 449);
    EXPECT_NE(json.output.find(R"({"index": 389, "key": "Key Mask", "kind": "popup", "min": 1, "max": 3, "default": 1, )"
                            R"("shown": "", "hidden": false})"),
              std::string::npos);
}

// An unknown option and an unknown command both give 2, while asking for help is a success.
TEST(CliControls, UsageErrorsExitWith2) {
    EXPECT_EQ(e2e::runTolvar("controls --bogus").status, 2);
    EXPECT_EQ(e2e::runTolvar("frobnicate").status, 2);
    const e2e::CliRun help = e2e::runTolvar("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("tolvar controls"), std::string::npos);
}
