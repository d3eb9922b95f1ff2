/*
 * Pins how controls are found: by key, by curve and point, by slot and by position. Two numberings
 * meet in these tests: a host index counts from 1 and a table position from 0, so 1 is subtracted
 * from an index to reach its record or key. The expected numbers are written out, so inserting a
 * control shifts the indices after it and fails here. The last test checks that concurrent callers
 * share one table and one name index.
 */
#include "controls/ControlKey.h"
#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "controls/ControlValues.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

using namespace tolvar;

TEST(ControlLookup, FindsHostIndicesByKey) {
    const std::pair<const char*, int> cases[] = {
        {"Midtones", 152}, {"Key Mask", 389}, {"Log", 449}, {"Master Curve", 1}, {"Master Points", 2},
        {"Red Points", 37}, {"Blue Points", 107}, {"Basic Correction", 141}, {"Hue vs Sat In 1", 187},
        {"Sat vs Sat Out 16", 362}};
    for (const auto& [key, index] : cases) EXPECT_EQ(findControl(key), index) << key;
    EXPECT_EQ(findControl("No Such Control"), -1);
    EXPECT_EQ(findControl(""), -1);  // group ends are skipped, never found
}

TEST(ControlLookup, RgbCurveStorageFollowsThePositionRule) {
    const auto& table = controlTable();
    // The helpers return host indices and count curves from 0 but points from 1. For blue, curve
    // 3, the Points control has index 107 and its 32 In and Out controls take 108 to 139, so Blue
    // Out 16 sits at position 138.
    for (int c = 0; c < kRgbCurveCount; ++c) {
        EXPECT_EQ(table[rgbCurvePointsIndex(c) - 1].name.substr(table[rgbCurvePointsIndex(c) - 1].name.size() - 6),
                  "Points");
        for (int k = 1; k <= kCurvePointMax; ++k) {
            const std::string in = table[rgbCurveInIndex(c, k) - 1].name;
            const std::string out = table[rgbCurveOutIndex(c, k) - 1].name;
            EXPECT_EQ(in.substr(in.rfind(' ') + 1), std::to_string(k));
            EXPECT_NE(in.find(" In "), std::string::npos) << in;
            EXPECT_NE(out.find(" Out "), std::string::npos) << out;
        }
    }
    EXPECT_EQ(table[rgbCurveOutIndex(3, 16) - 1].name, "Blue Out 16");
    EXPECT_EQ(table[rgbCurveOutIndex(3, 16) - 1].hostId, 400 + 9 + 32);
}

TEST(ControlLookup, SlotsResolveToTheirControls) {
    // The hue curve helpers count points from 0, unlike the RGB ones: hueCurveOut(4, 15) is 362,
    // the control named Sat vs Sat Out 16.
    const std::pair<int, int> cases[] = {
        {slot::BasicOn, 142},           {slot::TintBalance, 167},        {slot::ShadowTintX, 169},
        {slot::hueCurveIn(0, 0), 187},  {slot::hueCurveOut(4, 15), 362}, {slot::WheelsOn, 366},
        {slot::Wheels.y(1), 373},       {slot::keyLowSoft(2), 406},      {slot::KeyMaskMode, 388},
        {slot::HslRangeWheels.level(2), 434}, {slot::Log, 449},          {slot::Midtones, 152},
        {slot::hueCurvePoints(4), 330}};
    for (const auto& [s, index] : cases) EXPECT_EQ(s, index) << controlKeyAt(index - 1);
}

TEST(ControlLookup, LiveNameIndexHoldsNumberControlsButSnapshot) {
    // Snapshot is a slider yet must be absent. Key Mask is a popup and absent too, while the
    // slider just before it, Key Mask Mode, is present.
    const auto& index = liveNameIndex();
    EXPECT_EQ(index.size(), 386u);
    EXPECT_EQ(index.at("Effect On"), 448);
    EXPECT_EQ(index.at("Key Mask Mode"), 388);
    for (const char* absent : {"Snapshot", "Key Mask", "Key Set Color", "Basic Correction", "RGB Curve"})
        EXPECT_FALSE(index.contains(absent)) << absent;
}

TEST(ControlLookup, ControlKeysByPosition) {
    EXPECT_EQ(controlKeyAt(-1), nullptr);
    EXPECT_EQ(controlKeyAt(449), nullptr);
    EXPECT_STREQ(controlKeyAt(448), "Log");
    // Position 34 is a group end within the table, so its key is empty; null is for positions
    // outside 0 to 448.
    EXPECT_STREQ(controlKeyAt(34), "");
    EXPECT_STREQ(controlKeyAt(388), "Key Mask");
}

TEST(ControlLookup, DefaultValuesFollowTheTable) {
    const ControlValues values = defaultControlValues();
    EXPECT_EQ(values.at(slot::BasicSaturation), 100);
    EXPECT_EQ(values.at(slot::keyLow(0)), 0.5);
    EXPECT_EQ(values.at(slot::KeyShowMask), 0);
    EXPECT_EQ(values.at(slot::EffectOn), 1);
    EXPECT_EQ(values.at(findControl("Key Mask")), 1);
    EXPECT_EQ(values.at(rgbCurveOutIndex(0, 2)), 1);
}

// Every one-time build is safe when several threads arrive at once: all see the same, complete result.
TEST(ControlLookup, FirstUseFromManyThreadsAtOnce) {
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<const void*> tables(kThreads), names(kThreads);
    std::vector<size_t> sizes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread copies t, which the loop goes on changing, and writes just its own element
        // of vectors sized beforehand, so the writes need no lock.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            tables[t] = &controlTable();
            sizes[t] = controlTable().size();
            names[t] = &liveNameIndex();
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(tables[t], tables[0]);
        EXPECT_EQ(sizes[t], 449u);
        EXPECT_EQ(names[t], names[0]);
    }
}
