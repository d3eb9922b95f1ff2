/*
 * Sends the host's request to refresh the parameter UI and checks which parameter updates the
 * effect makes in answer. Two things can cause one: the midtones switch in ecw.txt, and a custom
 * control whose height is off. Results are read from three places: the updates the host recorded,
 * the flags and heights in its parameter list, and the UI log. A test changes parameters after
 * host.start(), because their indices and starting heights are read from the started host.
 */
#include "hostsim/Host.h"
#include "tests/e2e/Env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using hostsim::Host;
using hostsim::HostApp;

namespace {

struct UpdateParamsUi : ::testing::Test {
    void SetUp() override {
        e2e::testHome();
        // Removed before the test as well as after it, since a file left by a run that was cut
        // short would show Midtones from the start.
        std::filesystem::remove(e2e::cacheDir() / "ecw.txt");
        // Marks the log's present end, so that logLines() holds just what this test adds and the
        // exact comparisons below can work.
        uiLog.mark();
    }
    void TearDown() override { std::filesystem::remove(e2e::cacheDir() / "ecw.txt"); }

    std::vector<std::string> logLines() const { return uiLog.lines(); }

    // Reads the flag from the host's own parameter list, so it tells what the host would show, not
    // merely that an update was sent.
    static bool hidden(Host& host, const std::string& key) {
        return (host.params()[host.indexOf(key)].ui_flags & PF_PUI_INVISIBLE) != 0;
    }

    e2e::UiLogTail uiLog;
};

}  // namespace

TEST_F(UpdateParamsUi, PremiereShowsAndHidesMidtonesAsTheSwitchFileChanges) {
    Host host(HostApp::Premiere);
    host.start();
    const int midtones = host.indexOf("Midtones");
    ASSERT_TRUE(hidden(host, "Midtones"));

    ASSERT_EQ(host.updateParamsUi(), 0);
    EXPECT_TRUE(host.paramUpdates.empty()) << "already hidden, nothing to update";

    // The host is not restarted: the file is looked at on each refresh, so a change takes effect
    // at the next one.
    e2e::writeFile(e2e::cacheDir() / "ecw.txt", "midtones=1");
    ASSERT_EQ(host.updateParamsUi(), 0);
    ASSERT_EQ(host.paramUpdates.size(), 1u);
    EXPECT_EQ(host.paramUpdates[0].index, midtones);
    EXPECT_FALSE(hidden(host, "Midtones"));
    // The update carries a whole parameter definition, so it must hold the current value, or
    // showing the control would also change its setting.
    EXPECT_EQ(host.paramUpdates[0].def.u.fs_d.value, host.params()[midtones].u.fs_d.value);

    std::filesystem::remove(e2e::cacheDir() / "ecw.txt");
    ASSERT_EQ(host.updateParamsUi(), 0);
    // paramUpdates keeps growing over the calls: one entry from showing Midtones and one from
    // hiding it.
    ASSERT_EQ(host.paramUpdates.size(), 2u);
    EXPECT_TRUE(hidden(host, "Midtones"));

    EXPECT_EQ(logLines(), (std::vector<std::string>{"update: midtones shown (err 0)", "update: midtones hidden (err 0)"}));
    // One acquisition for each of the three refreshes, including the first, which had nothing to
    // update.
    EXPECT_EQ(host.acquired("PF Param Utils Suite"), 3);
    EXPECT_TRUE(host.suitesBalanced());
}

TEST_F(UpdateParamsUi, AHeightIsUpdatedOnlyWhenItIsTwoOrMoreOff) {
    Host host(HostApp::Premiere);
    host.start();
    const int curve = host.indexOf("RGB Curve");
    const A_long height = host.params()[curve].ui_height;

    // A difference of 1 is left alone, while the difference of 2 further down is corrected. The
    // two steps use opposite signs, so both a control that is too tall and one that is too short
    // are tried.
    host.params()[curve].ui_height = height + 1;
    ASSERT_EQ(host.updateParamsUi(), 0);
    EXPECT_TRUE(host.paramUpdates.empty());

    host.params()[curve].ui_height = height - 2;
    ASSERT_EQ(host.updateParamsUi(), 0);
    ASSERT_EQ(host.paramUpdates.size(), 1u);
    EXPECT_EQ(host.paramUpdates[0].index, curve);
    EXPECT_EQ(host.paramUpdates[0].def.ui_height, height);
    EXPECT_EQ(host.params()[curve].ui_height, height);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    // The RGB curve editor is drawing kind 4; the width is its recorded or default width.
    EXPECT_EQ(lines[0].rfind("update: drawing 4 height " + std::to_string(height) + " to " + std::to_string(height) +
                                 " at width ",
                             0),
              0u)
        << lines[0];
    EXPECT_NE(lines[0].find(" (err 0)"), std::string::npos) << lines[0];
    EXPECT_TRUE(host.suitesBalanced());
}

TEST_F(UpdateParamsUi, AFailedUpdateIsLoggedAndTheRestGoOn) {
    Host host(HostApp::Premiere);
    host.start();
    // Makes the host answer each update with error 7. The refresh itself must still return 0 and
    // go on to the next parameter.
    host.updateParamResult = 7;
    e2e::writeFile(e2e::cacheDir() / "ecw.txt", "midtones=1");
    const int wheels = host.indexOf("Color Wheels");
    const int key = host.indexOf("HSL Key");
    host.params()[wheels].ui_height = 10;
    host.params()[key].ui_height = 10;
    ASSERT_EQ(host.updateParamsUi(), 0);
    // Midtones comes first, then the two controls whose height was set to 10; HSL Key is the last
    // of them.
    ASSERT_EQ(host.paramUpdates.size(), 3u);
    EXPECT_EQ(host.paramUpdates[2].index, key);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "update: midtones shown (err 7)");
    EXPECT_EQ(lines[2].rfind("update: drawing 3 height 10 to 150 at width ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(" (err 7)"), std::string::npos) << lines[2];
    EXPECT_TRUE(host.suitesBalanced());
}

TEST_F(UpdateParamsUi, NothingHappensInAfterEffectsOrWithoutTheSuite) {
    {
        Host host(HostApp::AfterEffects);
        host.start();
        // Both causes of an update are present, so the silence below is due to the host being
        // After Effects and not to a lack of work.
        e2e::writeFile(e2e::cacheDir() / "ecw.txt", "midtones=1");
        host.params()[host.indexOf("RGB Curve")].ui_height = 10;
        ASSERT_EQ(host.updateParamsUi(), 0);
        EXPECT_TRUE(host.paramUpdates.empty());
        EXPECT_TRUE(hidden(host, "Midtones"));
        EXPECT_EQ(host.acquired("PF Param Utils Suite"), 0);
    }
    {
        // The switch file from the block above is still there, as TearDown runs only after the
        // whole test, so this host too has both causes and lacks just the suite.
        Host host(HostApp::Premiere);
        host.start();
        host.withholdSuite("PF Param Utils Suite");
        host.params()[host.indexOf("RGB Curve")].ui_height = 10;
        ASSERT_EQ(host.updateParamsUi(), 0);
        EXPECT_TRUE(host.paramUpdates.empty());
        EXPECT_TRUE(host.suitesBalanced());
    }
    // Covers both hosts: a refresh that cannot update anything must not log a line either.
    EXPECT_TRUE(logLines().empty());
}
