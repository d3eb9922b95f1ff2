/*
 * Plays a user's colour picks, popup choices and button presses through the simulated host and
 * checks which other parameters the effect rewrites in answer. A test first sets the starting
 * values, then sends one change, then reads back the values, the host's list of changed parameters
 * and the lines added to the UI log. Hue, saturation and luma run from 0 to 1; hue is a circle, so
 * a range whose Low lies above its High passes through 0. Log lines count from the last mark,
 * which therefore has to be set before the change whose lines are checked.
 */
#include "hostsim/Host.h"
#include "tests/e2e/Env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using hostsim::Host;

namespace {

// Lines the effect appends to ui-log.txt from the moment the fixture was set up.
struct ControlChanges : ::testing::Test {
    Host host;
    e2e::UiLogTail uiLog;

    void SetUp() override {
        e2e::testHome();
        host.start();
        // Marked after start(), so anything logged during startup is not counted as an answer to
        // the test's own change.
        markLog();
    }

    void markLog() { uiLog.mark(); }

    std::vector<std::string> logLines() const { return uiLog.lines(); }

    std::vector<std::string> changedKeys() const {
        const auto keys = host.keys();
        std::vector<std::string> changed;
        // Changed parameters are numbered with the input layer as 0, while the key list starts at
        // the first control, hence the - 1.
        for (int index : host.changedParams()) changed.push_back(keys[index - 1]);
        return changed;
    }

    void setKeyChannel(const char* channel, double low, double high, double soft) {
        const std::string prefix = std::string("Key ") + channel + " ";
        host.setValue(prefix + "Low", low);
        host.setValue(prefix + "High", high);
        host.setValue(prefix + "Low Soft", soft);
        host.setValue(prefix + "High Soft", soft);
    }

    void expectKeyChannel(const char* channel, double low, double high, double soft) {
        const std::string prefix = std::string("Key ") + channel + " ";
        // The tight tolerance also checks the rounding: luma 200/255 - 0.2 is 0.58431, and the
        // stored value has to be 0.584, not the raw result.
        EXPECT_NEAR(host.value(prefix + "Low"), low, 1e-9) << channel;
        EXPECT_NEAR(host.value(prefix + "High"), high, 1e-9) << channel;
        EXPECT_NEAR(host.value(prefix + "Low Soft"), soft, 1e-9) << channel;
        EXPECT_NEAR(host.value(prefix + "High Soft"), soft, 1e-9) << channel;
    }

    // Unused slots go back to their resting values (In 0, Out 0.5).
    void setCurvePoints(const std::string& word, const std::vector<std::pair<double, double>>& points) {
        host.setValue(word + " Points", static_cast<double>(points.size()));
        // All 16 slots are written, not just the used ones, so a test that sets a curve twice
        // keeps no points from the first round.
        for (size_t i = 0; i < 16; ++i) {
            const bool used = i < points.size();
            host.setValue(word + " In " + std::to_string(i + 1), used ? points[i].first : 0.0);
            host.setValue(word + " Out " + std::to_string(i + 1), used ? points[i].second : 0.5);
        }
    }
};

}  // namespace

TEST_F(ControlChanges, DarkGreysAndGreysOnHueSelectorsAreLeftAloneAndLogged) {
    struct Case {
        const char* key;
        int grey;
    };
    // A grey has no hue, so a hue selector has nothing to place, whatever the brightness. Set
    // Color refuses only the dark one: 40 is left alone here, while the next test keys on 200.
    for (const Case c : {Case{"Key Set Color", 40}, Case{"Hue vs Hue Selector", 128}, Case{"Hue vs Luma Selector", 200}}) {
        markLog();
        // Cleared before the pick, so the refresh flag found afterwards comes from this pick and
        // not from an earlier command.
        host.outData().out_flags = 0;
        const auto g = static_cast<uint8_t>(c.grey);
        ASSERT_EQ(host.pickColor(c.key, PF_Pixel{255, g, g, g}), 0);
        EXPECT_TRUE(changedKeys().empty()) << c.key;
        EXPECT_TRUE(host.outData().out_flags & PF_OutFlag_REFRESH_UI) << c.key;
        const std::string key = c.key;
        const std::string grey = std::to_string(c.grey);
        EXPECT_EQ(logLines(), (std::vector<std::string>{"changed: " + key, "  (a gray " + grey + " left alone)",
                                                        "picked for " + key + ": a 255 r " + grey + " g " + grey +
                                                            " b " + grey}));
    }
}

TEST_F(ControlChanges, SetColorKeysAroundAPickedLightGrey) {
    // The boxes start off, so the 1 read back at the end was written by the pick.
    for (const char* channel : {"H", "S", "L"}) host.setValue(std::string("Key ") + channel + " On", 0);
    ASSERT_EQ(host.pickColor("Key Set Color", PF_Pixel{255, 200, 200, 200}), 0);
    // Each channel is centred on the pick. Hue 0 with half width 0.04 runs from 0.96 through 0 to
    // 0.04, and saturation 0 with half width 0.15 would start below 0, so it stops there.
    expectKeyChannel("H", 0.96, 0.04, 0.03);  // a range through hue 0
    expectKeyChannel("S", 0.0, 0.15, 0.1);
    expectKeyChannel("L", 0.584, 0.984, 0.1);  // luma 200/255 with half width 0.2
    for (const char* channel : {"H", "S", "L"}) EXPECT_EQ(host.value(std::string("Key ") + channel + " On"), 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"changed: Key Set Color",
                                                    "picked for Key Set Color: a 255 r 200 g 200 b 200"}));
    EXPECT_TRUE(host.outData().out_flags & PF_OutFlag_REFRESH_UI);
}

TEST_F(ControlChanges, AddColorWidensAcrossHueZeroAndLeavesEmptyChannelsAlone) {
    setKeyChannel("H", 0.95, 0.05, 0.02);
    setKeyChannel("S", 0.4, 0.4, 0.0);  // empty: Low = High, no softness
    host.setValue("Key H On", 0);
    // Hue 0.9: red 1, green 0, blue 0.6.
    ASSERT_EQ(host.pickColor("Key Add Color", PF_Pixel{255, 255, 0, 153}), 0);
    // The picked hue 0.9 lies 0.05 below the low end and 0.15 beyond the high end, so the low end
    // moves, to 0.9 less a margin of 0.02. The high end and the softness stay as they were.
    expectKeyChannel("H", 0.88, 0.05, 0.02);
    expectKeyChannel("S", 0.4, 0.4, 0.0);
    // Luma was never set and rests at the empty range 0.5 to 0.5. Widening an empty channel would
    // start keying on something the user had not chosen.
    expectKeyChannel("L", 0.5, 0.5, 0.0);
    EXPECT_EQ(host.value("Key H On"), 0);  // the On boxes are never touched
    EXPECT_EQ(changedKeys(), (std::vector<std::string>{"Key H Low"}));
}

TEST_F(ControlChanges, AddColorWidensSaturationAndLumaByTheirMargins) {
    // Here all three ranges are in use, so one pick widens each of them. Only the end towards the
    // pick moves, and the softness values are kept.
    setKeyChannel("S", 0.2, 0.3, 0.05);
    setKeyChannel("L", 0.6, 0.7, 0.0);
    setKeyChannel("H", 0.0, 0.1, 0.0);
    // Grey 128: saturation 0, luma 128/255; hue 0 lies inside the hue range already.
    ASSERT_EQ(host.pickColor("Key Add Color", PF_Pixel{255, 128, 128, 128}), 0);
    expectKeyChannel("S", 0.0, 0.3, 0.05);    // 0 - 0.075 clamps at 0
    expectKeyChannel("L", 0.402, 0.7, 0.0);   // 128/255 - 0.1
    expectKeyChannel("H", 0.98, 0.1, 0.0);  // hue 0 plus its margin reaches across 0
}

TEST_F(ControlChanges, RemoveColorNarrowsTheHueFromTheNearerEnd) {
    setKeyChannel("H", 0.0, 0.16, 0.03);
    // Hue 0.1 (red 1, green 0.6, blue 0): nearer the low end stays, the high end moves below it.
    ASSERT_EQ(host.pickColor("Key Remove Color", PF_Pixel{255, 255, 153, 0}), 0);
    // The pick is 0.1 from the low end and 0.06 from the high end, so the high end moves to 0.1 -
    // 0.02 = 0.08. The softness drops from 0.03 to 0.02 so that the soft edge ends at the picked
    // hue and does not cover it again.
    expectKeyChannel("H", 0.0, 0.08, 0.02);

    setKeyChannel("H", 0.06, 0.5, 0.03);
    ASSERT_EQ(host.pickColor("Key Remove Color", PF_Pixel{255, 255, 153, 0}), 0);
    // The mirrored case: 0.04 from the low end against 0.4 from the high end, so the low end moves
    // up to 0.1 + 0.02.
    expectKeyChannel("H", 0.12, 0.5, 0.02);
}

TEST_F(ControlChanges, RemoveColorOutsideAnyRangeChangesNothing) {
    struct Case {
        const char* why;
        double hLow, hHigh, sLow, sHigh;
    };
    // In the first case the softness reaches down only to 0.27, still far from hue 0.1, and
    // saturation is empty and has no say. In the second the hue does lie inside, but saturation 1
    // is beyond 0.3, so the colour was not keyed and there is nothing to remove.
    const Case cases[] = {
        {"hue beyond range and softness", 0.3, 0.5, 0.5, 0.5},
        {"saturation beyond its range stops the hue too", 0.0, 0.2, 0.0, 0.3},
    };
    for (const auto& c : cases) {
        setKeyChannel("H", c.hLow, c.hHigh, 0.03);
        setKeyChannel("S", c.sLow, c.sHigh, 0.0);
        ASSERT_EQ(host.pickColor("Key Remove Color", PF_Pixel{255, 255, 153, 0}), 0);  // hue 0.1, saturation 1
        EXPECT_TRUE(changedKeys().empty()) << c.why;
    }
}

TEST_F(ControlChanges, RemoveColorWithoutAHueRangeNarrowsTheChannelThatLosesLeast) {
    // Grey 102: saturation 0, luma 0.4. Luma 0..0.45 loses a third of its range to the pick.
    struct Case {
        const char* why;
        double sHigh;
        double sLow, lHigh;  // expected
    };
    const Case cases[] = {
        {"saturation would lose three quarters: luma narrows", 0.1, 0.0, 0.3},
        {"saturation loses 15 per cent: saturation narrows", 0.5, 0.075, 0.45},
    };
    for (const auto& c : cases) {
        // Hue is left at its empty default, which hands the choice to the other two. Removing luma
        // 0.4 would bring its high end to 0.3, a loss of 0.15 / 0.45; removing saturation 0 would
        // bring its low end to 0.075, a loss of 0.075 / 0.1 in the first case and 0.075 / 0.5 in
        // the second. Only the channel with the smaller share changes.
        setKeyChannel("S", 0.0, c.sHigh, 0.0);
        setKeyChannel("L", 0.0, 0.45, 0.0);
        ASSERT_EQ(host.pickColor("Key Remove Color", PF_Pixel{255, 102, 102, 102}), 0);
        EXPECT_NEAR(host.value("Key S Low"), c.sLow, 1e-9) << c.why;
        EXPECT_NEAR(host.value("Key S High"), c.sHigh, 1e-9) << c.why;
        EXPECT_NEAR(host.value("Key L Low"), 0.0, 1e-9) << c.why;
        EXPECT_NEAR(host.value("Key L High"), c.lHigh, 1e-9) << c.why;
    }
}

TEST_F(ControlChanges, SelectorAddsThreePointsOnAFlatCurve) {
    ASSERT_EQ(host.pickColor("Luma vs Sat Selector", PF_Pixel{255, 128, 128, 128}), 0);
    EXPECT_EQ(host.value("Luma vs Sat Points"), 3);
    const double x = 128.0 / 255.0;
    // One handle sits on the pick and one 0.07 to each side; the outer two hold the curve when the
    // middle one is dragged. On a flat curve all three lie at the resting height 0.5.
    const double expected[] = {x - 0.07, x, x + 0.07};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(host.value("Luma vs Sat In " + std::to_string(k)), expected[k - 1], 0.00005) << k;
        EXPECT_EQ(host.value("Luma vs Sat Out " + std::to_string(k)), 0.5) << k;
    }
    EXPECT_EQ(host.value("Luma vs Sat In 4"), 0);
    EXPECT_EQ(host.value("Luma vs Sat On"), 1);
}

TEST_F(ControlChanges, SelectorPointsLieOnTheCurve) {
    // Between (0.2, 0.3) and (0.8, 0.7) with flat ends the monotone curve is a smoothstep.
    setCurvePoints("Luma vs Sat", {{0.2, 0.3}, {0.8, 0.7}});
    ASSERT_EQ(host.pickColor("Luma vs Sat Selector", PF_Pixel{255, 128, 128, 128}), 0);
    // The two old points are kept and the three new ones are sorted in between by position, so the
    // old ones end up in slots 1 and 5.
    ASSERT_EQ(host.value("Luma vs Sat Points"), 5);
    auto onCurve = [](double x) {
        // For the middle handle, 0.502 gives u = 0.5033 and a height of about 0.502.
        const double u = (x - 0.2) / 0.6;
        return 0.3 + 0.4 * (3 * u * u - 2 * u * u * u);
    };
    const double sampled[] = {0.432, 0.502, 0.572};  // the table positions nearest the three handles
    for (int k = 2; k <= 4; ++k)
        EXPECT_NEAR(host.value("Luma vs Sat Out " + std::to_string(k)), onCurve(sampled[k - 2]), 0.00006) << k;
    EXPECT_EQ(host.value("Luma vs Sat In 1"), 0.2);
    EXPECT_EQ(host.value("Luma vs Sat In 5"), 0.8);
}

TEST_F(ControlChanges, HueSelectorStoresHandlesHalfATurnAround) {
    // Pure red has hue 0, drawn at x = 0.5; the handles land at 0.43, 0.5, 0.57 and are stored shifted back.
    ASSERT_EQ(host.pickColor("Hue vs Sat Selector", PF_Pixel{255, 255, 0, 0}), 0);
    ASSERT_EQ(host.value("Hue vs Sat Points"), 3);
    // Slots follow the drawn order, not the stored numbers: 0.43 - 0.5 wraps to 0.93 and still
    // comes first.
    const double stored[] = {0.93, 0.0, 0.07};
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(host.value("Hue vs Sat In " + std::to_string(k)), stored[k - 1], 1e-12);
}

TEST_F(ControlChanges, SelectorWritesPointsBackUnchangedWhenNoneCanBeAdded) {
    // Grey 128 asks for handles at luma 0.432, 0.502 and 0.572.
    std::vector<std::pair<double, double>> full;
    for (int k = 0; k < 16; ++k) full.push_back({k / 16.0, 0.5});
    const std::vector<std::pair<double, double>> near = {{0.427, 0.2}, {0.507, 0.4}, {0.567, 0.6}};
    // Two ways to have no room: in the first all 16 slots are taken, in the second each wanted
    // handle has an existing point only 0.005 away. The curve must come out the same, with no
    // parameter reported as changed.
    for (const auto& points : {full, near}) {
        setCurvePoints("Luma vs Sat", points);
        ASSERT_EQ(host.pickColor("Luma vs Sat Selector", PF_Pixel{255, 128, 128, 128}), 0);
        EXPECT_EQ(host.value("Luma vs Sat Points"), static_cast<double>(points.size()));
        for (const int index : host.changedParams()) ADD_FAILURE() << "changed " << host.keys()[index - 1];
    }
}

TEST_F(ControlChanges, KeyMaskDrivesTheHiddenMaskMode) {
    // The mode is the choice less one. Going from 3 down to 1 makes the mode move at each step, so
    // the final 0 has to be written and cannot just be the starting value.
    for (const auto& [choice, mode] : {std::pair{3, 2.0}, std::pair{2, 1.0}, std::pair{1, 0.0}}) {
        host.setValue("Key Mask", choice);
        ASSERT_EQ(host.userChangedParam("Key Mask"), 0);
        EXPECT_EQ(host.value("Key Mask Mode"), mode) << choice;
    }
}

TEST_F(ControlChanges, KeyResetOpensEveryChannelAtTheMiddle) {
    setKeyChannel("H", 0.9, 0.1, 0.05);
    setKeyChannel("S", 0.2, 0.8, 0.3);
    host.setValue("Key L On", 0);
    ASSERT_EQ(host.userChangedParam("Key Reset"), 0);
    for (const char* channel : {"H", "S", "L"}) {
        // Low equal to High with no softness is an empty range, the state from which Add Color
        // leaves a channel alone.
        expectKeyChannel(channel, 0.5, 0.5, 0.0);
        EXPECT_EQ(host.value(std::string("Key ") + channel + " On"), 1);
    }
    EXPECT_EQ(logLines(), (std::vector<std::string>{"changed: Key Reset"}));
}

TEST_F(ControlChanges, EveryChangeRefreshesAndBadIndicesDoNothing) {
    host.outData().out_flags = 0;
    ASSERT_EQ(host.userChangedParam("Exposure"), 0);
    EXPECT_TRUE(host.outData().out_flags & PF_OutFlag_REFRESH_UI);
    EXPECT_TRUE(host.changedParams().empty());

    // 0 is the input layer, which is no control, and 450 is one past the last parameter. These
    // calls return 0 but raise no refresh and, as the log check below shows, write no line.
    for (int index : {0, -1, 450, 100000}) {
        host.outData().out_flags = 0;
        EXPECT_EQ(host.userChangedParam(index), 0) << index;
        EXPECT_EQ(host.outData().out_flags, 0) << index;
    }
    EXPECT_EQ(host.command(PF_Cmd_USER_CHANGED_PARAM), 0);  // no extra record
    EXPECT_EQ(logLines(), (std::vector<std::string>{"changed: Exposure"}));
    EXPECT_TRUE(host.suitesBalanced());
}
