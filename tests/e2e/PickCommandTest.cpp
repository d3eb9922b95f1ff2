#include "tests/e2e/Env.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct CliRun {
    int status;
    std::string out;
};

// Runs the tolvar command with these arguments (each single-quoted for the shell), standard error dropped.
CliRun tolvar(const std::vector<std::string>& args) {
    std::string command = TOLVAR_CLI_PATH;
    for (const auto& arg : args) command += " '" + arg + "'";
    command += " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace

TEST(PickCommand, PrintsTheChangedControlsThenTheLog) {
    const auto logFile = e2e::cacheDir() / "ui-log.txt";
    const auto sizeBefore = std::filesystem::exists(logFile) ? std::filesystem::file_size(logFile) : 0;
    const CliRun run = tolvar({"pick", "Key Set Color", "255,200,200,200", "--set", "Key H On=0"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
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
    const CliRun grey = tolvar({"pick", "Hue vs Hue Selector", "255,128,128,128", "--json"});
    ASSERT_EQ(grey.status, 0);
    EXPECT_EQ(grey.out,
              "{\"changed\": {}, \"log\": [\"changed: Hue vs Hue Selector\", \"  (a gray 128 left alone)\", "
              "\"picked for Hue vs Hue Selector: a 255 r 128 g 128 b 128\"]}\n");

    const CliRun add = tolvar({"pick", "Key Add Color", "255,255,0,153", "--set", "Key H Low=0.95", "--set",
                            "Key H High=0.05", "--set", "Key H Low Soft=0.02", "--json"});
    ASSERT_EQ(add.status, 0);
    EXPECT_EQ(add.out.rfind("{\"changed\": {\"Key H Low\": [0.95, 0.88], \"Key H High Soft\": [0, 0.02]}, ", 0), 0u)
        << add.out;
}

TEST(PickCommand, RefusesBadInputWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"pick"},
        {"pick", "Key Set Color"},
        {"pick", "Exposure", "255,1,2,3"},
        {"pick", "No Such Control", "255,1,2,3"},
        {"pick", "Key Set Color", "255,1,2"},
        {"pick", "Key Set Color", "255,1,2,3,4"},
        {"pick", "Key Set Color", "255,1,2,300"},
        {"pick", "Key Set Color", "255,1,-2,3"},
        {"pick", "Key Set Color", "255,1,2,3", "--set", "Exposure"},
        {"pick", "Key Set Color", "255,1,2,3", "--set", "Exposure=nan"},
        {"pick", "Key Set Color", "255,1,2,3", "--set", "Key Reset=1"},
        {"pick", "Key Set Color", "255,1,2,3", "--set"},
        {"pick", "Key Set Color", "255,1,2,3", "--loud"},
    };
    for (const auto& args : cases) {
        const CliRun run = tolvar(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
    }
}
