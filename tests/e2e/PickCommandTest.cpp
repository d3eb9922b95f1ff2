/*
 * Runs tolvar's pick command through runTolvar and pins its exit status and its text: plain
 * output, JSON, one-line refusals and the help entry. KEY names the control that receives the
 * colour, and A,R,G,B is that colour as bytes. Each --set gives a control its value before the
 * pick, so a test can choose the state that the pick changes.
 */
#include "tests/e2e/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using e2e::CliRun;
using e2e::runTolvar;

TEST(PickCommand, PrintsTheChangedControlsThenTheLog) {
    // A log that does not exist counts as size 0, so the comparison at the end also works on a
    // first run, when nothing has logged yet.
    const auto logFile = e2e::cacheDir() / "ui-log.txt";
    const auto sizeBefore = std::filesystem::exists(logFile) ? std::filesystem::file_size(logFile) : 0;
    const CliRun run = runTolvar("pick 'Key Set Color' 255,200,200,200 --set 'Key H On=0'");
    ASSERT_EQ(run.status, 0) << run.output;
    // Grey 200 is 200/255 = 0.784, so L becomes 0.784 - 0.2 = 0.584 to 0.784 + 0.2 = 0.984.
    // Saturation is 0, so its low end stops at 0. Hue 0 with 0.04 on each side wraps round to
    // 0.96..0.04. Key H On is listed because --set turned it off and the pick turns it on again.
    EXPECT_EQ(run.output,
              "Key H On: 0 -> 1\n"
              "Key H Low: 0.5 -> 0.96\nKey H High: 0.5 -> 0.04\nKey H Low Soft: 0 -> 0.03\nKey H High Soft: 0 -> 0.03\n"
              "Key S Low: 0.5 -> 0\nKey S High: 0.5 -> 0.15\nKey S Low Soft: 0 -> 0.1\nKey S High Soft: 0 -> 0.1\n"
              "Key L Low: 0.5 -> 0.584\nKey L High: 0.5 -> 0.984\nKey L Low Soft: 0 -> 0.1\nKey L High Soft: 0 -> 0.1\n"
              "changed: Key Set Color\n"
              "picked for Key Set Color: a 255 r 200 g 200 b 200\n");
    // The command's effect logs into a folder of its own, never into the user's.
    const auto sizeAfter = std::filesystem::exists(logFile) ? std::filesystem::file_size(logFile) : 0;
    EXPECT_EQ(sizeAfter, sizeBefore);
}

TEST(PickCommand, JsonCarriesTheSameAsOneObject) {
    const CliRun grey = runTolvar("pick 'Hue vs Hue Selector' 255,128,128,128 --json");
    ASSERT_EQ(grey.status, 0);
    EXPECT_EQ(grey.output,
              "{\"changed\": {}, \"log\": [\"changed: Hue vs Hue Selector\", \"  (a gray 128 left alone)\", "
              "\"picked for Hue vs Hue Selector: a 255 r 128 g 128 b 128\"]}\n");

    // The colour's hue is 0.9, outside the wrapped range 0.95..0.05 and nearer to its low end.
    // That end therefore moves to 0.88, just past the hue, while Key H High stays as it is and is
    // not listed.
    const CliRun add = runTolvar("pick 'Key Add Color' 255,255,0,153 --set 'Key H Low=0.95' --set 'Key H High=0.05' "
                                  "--set 'Key H Low Soft=0.02' --json");
    ASSERT_EQ(add.status, 0);
    EXPECT_EQ(add.output.rfind("{\"changed\": {\"Key H Low\": [0.95, 0.88], \"Key H High Soft\": [0, 0.02]}, ", 0), 0u)
        << add.output;
}

TEST(PickCommand, RefusesBadInputWithStatusTwo) {
    const char* cases[] = {
        "pick",
        "pick 'Key Set Color'",
        "pick Exposure 255,1,2,3",
        "pick 'No Such Control' 255,1,2,3",
        "pick 'Key Set Color' 255,1,2",
        "pick 'Key Set Color' 255,1,2,3,4",
        "pick 'Key Set Color' 255,1,2,300",
        "pick 'Key Set Color' 255,1,-2,3",
        "pick 'Key Set Color' 255,1,2,3 --set Exposure",
        "pick 'Key Set Color' 255,1,2,3 --set Exposure=nan",
        "pick 'Key Set Color' 255,1,2,3 --set 'Key Reset=maybe'",
        "pick 'Key Set Color' 255,1,2,3 --set",
        "pick 'Key Set Color' 255,1,2,3 --loud",
    };
    for (const char* arguments : cases) {
        const CliRun run = runTolvar(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        // One sentence on standard error, nothing else.
        EXPECT_EQ(run.output.rfind("tolvar pick: ", 0), 0u) << arguments << ": " << run.output;
        // The first newline must be the last character, which allows exactly one line. The prefix
        // check above has to stay, because with empty output both sides here would be npos.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << arguments << ": " << run.output;
    }
}

TEST(PickCommand, HelpListsIt) {
    const CliRun help = runTolvar("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("tolvar pick KEY A,R,G,B [--set NAME=VALUE]... [--json]"), std::string::npos);
}
