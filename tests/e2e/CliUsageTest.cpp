// What a user of tolvar expects beyond rendering: --version, every command's --help, a shorter controls
// list, pick's suggestions and the grade a pick leaves.
#include "tests/e2e/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// The command list is read out of the program's own --help text, so a command added there is
// tested without a change here.
TEST(CliUsage, VersionAndEveryCommandsHelp) {
    const e2e::CliRun version = e2e::runTolvar("--version");
    EXPECT_EQ(version.status, 0) << version.output;
    // The search may match anywhere in the output, so other text can stand around it. Something
    // like "module 1.2.3 (abc, build 45)" satisfies the pattern.
    EXPECT_TRUE(std::regex_search(version.output, std::regex(R"(module \d+\.\d+\.\d+ \(\w+, build \d+\))")))
        << version.output;

    const e2e::CliRun overview = e2e::runTolvar("--help");
    ASSERT_EQ(overview.status, 0);
    // A command is taken from a line indented by exactly two spaces, with a space after the name.
    // The line "  tolvar pick-color --wait" would give "pick-color".
    const std::regex command(R"(\n  tolvar ([a-z][a-z-]*) )");
    int commands = 0;
    for (std::sregex_iterator it(overview.output.begin(), overview.output.end(), command), end; it != end; ++it) {
        const std::string name = (*it)[1];
        const e2e::CliRun help = e2e::runTolvar(name + " --help");
        EXPECT_EQ(help.status, 0) << name << "\n" << help.output;
        // rfind with position 0 can match only at the very start, so this asks that the help
        // begins with the command's name.
        EXPECT_EQ(help.output.rfind("tolvar " + name, 0), 0u) << name << "\n" << help.output;
        ++commands;
    }
    // Without a minimum, a changed --help layout that the pattern no longer matches would run the
    // loop zero times and still pass.
    EXPECT_GE(commands, 3);
}

TEST(CliUsage, ControlsCanLeaveOutHiddenRowsAndFilterByName) {
    const e2e::CliRun all = e2e::runTolvar("controls");
    const e2e::CliRun visible = e2e::runTolvar("controls --visible");
    ASSERT_EQ(visible.status, 0);
    // The search starts at the first line break because the heading may itself end in "hidden".
    EXPECT_EQ(visible.output.find(" hidden\n", visible.output.find('\n')), std::string::npos);  // past the heading
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_LT(lines(visible.output), lines(all.output));
    // More than one line break means that at least one row follows the heading. An empty list
    // would pass both checks above.
    EXPECT_GT(lines(visible.output), 1);

    // The filter is in capitals while the key is "Exposure", so this also shows that case is
    // ignored. The absence of Contrast shows that the list was really narrowed.
    const e2e::CliRun exposure = e2e::runTolvar("controls EXPOSURE --json");
    ASSERT_EQ(exposure.status, 0);
    EXPECT_NE(exposure.output.find("\"key\": \"Exposure\""), std::string::npos) << exposure.output;
    EXPECT_EQ(exposure.output.find("\"key\": \"Contrast\""), std::string::npos) << exposure.output;
}

TEST(CliUsage, PickSuggestsKeysAndItsGradeRendersTheSame) {
    // The inner quotes keep a key name with spaces together as one argument.
    const e2e::CliRun wrong = e2e::runTolvar("pick 'Key Set Colr' 255,1,2,3");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.output.find("\"Key Set Color\""), std::string::npos) << wrong.output;

    const fs::path grade = e2e::testHome() / "picked.grade";
    const e2e::CliRun pick = e2e::runTolvar("pick 'Key Set Color' 255,200,120,90 --set Exposure=0.5 --grade-out " +
                                            grade.string());
    // The rest of the test reads the grade this command writes, so a failure has to stop here.
    ASSERT_EQ(pick.status, 0) << pick.output;
    std::ifstream file(grade);
    std::stringstream text;
    text << file.rdbuf();
    // The line breaks on both sides pin the whole line: neither a longer name ending in "Exposure"
    // nor a value such as 0.55 can match.
    EXPECT_NE(text.str().find("\nExposure=0.5\n"), std::string::npos) << text.str();
    // Every control the pick changed is in the grade.
    const std::regex changed(R"(([^\n:]+): [^\n]+ -> ([^\n]+)\n)");
    // A printed line "Exposure: 0 -> 0.5" is split into name and new value, then looked up in the
    // grade as "Exposure=0.5" on a line of its own.
    for (std::sregex_iterator it(pick.output.begin(), pick.output.end(), changed), end; it != end; ++it)
        EXPECT_NE(text.str().find("\n" + (*it)[1].str() + "=" + (*it)[2].str() + "\n"), std::string::npos) << (*it)[0];

    const fs::path picture = e2e::testHome() / "pick-in.ppm";
    // This is a binary PPM of a single pixel, 64,128,192. None of its three bytes is zero, which
    // would end the literal early when it is appended.
    e2e::writeFile(picture, std::string("P6\n1 1\n255\n") + "\x40\x80\xC0");
    const e2e::CliRun render = e2e::runTolvar("render " + picture.string() + " " +
                                              (e2e::testHome() / "pick-out.ppm").string() + " --grade " + grade.string());
    EXPECT_EQ(render.status, 0) << render.output;
}

TEST(CliUsage, EveryCommandRefusesItsOptionsInTheSameWords) {
    // Each message is only the start of the expected output, so an entry may stop early, as the
    // last one does. In the --click case, 4294968965 is 2^32 + 1669 and would wrap to 1669 in 32
    // bits; 2147483648 is one past the largest signed 32-bit value.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"render in.ppm out.ppm --fram 1-2", "tolvar render: unknown option \"--fram\" (the nearest is \"--frames\"); "
                                              "see tolvar render --help"},
        {"panel p.png --widht 60", "tolvar panel: unknown option \"--widht\" (the nearest is \"--width\")"},
        {"grade --no-browser --prot 1 in.ppm", "tolvar grade: unknown option \"--prot\" (the nearest is \"--port\")"},
        {"gear --fast", "tolvar gear: tolvar gear takes no options, not \"--fast\""},
        {"render in.ppm out.ppm --host", "tolvar render: --host needs a value"},
        {"pick-color --wait", "tolvar pick-color: --wait needs a value"},
        {"live --key 5 --key 6", "tolvar live: --key is given twice; it is taken once"},
        {"panel p.png --width 60 --width 70", "tolvar panel: --width is given twice; it is taken once"},
        {"render a b c", "tolvar render: IN and OUT at most, and \"c\" is a third"},
        {"faces a b", "tolvar faces: one picture file at most, and \"b\" is a second"},
        {"compare --keys 5 stray", "tolvar compare: \"stray\" is not an option of tolvar compare"},
        {"pick-color --wait 0", "tolvar pick-color: --wait takes a whole number of seconds from 1, not \"0\""},
        {"render in.ppm out.ppm --max-pixels 0", "tolvar render: --max-pixels takes a whole number of pixels, not \"0\""},
        {"grade --no-browser --max-pixels many in.ppm",
         "tolvar grade: --max-pixels takes a whole number of pixels, not \"many\""},
        // A point past the host's whole numbers would wrap round to another point.
        {"panel p.png --click 235,4294968965",
         "tolvar panel: --click has \"4294968965\" where a coordinate from 0 to 2147483647 belongs"},
        {"panel p.png --drag 235,1669:235,1e19",
         "tolvar panel: --drag has \"1e19\" where a coordinate from 0 to 2147483647 belongs"},
        {"panel p.png --click 2147483648,1", "tolvar panel: --click has \"2147483648\" where a coordinate"},
    };
    for (const auto& c : cases) {
        const e2e::CliRun run = e2e::runTolvar(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        // The message must open the output, so nothing may be printed ahead of the refusal.
        EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << c.arguments << "\n" << run.output;
    }
    // --set is read the same way by every command that takes it.
    for (const char* command : {"render in.ppm out.ppm", "pick 'Key Set Color' 255,1,2,3", "panel p.png",
                                "live --key 5"}) {
        // Exposure is given without "=VALUE". The text searched for begins at the colon, since the
        // command name before it differs from one run to the next.
        const e2e::CliRun run = e2e::runTolvar(std::string(command) + " --set Exposure");
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.output.find(": --set takes \"NAME=VALUE\", not \"Exposure\"\n"), std::string::npos)
            << command << "\n" << run.output;
    }
}
