// The one keeper of prepared settings: handed out again only for the inputs they were made from, bit for bit,
// and only while their LUT tables are those the LUT cache hands out.
#include "lut/LutCache.h"
#include "processor/PreparedSettings.h"
#include "tests/lut/LutFiles.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace tolvar;

namespace {

// Sets only the layer size; the origin and downsampling keep their defaults, which the tests then
// change one at a time.
HostGeometry layer(int width, int height) {
    HostGeometry geometry;
    geometry.layerWidth = width;
    geometry.layerHeight = height;
    return geometry;
}

}  // namespace

TEST(SettingsKeeper, HandsOutKeptSettingsOnlyForTheSameInputsBitForBit) {
    const HostGeometry geometry = layer(64, 36);
    const ControlValues values = testgrades::valuesFor({{"Exposure", 0.5}, {"Key Blur", 10}});
    SettingsKeeper keeper(1);
    const auto first = keeper.prepare(geometry, values, 64, 36);
    ASSERT_NE(first, nullptr);
    // Comparing the handles shows that the same prepared object came back, not merely settings
    // with equal contents.
    EXPECT_EQ(keeper.prepare(geometry, values, 64, 36), first);
    EXPECT_EQ(first->settings().key.keyBlurRadius, 10);

    ControlValues negativeZero = values, nan = values;
    // Ordinary comparison fails at both of these values: -0.0 == 0.0 would hand out settings made
    // from other bits, and a NaN, unequal even to itself, would never be found again.
    negativeZero.byIndex[findControl("Tint")] = -0.0;
    nan.byIndex[findControl("Tint")] = std::nan("");
    HostGeometry halved = geometry;
    halved.downsampleX = halved.downsampleY = DownsampleFactor{1, 2};
    HostGeometry moved = geometry;
    moved.originX = 1;
    struct Change {
        const char* what;
        HostGeometry geometry;
        ControlValues values;
        int width, height;
    };
    const Change changes[] = {{"-0 in place of 0", geometry, negativeZero, 64, 36},
                              {"a NaN", geometry, nan, 64, 36},
                              {"another render size", geometry, values, 32, 36},
                              {"another downsample", halved, values, 64, 36},
                              {"another origin", moved, values, 64, 36}};
    for (const Change& change : changes) {
        // The keeper has room for one, so each change displaces what was kept before it, and the
        // second call has to find the newcomer.
        const auto made = keeper.prepare(change.geometry, change.values, change.width, change.height);
        EXPECT_NE(made, first) << change.what;
        // The same inputs again find them, a NaN included.
        EXPECT_EQ(keeper.prepare(change.geometry, change.values, change.width, change.height), made) << change.what;
    }
    // The blur radius is counted in rendered pixels: 10 at full size becomes 10 * 1/2 = 5 at half
    // size. Reusing the full-size settings would blur twice as wide.
    EXPECT_EQ(keeper.prepare(halved, values, 64, 36)->settings().key.keyBlurRadius, 5);
}

TEST(SettingsKeeper, KeepsTheMostRecentlyHandedOut) {
    const HostGeometry geometry = layer(8, 8);
    const ControlValues a = testgrades::valuesFor({{"Exposure", 0.1}});
    const ControlValues b = testgrades::valuesFor({{"Exposure", 0.2}});
    const ControlValues c = testgrades::valuesFor({{"Exposure", 0.3}});
    SettingsKeeper two(2);
    // The two initialisers run from left to right, so a is prepared before b and is the older
    // entry.
    const auto madeA = two.prepare(geometry, a, 8, 8), madeB = two.prepare(geometry, b, 8, 8);
    EXPECT_EQ(two.prepare(geometry, a, 8, 8), madeA);  // two grades in turn keep both
    EXPECT_EQ(two.prepare(geometry, b, 8, 8), madeB);
    two.prepare(geometry, c, 8, 8);  // a third drops the least recent, a
    EXPECT_EQ(two.prepare(geometry, b, 8, 8), madeB);
    // Making a anew also needs a place; by now c is the least recently used, since b was handed
    // out after it.
    EXPECT_NE(two.prepare(geometry, a, 8, 8), madeA);

    SettingsKeeper one(1);
    const auto onlyA = one.prepare(geometry, a, 8, 8);
    one.prepare(geometry, b, 8, 8);
    // With room for one, preparing b has already displaced a, so alternating grades are rebuilt at
    // every turn.
    EXPECT_NE(one.prepare(geometry, a, 8, 8), onlyA);
}

TEST(SettingsKeeper, ALutFileReplacedOnDiskGivesNewSettings) {
    // The number a file is written under is the number the "Input LUT" and "Look" controls select:
    // 1 for the input table and 2 for the look.
    const lutfiles::LutFolder luts("keeper");
    luts.write(1, lutfiles::kCube2);
    luts.write(2, lutfiles::kCube2);
    const HostGeometry geometry = layer(8, 8);
    const ControlValues values = testgrades::valuesFor({{"Input LUT", 1}, {"Look", 2}});
    SettingsKeeper keeper(1);
    const auto first = keeper.prepare(geometry, values, 8, 8);
    // Both tables must have loaded, or the replacements below would have nothing to replace.
    ASSERT_NE(first->settings().inputLut.inputLut, nullptr);
    ASSERT_NE(first->settings().look.lookLut, nullptr);
    EXPECT_EQ(keeper.prepare(geometry, values, 8, 8), first);

    // Each table alone: the Look's file, then the Input LUT's, once the LUT cache looks at the files again.
    for (const int number : {2, 1}) {
        // Taken afresh in each round, because the first round has already changed the settings.
        // The only difference between `before` and `after` is then the one file written in
        // between.
        const auto before = keeper.prepare(geometry, values, 8, 8);
        // The seven rows and the one spelled out here make the eight points that a size-2 cube
        // needs.
        luts.write(number, "LUT_3D_SIZE 2\n" SEVEN_ROWS "0.5 0.5 0.5\n");
        // Until this interval has passed, the LUT cache may go on handing out the old table
        // without looking at the disk. The extra 0.2 seconds is a margin for the clock.
        std::this_thread::sleep_for(std::chrono::duration<double>(LutCache::kReexamineSeconds + 0.2));
        const auto after = keeper.prepare(geometry, values, 8, 8);
        EXPECT_NE(after, before) << "LUT " << number;
        // Both tables are checked in both rounds: the replaced one must be the new table, and the
        // other must still be the one the cache holds.
        EXPECT_EQ(after->settings().inputLut.inputLut, loadLut(1));
        EXPECT_EQ(after->settings().look.lookLut, loadLut(2));
        // A replaced file costs one rebuild; after that the new settings are kept like any others.
        EXPECT_EQ(keeper.prepare(geometry, values, 8, 8), after) << "LUT " << number;
    }
}
