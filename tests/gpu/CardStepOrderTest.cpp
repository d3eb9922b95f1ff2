// The card's stageA and stageB, read from the very source text the module carries, hold the processor's steps
// in the processor's order: stageA one colour step of TOLVAR_COLOUR_STEPS per line, each under its gate, and
// stageB the steps after the key as runFinishSteps takes them.
#include "gpu/KernelSource.h"
#include "processor/FramePlan.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The body of the kernel function that starts with `head`, without its braces.
std::string functionBody(const std::string& source, const std::string& head) {
    const size_t start = source.find(head);
    if (start == std::string::npos) return {};
    const size_t open = source.find('{', start);
    int depth = 0;
    for (size_t i = open; i < source.size(); ++i) {
        if (source[i] == '{') ++depth;
        if (source[i] == '}' && --depth == 0) return source.substr(open + 1, i - open - 1);
    }
    return {};
}

// The card's name of a colour step: the scalar step's, with Px for Run.
std::vector<std::string> cardStepsInListOrder() {
    std::vector<std::string> names;
#define TOLVAR_CARD_STEP_NAME(name, Settings, fill, pack, scalarRun, ...) names.push_back(#scalarRun);
    TOLVAR_COLOUR_STEPS(TOLVAR_CARD_STEP_NAME)
#undef TOLVAR_CARD_STEP_NAME
    for (std::string& name : names) name.replace(name.size() - 3, 3, "Px");
    return names;
}

TEST(CardStepOrder, StageATakesTheColourStepsOneALineUnderTheirGatesInTheListsOrder) {
    const std::string body = functionBody(std::string(tolvar::kernelSource()), "inline float3 stageA(");
    ASSERT_FALSE(body.empty()) << "no stageA in the kernel source";
    const std::regex step(R"(^\s*if \((g\.[^)]+)\) c = (\w+)\(.*\);$)");
    std::vector<std::string> called;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(' ') == std::string::npos || line == "    return c;") continue;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, step)) << "stageA holds a line that is not one step under its gate: "
                                                          << line;
        called.push_back(match[2]);
    }
    EXPECT_EQ(called, cardStepsInListOrder());
}

TEST(CardStepOrder, StageBTakesTheStepsAfterTheKeyAsRunFinishStepsDoes) {
    const std::string body = functionBody(std::string(tolvar::kernelSource()), "inline float3 stageB(");
    ASSERT_FALSE(body.empty()) << "no stageB in the kernel source";
    // The HSL correction blended by the weight, the mask view in its place (and nothing after it), the vignette.
    const char* const inOrder[] = {"if (g.hsl) {", "hslCorrection(g, T, c, d)", "if (g.showMask) return shownMask(",
                                   "if (g.vignette) c = vignettePx(", "return c;"};
    size_t from = 0;
    for (const char* part : inOrder) {
        const size_t at = body.find(part, from);
        ASSERT_NE(at, std::string::npos) << part << " missing, or out of order, in stageB";
        from = at;
    }
}

}  // namespace
