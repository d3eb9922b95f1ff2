/*
 * Checks the sizes of the custom-drawn controls and the midtones switch, both of which depend on
 * small text files in the cache folder. A recorded width goes into ui-widths.txt, and a control's
 * height is worked out from its width. The widths are loaded once per process, so a test that
 * supplies the file writes it before the first query and runs in a fresh process with its own
 * home.
 */
#include "controls/CustomSizes.h"
#include "host/Visibility.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include "diagnostics/CacheFolder.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

using namespace tolvar;
using testsupport::readText;
using testsupport::TempHome;
using testsupport::writeText;

namespace {
// The order matters: the height lists in the first test are matched to these kinds by index.
constexpr CustomKind kKinds[] = {CustomKind::TintWheels, CustomKind::ColorWheels, CustomKind::HslWheels,
                                 CustomKind::HslKey,     CustomKind::RgbCurve,    CustomKind::SatVsSatCurve};
}

TEST(Visibility, HeightsFollowRecordedWidths) {
    testsupport::inFreshProcess([&] {
        TempHome home;
        // Heights at the default widths, with no file present. The fourth, for HslKey, is 150 here
        // and at 800.
        const int defaults[] = {121, 241, 256, 150, 280, 231};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(customHeight(kKinds[i]), defaults[i]) << i;
        const int at800[] = {143, 268, 304, 150, 339, 344};
        for (CustomKind kind : kKinds) recordWidth(kind, 800);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(customHeight(kKinds[i]), at800[i]) << i;
        // Below 120 the rule counts 120.
        for (CustomKind kind : kKinds) recordWidth(kind, 100);
        EXPECT_EQ(customHeight(CustomKind::ColorWheels), 65);
        EXPECT_EQ(customHeight(CustomKind::SatVsSatCurve), 54);
        EXPECT_EQ(customHeight(CustomKind::RgbCurve), 188);
        // The minimum of 120 applies only to the height rule; the recorded width itself stays 100.
        EXPECT_EQ(customWidth(CustomKind::RgbCurve), 100);
    });
}

TEST(Visibility, RecordedWidthsAreWrittenAndIgnoredBelow50) {
    testsupport::inFreshProcess([&] {
        TempHome home;
        recordWidth(CustomKind::RgbCurve, 49);
        // A refused width does not even create the file.
        EXPECT_FALSE(std::filesystem::exists(home.cache() / "ui-widths.txt"));
        recordWidth(CustomKind::RgbCurve, 640);
        // A kind has a fixed place in the line, the fifth for RgbCurve, and 0 stands for a width
        // not recorded.
        EXPECT_EQ(readText(home.cache() / "ui-widths.txt"), "0 0 0 0 640 0 0 0 0 0 0 0 0 0 0 0 ");
    });
}

TEST(Visibility, WidthsFileIsReadUpToTheFirstBadItem) {
    // An unusable number costs only its own place: in "50 20000 51" the first two fall back to the
    // defaults 535 and 549, and 51 is taken. An item that cannot be read as a number ends the
    // reading, so in "600 word 700" the 700 is lost. 4294967896 is 2^32 + 600, hence the wrapped
    // 600 to guard against.
    const std::pair<const char*, std::array<int, 3>> cases[] = {
        {"600 word 700", {600, 549, 535}},
        {"50 20000 51", {535, 549, 51}},
        {"", {535, 549, 535}},
        {"4294967896 700 600", {535, 700, 600}},  // beyond an int: no width, never a wrapped 600
        {"99999999999999999999 700", {535, 549, 535}},
        {"600 +-7 700", {600, 549, 535}},
    };
    for (const auto& [text, widths] : cases) {
        const std::string file = text;
        const std::array<int, 3> expected = widths;
        testsupport::inFreshProcess([&] {
            TempHome home;
            writeText(home.cache() / "ui-widths.txt", file);
            EXPECT_EQ(customWidth(CustomKind::TintWheels), expected[0]) << file;
            EXPECT_EQ(customWidth(CustomKind::ColorWheels), expected[1]) << file;
            EXPECT_EQ(customWidth(CustomKind::HslWheels), expected[2]) << file;
        });
    }
}

TEST(Visibility, MidtonesSwitch) {
    testsupport::inFreshProcess([&] {
        TempHome home;
        // The text counts anywhere in the file, but only in this exact case and within the first
        // 255 bytes. It is 10 bytes long, so after 245 spaces it just fits, and after 250 it is
        // cut off.
        const std::pair<std::string, bool> cases[] = {
            {"midtones=1", true}, {"midtones=0", false}, {"Midtones=1", false}, {"a midtones=1 b", true},
            {std::string(245, ' ') + "midtones=1", true},  // ends at the 255th byte
            {std::string(250, ' ') + "midtones=1", false}, {"", false}};
        // All the texts share one process, so the answer must follow the file as it changes and
        // not be remembered.
        for (const auto& [text, on] : cases) {
            writeText(home.cache() / "ecw.txt", text);
            EXPECT_EQ(midtonesEnabled(), on) << text;
        }
        std::filesystem::remove(home.cache() / "ecw.txt");
        EXPECT_FALSE(midtonesEnabled());
    });
}

TEST(Visibility, WidthsLoadOnceWhenManyThreadsArriveTogether) {
    testsupport::inFreshProcess([] {
        TempHome home;
        writeText(home.cache() / "ui-widths.txt", "700 701 702 703 704");
        constexpr int kThreads = 8;
        std::barrier start(kThreads);
        // Each thread writes only its own element, and the results are read after the joins, so no
        // lock is needed.
        std::vector<int> widths(kThreads), heights(kThreads);
        std::vector<std::string> folders(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // The barrier holds the threads until all eight are here, so that their first
                // calls, which trigger the load, overlap.
                start.arrive_and_wait();
                widths[t] = customWidth(CustomKind::RgbCurve);
                heights[t] = customHeight(CustomKind::RgbCurve);
                folders[t] = cacheFolder();
            });
        for (auto& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(widths[t], 704);
            EXPECT_EQ(heights[t], heights[0]);
            EXPECT_EQ(folders[t], home.cache().string());
        }
    });
}
