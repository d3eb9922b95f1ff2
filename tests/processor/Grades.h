// Settings for the processor tests, filled from control values as a render fills them.
#pragma once

#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "processor/Settings.h"
#include "processor/Tables.h"
#include "tests/support/EverySectionGrade.h"

#include <memory>
#include <utility>
#include <vector>

namespace testgrades {

using Controls = std::vector<std::pair<const char*, double>>;

inline tolvar::ControlValues valuesFor(const Controls& controls) {
    tolvar::ControlValues values = tolvar::defaultControlValues();
    for (const auto& [key, value] : controls) values.byIndex[tolvar::findControl(key)] = value;
    return values;
}

inline std::unique_ptr<tolvar::ProcessorSettings> settingsFor(const Controls& controls, int width = 64,
                                                             int height = 36) {
    auto settings = std::make_unique<tolvar::ProcessorSettings>();
    tolvar::HostGeometry geometry;
    geometry.layerWidth = width;
    geometry.layerHeight = height;
    tolvar::fillSettings(geometry, valuesFor(controls), width, height, *settings);
    tolvar::buildTables(*settings);
    return settings;
}

// A grade with every section at work, for the driver tests.
inline Controls everySection() { return testsupport::everySectionGrade(); }

}  // namespace testgrades
