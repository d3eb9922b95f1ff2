// The GPU filter's frame settings: its size and scale reach the settings, and the filter keeps them between
// frames (the keeper's rule itself is tested with the processor).
#include "host/GpuFilterInstance.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>

using namespace tolvar;

TEST(GpuFilterSettings, FollowTheSizeAndTheScaleAndAreKeptBetweenFrames) {
    tcpr::TolvarColorGPU filter;
    const ControlValues values = testgrades::valuesFor({{"Exposure", 0.5}, {"Key Blur", 10}});
    const auto first = filter.settingsFor(values, 64, 36, 1);
    EXPECT_EQ(filter.settingsFor(values, 64, 36, 1), first);
    EXPECT_NE(filter.settingsFor(values, 32, 36, 1), first);
    EXPECT_NE(filter.settingsFor(values, 32, 36, 0.5f), filter.settingsFor(values, 32, 18, 0.5f));

    // The scale reaches the settings as thousandths.
    const auto half = filter.settingsFor(values, 64, 36, 0.5f);
    EXPECT_EQ(first->settings().key.keyBlurRadius, 10);
    EXPECT_EQ(half->settings().key.keyBlurRadius, 5);
    EXPECT_EQ(filter.settingsFor(values, 64, 36, 0.5001f), half);
}
