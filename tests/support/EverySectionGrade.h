// A grade with every section of the pipeline at work, key refinement and sharpening included, shared by the
// processor, card and filter tests.
#pragma once

#include <utility>
#include <vector>

namespace testsupport {

inline const std::vector<std::pair<const char*, double>>& everySectionGrade() {
    static const std::vector<std::pair<const char*, double>> grade = {
        {"Exposure", 0.3},        {"Contrast", 20},         {"Temperature", 10},       {"Basic Saturation", 120},
        {"Vibrance", 30},         {"Faded Film", 10},       {"Sharpen", 40},           {"Shadow Tint X", 0.3},
        {"Master Points", 3},     {"Master In 2", 0.5},     {"Master Out 2", 0.6},     {"Hue vs Sat Points", 2},
        {"Hue vs Sat Out 1", 0.7}, {"Hue vs Sat In 2", 0.5}, {"Hue vs Sat Out 2", 0.4}, {"Midtones Wheel X", 0.2},
        {"Highlights Wheel Level", 0.2}, {"Key H Low", 0.9},  {"Key H High", 0.15},      {"Key H Low Soft", 0.05},
        {"Key H High Soft", 0.05}, {"Key S On", 0},         {"Key L On", 0},           {"Key Denoise", 50},
        {"Key Blur", 3},          {"HSL Saturation", 140},  {"HSL Contrast", 20},      {"Vignette Amount", -2}};
    return grade;
}

}  // namespace testsupport
