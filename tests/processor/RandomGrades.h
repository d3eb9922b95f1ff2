// Random grades drawn from the control table, section by section, and a small LUT that bends colours, for the
// tests that compare two renderers of the same grade.
#pragma once

#include "controls/ControlTable.h"
#include "lut/CubeReader.h"
#include "tests/processor/Grades.h"

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace testgrades {

// The panel's top-level groups, each with the controls a grade may move (sliders, checkboxes and popups), read
// from the control table, so that a new control is drawn without editing a list. The controls outside every group
// (the LUT numbers, the snapshot request, Effect On) stay at their defaults.
struct Section {
    std::string name;
    std::vector<const tolvar::ControlRecord*> controls;
};

inline const std::vector<Section>& sections() {
    static const std::vector<Section> list = [] {
        std::vector<Section> grouped;
        int depth = 0;
        for (const tolvar::ControlRecord& record : tolvar::controlTable()) {
            if (record.kind == tolvar::ControlKind::GroupStart) {
                if (depth++ == 0) grouped.push_back({record.name, {}});
            } else if (record.kind == tolvar::ControlKind::GroupEnd) {
                --depth;
            } else if (depth > 0 && (record.kind == tolvar::ControlKind::Slider || record.kind == tolvar::ControlKind::Checkbox ||
                                     record.kind == tolvar::ControlKind::Popup)) {
                grouped.back().controls.push_back(&record);
            }
        }
        return grouped;
    }();
    return list;
}

// Random values for about half the controls of the given sections. The key refinement is set apart, to choose
// between single-pass and split frames.
inline Controls randomGrade(std::mt19937& random, const std::vector<const Section*>& chosen, bool split) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Controls grade;
    for (const Section* section : chosen)
        for (const tolvar::ControlRecord* record : section->controls) {
            if (unit(random) < 0.5) continue;
            double value = record->minimum + (record->maximum - record->minimum) * unit(random);
            if (record->kind == tolvar::ControlKind::Checkbox) value = unit(random) < 0.5 ? 0 : 1;
            if (record->kind == tolvar::ControlKind::Popup) value = 1 + std::floor(unit(random) * record->choiceCount());
            if (record->precision == 0) value = std::round(value);
            grade.emplace_back(record->name.c_str(), value);
        }
    if (split) {
        grade.emplace_back("HSL On", 1);
        grade.emplace_back("HSL Saturation", 150);
        grade.emplace_back("Key Denoise", std::round(100 * unit(random)));
        grade.emplace_back("Key Blur", std::round(6 * unit(random)));
    } else {
        grade.emplace_back("Key Denoise", 0);
        grade.emplace_back("Key Blur", 0);
    }
    return grade;
}

// A random choice of sections, each taken with chance 0.6.
inline Controls randomGrade(std::mt19937& random, bool split) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<const Section*> chosen;
    for (const Section& section : sections())
        if (unit(random) >= 0.4) chosen.push_back(&section);
    return randomGrade(random, chosen, split);
}

// A small LUT with a 1D part and a 3D part that bend colours clearly.
inline std::shared_ptr<const tolvar::Lut> bendingLut(std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string text = "LUT_1D_SIZE 4\nLUT_3D_SIZE 3\n";
    for (int i = 0; i < 4; ++i) {
        const double v = i / 3.0;
        text += std::to_string(v * v) + " " + std::to_string(v) + " " + std::to_string(std::sqrt(v)) + "\n";
    }
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 3; ++g)
            for (int r = 0; r < 3; ++r)
                text += std::to_string(r / 2.0 * 0.9 + 0.1 * unit(random)) + " " +
                        std::to_string(g / 2.0 * 0.8 + 0.2 * unit(random)) + " " +
                        std::to_string(b / 2.0 * 0.95 + 0.05 * unit(random)) + "\n";
    return tolvar::parseCube(text);
}

}  // namespace testgrades
