/*
 * Checks the diagnostic logs kept in the cache folder under HOME: how many lines they take, which
 * of them creates the folder, and how a marker file switches the render logs on and off. Each test
 * body runs in a fresh process, so line counts and a remembered marker cannot carry over from one
 * test to another. TempHome supplies the home folder and has to exist before anything is logged.
 */
#include "diagnostics/CacheFolder.h"
#include "diagnostics/Log.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

using namespace tolvar;
using testsupport::lineCount;
using testsupport::readText;
using testsupport::TempHome;

TEST(Logs, PanelLogStopsAfter301Lines) {
    testsupport::inFreshProcess([&] {
        TempHome home;
        for (int i = 0; i < 305; ++i) logUi("line %d", i);
        EXPECT_EQ(lineCount(home.cache() / "ui-log.txt"), 301);
        EXPECT_EQ(readText(home.cache() / "ui-log.txt").substr(0, 14), "line 0\nline 1\n");
    });
}

TEST(Logs, PanelLogWritesNothingWithoutTheFolder) {
    testsupport::inFreshProcess([&] {
        // false leaves the cache folder uncreated. The panel log then gives up, whereas the card
        // log in the next test creates it.
        TempHome home(false);
        logUi("lost");
        EXPECT_FALSE(std::filesystem::exists(home.cache()));
    });
}

TEST(Logs, CardLogCreatesTheFolderLeadsWithTimeAndNameAndStopsAt60) {
    testsupport::inFreshProcess([&] {
        TempHome home(false);
        // One call over the cap of 60.
        for (int i = 0; i < 61; ++i) logGpu("a frame: %d x %d", 4, i);
        const auto path = home.cache() / "gpu-log.txt";
        EXPECT_EQ(lineCount(path), 60);
        const std::string text = readText(path);
        const std::string first = text.substr(0, text.find('\n'));
        EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]+ R3 Tolvar Color: a frame: 4 x 0"))) << first;
    });
}

TEST(Logs, EmptyOrMissingHomeTurnsEveryWriterOff) {
    for (const bool unset : {false, true}) {
        testsupport::inFreshProcess([&] {
            TempHome home;
            if (unset) ::unsetenv("HOME");
            else ::setenv("HOME", "", 1);
            EXPECT_EQ(cacheFolder(), "");
            logUi("x");
            logGpu("x");
            // With the marker present, only the lack of a home can keep logRender from writing.
            testsupport::writeText(home.cache() / "count-renders", "");
            logRender("processor", 0, 0);
            // The one entry is the marker, so none of the three calls left a file here.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.cache()), {}), 1);
            EXPECT_FALSE(std::filesystem::exists("/Library/Caches/TolvarColor/gpu-log.txt"));  // no folder from ""
        });
    }
}

TEST(Logs, RenderLogFollowsTheMarkerFile) {
    testsupport::inFreshProcess([&] {
        TempHome home;
        const auto marker = home.cache() / "count-renders";
        const auto renders = home.cache() / "renders.txt";
        // This call finds no marker, and that answer stands until the next look, so the loop below
        // has to keep calling.
        logRender("processor", 3, 48);
        EXPECT_FALSE(std::filesystem::exists(renders));
        testsupport::writeText(marker, "on");
        // The marker is looked at no more than once a second.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        while (!std::filesystem::exists(renders) && std::chrono::steady_clock::now() < deadline) {
            logRender("processor", 3, 48);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(std::filesystem::exists(renders));
        const std::string text = readText(renders);
        // Thirteen digits are a time in milliseconds. The numbers are written in reverse:
        // arguments 3, 48 come out as "48 3".
        EXPECT_TRUE(std::regex_search(text, std::regex("^[0-9]{13} processor 48 3\n"))) << text;
        // The paths frames took are logged under the same marker.
        const auto paths = home.cache() / "render-paths.txt";
        logRenderPath("processor", 48, "curves only");
        EXPECT_TRUE(std::regex_match(readText(paths), std::regex("[0-9]{13} processor 48 curves only\n")))
            << readText(paths);
        std::filesystem::remove(marker);
        // Longer than the second between looks, so the next call checks again and finds the marker
        // gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        logRender("card", 1, 2);
        // Counted after one call has had the chance to notice the removal; from then on neither
        // log may grow.
        const int lines = lineCount(renders);
        logRender("card", 1, 2);
        logRenderPath("card", 2, "copy");
        EXPECT_EQ(lineCount(renders), lines);
        EXPECT_EQ(lineCount(paths), 1);
    });
}
