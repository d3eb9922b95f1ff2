// The GPU filter keeps its settings from frame to frame while the controls, the size and the scale stay.
#include "host/GpuFilterInstance.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tolvar;

TEST(GpuFilterSettings, AreRebuiltOnlyWhenAControlTheSizeOrTheScaleChanges) {
    tcpr::TolvarColorGPU filter;
    const ControlValues values = testgrades::valuesFor({{"Exposure", 0.5}, {"Key Blur", 10}});
    const auto first = filter.settingsFor(values, 64, 36, 1);
    EXPECT_EQ(filter.settingsFor(values, 64, 36, 1), first);

    ControlValues brighter = values;
    brighter.byIndex[findControl("Exposure")] = 0.6;
    const auto rebuilt = filter.settingsFor(brighter, 64, 36, 1);
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(filter.settingsFor(brighter, 64, 36, 1), rebuilt);
    EXPECT_NE(filter.settingsFor(brighter, 32, 36, 1), rebuilt);
    EXPECT_NE(filter.settingsFor(brighter, 32, 36, 0.5f), filter.settingsFor(brighter, 32, 18, 0.5f));

    // The scale reaches the settings as thousandths.
    const auto half = filter.settingsFor(brighter, 64, 36, 0.5f);
    EXPECT_EQ(rebuilt->settings().key.keyBlurRadius, 10);
    EXPECT_EQ(half->settings().key.keyBlurRadius, 5);

    // A control that holds NaN never equals what was stored, so its frames always rebuild.
    ControlValues odd = brighter;
    odd.byIndex[findControl("Tint")] = std::nan("");
    const auto once = filter.settingsFor(odd, 64, 36, 1);
    EXPECT_NE(filter.settingsFor(odd, 64, 36, 1), once);
}
