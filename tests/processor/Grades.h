// Settings for the processor tests, filled from control values as a render fills them.
#pragma once

#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "processor/Settings.h"
#include "processor/Tables.h"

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
inline Controls everySection() {
    return {{"Exposure", 0.3},        {"Contrast", 20},         {"Temperature", 10},       {"Basic Saturation", 120},
            {"Vibrance", 30},         {"Faded Film", 10},       {"Sharpen", 40},           {"Shadow Tint X", 0.3},
            {"Master Points", 3},     {"Master In 2", 0.5},     {"Master Out 2", 0.6},     {"Hue vs Sat Points", 2},
            {"Hue vs Sat Out 1", 0.7}, {"Hue vs Sat In 2", 0.5}, {"Hue vs Sat Out 2", 0.4}, {"Midtones Wheel X", 0.2},
            {"Highlights Wheel Level", 0.2}, {"Key H Low", 0.9},  {"Key H High", 0.15},      {"Key H Low Soft", 0.05},
            {"Key H High Soft", 0.05}, {"Key S On", 0},         {"Key L On", 0},           {"Key Denoise", 50},
            {"Key Blur", 3},          {"HSL Saturation", 140},  {"HSL Contrast", 20},      {"Vignette Amount", -2}};
}

}  // namespace testgrades
