// tolvar live and tolvar compare: the companion's two files as the effect will read them.
#include "tests/e2e/Cli.h"
#include "tests/e2e/Env.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives an empty string for a missing file, so a deleted live.txt would fail the comparisons below
// instead of throwing.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Milliseconds since the Unix epoch, with the rest of the microseconds dropped: 1 second and
// 500900 microseconds give 1500.
double nowMs() {
    timeval now;
    ::gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_usec / 1000);
}

}  // namespace

// One good command fixes the text of the file; each refused command after it must leave that text
// unchanged, byte for byte.
TEST(CliCompanion, LiveWritesAFreshlyStampedFileOfCheckedValues) {
    const fs::path live = e2e::cacheDir() / "live.txt";
    const auto run = e2e::runTolvar(
        "live --key 0.1 --set Exposure=1.5 --set 'Basic On=on' --snapshot 12 --look-preview 3 "
        "--probe 'Vignette Amount=-2' --reference 1000000007");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string text = readText(live);
    double key = 0, stamp = 0;
    // The first line holds the tag, the key and the time stamp. The ASSERT matters, since the
    // checks below mean nothing if either number is missing.
    ASSERT_EQ(std::sscanf(text.c_str(), "TC1 %lf %lf", &key, &stamp), 2) << text;
    EXPECT_EQ(key, 0.1);  // every digit, so the effect compares the key exactly
    // The stamp was taken in another process a moment ago, so it may lag behind this clock by up
    // to 3 seconds.
    EXPECT_LT(std::fabs(stamp - nowMs()), 3000);
    // The lines don't follow the order of the options: the probe comes before the snapshot
    // request, although --probe was given after --snapshot. The word on is stored as 1.
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "Exposure=1.5\nBasic On=1\nProbe Vignette Amount=-2\nSnapshot Request=12\nLook Preview=3\n"
              "Reference Request=1000000007\n");

    // A refused command leaves the last good file in place and says what is wrong.
    const std::pair<const char*, const char*> refused[] = {
        {"live --key 5 --set Exposre=1", "Exposure"},
        {"live --key 5 --set Snapshot=2", "Snapshot"},
        {"live --key 5 --set 'Key Mask=1'", "Key Mask"},  // a popup
        {"live --set Exposure=1", "--key"},
        {"live --key 0", "0"},
        {"live --key 5 --snapshot twelve", "twelve"},
    };
    // `named` is the piece of text the error must contain. For the misspelt Exposre that is the
    // correct name, so the message has to suggest it.
    for (const auto& [arguments, named] : refused) {
        const auto bad = e2e::runTolvar(arguments);
        EXPECT_EQ(bad.status, 2) << arguments;
        EXPECT_NE(bad.output.find(named), std::string::npos) << arguments << ": " << bad.output;
        EXPECT_EQ(readText(live), text) << arguments;
    }
}

TEST(CliCompanion, CompareWritesTheViewAndOffRemovesIt) {
    const fs::path compare = e2e::cacheDir() / "compare.txt";
    auto run = e2e::runTolvar("compare --keys 42,43.5 --reference 7 --mode 2");
    ASSERT_EQ(run.status, 0) << run.output;
    // The mode comes first, then the key 42, then the reference 7, and any further key after that.
    EXPECT_EQ(readText(compare), "TC2 2 42 7 43.5\n");
    run = e2e::runTolvar("compare --keys 42 --reference 9");
    ASSERT_EQ(run.status, 0) << run.output;
    // Without --mode the view is 0. The second key of the earlier command is gone, so the file is
    // replaced as a whole.
    EXPECT_EQ(readText(compare), "TC2 0 42 9\n");

    for (const char* arguments : {"compare --keys 42 --reference 0", "compare --keys 42,0 --reference 3",
                                  "compare --keys 42 --reference 3 --mode 3", "compare --reference 3",
                                  "compare --keys 42", "compare --off --keys 42"}) {
        // Covers a zero reference, a zero key, a mode above 2, a missing half of the pair, and
        // --off mixed with keys. All must leave the last good view in place.
        const auto bad = e2e::runTolvar(arguments);
        EXPECT_EQ(bad.status, 2) << arguments;
        EXPECT_EQ(readText(compare), "TC2 0 42 9\n") << arguments;
    }

    ASSERT_EQ(e2e::runTolvar("compare --off").status, 0);
    EXPECT_FALSE(fs::exists(compare));
    EXPECT_EQ(e2e::runTolvar("compare --off").status, 0);  // nothing to remove is fine
}
