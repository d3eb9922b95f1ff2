/*
 * Pins down what the grade reader makes of a text, of a single value and of a file, and which
 * known names it offers for a misspelt one. parseGrade turns NAME=VALUE lines into assignments
 * that keep their line numbers, or gives one error and no assignments. Values stay text at that
 * stage; gradeNumber, gradeSwitch and gradeChoice each interpret them on their own and answer
 * nullopt for what they refuse. readGradeFile only fetches the bytes and puts the reason for a
 * refusal in its second argument.
 */
#include "grade/GradeReader.h"
#include "grade/NearestNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace tolvar {
namespace {

// Drops the line numbers so that names, values and their order compare in a single EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> pairsOf(const GradeText& grade) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& a : grade.assignments) pairs.emplace_back(a.name, a.value);
    return pairs;
}

TEST(GradeReader, ReadsAssignmentsInOrderWithTheirLines) {
    const GradeText grade = parseGrade(
        "\xEF\xBB\xBF# a warm look\r\n"
        "Exposure = 0.5\r\n"
        "\n"
        "  Basic On=off   # trailing note\n"
        "Exposure=-1.25\n"
        "Look=2");
    ASSERT_TRUE(grade.ok()) << grade.error;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Exposure", "0.5"}, {"Basic On", "off"}, {"Exposure", "-1.25"}, {"Look", "2"}};
    EXPECT_EQ(pairsOf(grade), expected);
    std::vector<int> lines;
    for (const auto& a : grade.assignments) lines.push_back(a.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 4, 5, 6}));
}

TEST(GradeReader, NamesTheFirstLineThatIsNoAssignment) {
    const std::pair<const char*, int> cases[] = {
        {"Exposure=1\nExposure 2\nTint=3\n", 2},
        {"# only a comment\n=5\n", 2},
        {"\xEF\xBB\xBFTint\n", 1},
        {"Tint=1\n\n\n  just words  # and a note\n", 4},
    };
    for (const auto& [text, line] : cases) {
        const GradeText grade = parseGrade(text);
        EXPECT_EQ(grade.errorLine, line) << text;
        EXPECT_TRUE(grade.assignments.empty()) << text;
        EXPECT_NE(grade.error.find("is not NAME=VALUE"), std::string::npos) << grade.error;
    }
    // The quoted line has lost its indent and its trailing note.
    EXPECT_EQ(parseGrade("Tint=1\n  just words  # and a note\n").error, "\"just words\" is not NAME=VALUE");
}

// The byte check wins over the check of the form: \x89PNG has no = and still gets this message,
// not the NAME=VALUE one.
TEST(GradeReader, QuotesLinesOfControlBytesEscaped) {
    using namespace std::string_literals;
    // The s suffix is needed where a text holds \0, since a plain literal would end there and the
    // zero byte would not reach the reader.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"Exposure=1\n\x1b[31m=1\n", 2, "not text: \"\\x1b[31m=1\": is this a grade file?"},
        {"Exposure=\x1b[31m0.5\n", 1, "not text: \"Exposure=\\x1b[31m0.5\": is this a grade file?"},
        {"Tint=1\nExposure=1\0\n"s, 2, "not text: \"Exposure=1\\x00\": is this a grade file?"},
        {"Ti\x7Fnt=2\n", 1, "not text: \"Ti\\x7fnt=2\": is this a grade file?"},
        {"\x89PNG\r\n\x1a\n\0\x01"s, 1, "not text: \"\\x89PNG\": is this a grade file?"},
        {"Tint=\t1\t\n", 0, ""},  // a tab is text
    };
    for (const auto& [text, line, error] : cases) {
        const GradeText grade = parseGrade(text);
        EXPECT_EQ(grade.errorLine, line) << error;
        EXPECT_EQ(grade.error, error);
    }
    // The quote is cut after 80 characters, so the escape byte in place 201 causes the refusal
    // without being shown.
    const GradeText long_ = parseGrade(std::string(200, 'x') + "\x1b");
    EXPECT_EQ(long_.error, "not text: \"" + std::string(80, 'x') + "...\": is this a grade file?");
}

TEST(GradeReader, EmptyTextsAreEmptyGrades) {
    for (const char* text : {"", "\n\n", "# nothing\n", "\xEF\xBB\xBF", "   \t\r\n"}) {
        const GradeText grade = parseGrade(text);
        EXPECT_TRUE(grade.ok()) << text;
        EXPECT_TRUE(grade.assignments.empty()) << text;
    }
}

TEST(GradeReader, ValueRules) {
    // The limit is the largest float, about 3.4028e38, although the result is a double: 3.4e38
    // passes and 3.5e38 does not. The comparison is exact, so a value rounded through a float on
    // the way, such as 0.001, would fail.
    const std::pair<const char*, std::optional<double>> numbers[] = {
        {"0.5", 0.5}, {"-12.25", -12.25}, {"+3", 3.0}, {"1e-3", 0.001}, {".5", 0.5}, {"7", 7.0},
        {"", std::nullopt}, {"0x10", std::nullopt}, {"1,5", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"1e999", std::nullopt}, {"1e300", std::nullopt}, {"3.5e38", std::nullopt},
        {"-3.5e38", std::nullopt}, {"3.4e38", 3.4e38}, {"-infinity", std::nullopt}, {"+-1", std::nullopt}, {"--1", std::nullopt},
        {"2 3", std::nullopt}, {"five", std::nullopt},
    };
    for (const auto& [text, expected] : numbers) EXPECT_EQ(gradeNumber(text), expected) << text;

    // Of the texts refused, the numbers too large for a control are told apart from the texts that are none.
    for (const char* large : {"1e39", "-1e39", "+3.5e38", "1e300", "1e999"})
        EXPECT_TRUE(gradeNumberOutOfRange(large)) << large;
    // Out of range is said only of a text that is a number from end to end, so 1e39x and the word
    // inf are not counted.
    for (const char* text : {"3.4e38", "0.5", "", "nan", "inf", "-infinity", "+-1e39", "1e39x", "0x10", "five"})
        EXPECT_FALSE(gradeNumberOutOfRange(text)) << text;

    // Letter case is ignored, but the spelling is otherwise exact: 1.0 is no switch although it
    // equals 1.
    const std::pair<const char*, std::optional<bool>> switches[] = {
        {"1", true}, {"on", true}, {"ON", true}, {"0", false}, {"Off", false},
        {"yes", std::nullopt}, {"2", std::nullopt}, {"1.0", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : switches) EXPECT_EQ(gradeSwitch(text), expected) << text;

    // Choices count from 1 up to the given 3, both included. The value must be whole, not its
    // spelling, so 2.0 gives 2.
    const std::pair<const char*, std::optional<int>> choices[] = {
        {"1", 1}, {"3", 3}, {"2.0", 2}, {"0", std::nullopt}, {"4", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto& [text, expected] : choices) EXPECT_EQ(gradeChoice(text, 3), expected) << text;
}

TEST(GradeReader, ReadsOnlyRegularFilesOfAGradesSize) {
    const auto folder = std::filesystem::temp_directory_path() / ("tolvar-grade-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = (folder / "look.grade").string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream(path, std::ios::binary) << "Exposure=1\n";
    std::string why;
    EXPECT_EQ(readGradeFile(path, why), "Exposure=1\n");

    // Opening the file again replaces its contents with 1048577 bytes, one more than 1 MiB.
    std::ofstream(path, std::ios::binary) << std::string((1 << 20) + 1, '#');
    EXPECT_FALSE(readGradeFile(path, why));
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
    EXPECT_FALSE(readGradeFile(folder.string(), why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    EXPECT_FALSE(readGradeFile((folder / "missing").string(), why));
    EXPECT_EQ(why, "cannot read the grade file " + (folder / "missing").string() + ": No such file or directory");
    // A named pipe with no writer is refused at once, not waited on.
    const auto pipe = (folder / "pipe.grade").string();
    // Without the pipe the next call would be refused as a missing file, so the test stops here if
    // it cannot be made.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(readGradeFile(pipe, why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    std::filesystem::remove_all(folder);
}

TEST(NearestNames, ClosestSpellingFirstIgnoringCase) {
    // Exposure is one edit away from exposur and Expose is two. The list holds Exposure twice, and
    // the repeat must not take the second place from Expose.
    const std::vector<std::string> names = {"Exposure", "Contrast", "Highlights", "Expose", "", "Exposure"};
    EXPECT_EQ(nearestNames("exposur", names, 2), (std::vector<std::string>{"Exposure", "Expose"}));
    EXPECT_EQ(nearestNames("CONTRAST", names, 1), (std::vector<std::string>{"Contrast"}));
    EXPECT_EQ(nearestNames("x", {}, 3), std::vector<std::string>{});
}

}  // namespace
}  // namespace tolvar
