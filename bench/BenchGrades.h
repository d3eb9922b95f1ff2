// The grades the frame benchmarks render, as control settings by key, and the LUT folder they read: the
// CPU driver's cases set them in a record of values, the tool's render case through a host.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace benchgrades {

// TypicalVignette: the typical grade with a vignette, as most grades have one.
enum class Grade { Copy, CurvesOnly, Typical, TypicalVignette, Everything, InputLutOnly };

// A 33-point cube in a LUT folder of the benchmarks' own, serving as Input LUT and Look; also written as a
// ".cube" file for programs that choose a reader by the name. Returns that file's path. The folder is named
// again at every call: other benchmarks name folders of their own.
inline std::filesystem::path prepareLut() {
    static const std::filesystem::path folder = [] {
        const auto made = std::filesystem::temp_directory_path() / "tolvar-bench-luts";
        std::filesystem::create_directories(made);
        std::string text;
        constexpr int n = 33;
        text += "LUT_3D_SIZE " + std::to_string(n) + "\n";
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) {
                    const double R = r / (n - 1.0), G = g / (n - 1.0), B = b / (n - 1.0);
                    text += std::to_string(std::pow(R, 0.9) * 0.95 + 0.03) + " " + std::to_string(G) + " " +
                            std::to_string(std::pow(B, 1.1) * 0.9) + "\n";
                }
        std::ofstream(made / "1.lut") << text;
        std::ofstream(made / "bench.cube") << text;
        return made;
    }();
    ::setenv("TOLVAR_LUT_DIR", folder.c_str(), 1);
    return folder / "bench.cube";
}

// The controls each grade sets away from their defaults, in order.
inline std::vector<std::pair<const char*, double>> gradeControls(Grade grade) {
    std::vector<std::pair<const char*, double>> set;
    if (grade == Grade::Copy) return set;
    prepareLut();
    if (grade == Grade::InputLutOnly) return {{"Input LUT", 1}};
    set = {{"Master Points", 3}, {"Master In 2", 0.5}, {"Master Out 2", 0.6}};
    if (grade == Grade::CurvesOnly) return set;
    set.insert(set.end(), {{"Exposure", 0.3},
                           {"Contrast", 20},
                           {"Temperature", 10},
                           {"Basic Saturation", 110},
                           {"Look", 1},
                           {"Intensity", 80},
                           {"Midtones Wheel X", 0.1},
                           {"Highlights Wheel Level", 0.1},
                           {"Shadows Wheel Y", -0.1}});
    if (grade == Grade::Typical) return set;
    if (grade == Grade::TypicalVignette) {
        set.emplace_back("Vignette Amount", -1);
        return set;
    }
    set.insert(set.end(), {{"Sharpen", 40},
                           {"HSL On", 1},
                           {"Key H Low", 0.02},
                           {"Key H High", 0.12},
                           {"Key H Low Soft", 0.05},
                           {"Key H High Soft", 0.05},
                           {"Key S On", 0},
                           {"Key L On", 0},
                           {"Key Denoise", 50},
                           {"Key Blur", 8},
                           {"HSL Saturation", 130},
                           {"Vignette Amount", -1.5}});
    return set;
}

// The control a cold case moves a little before each frame: one at work in the grade, or for the Input LUT
// alone one outside it (the LUT has no amount), which still makes the settings new.
struct Nudge {
    const char* key;
    double value;
};
inline Nudge nudgeFor(Grade grade) {
    switch (grade) {
        case Grade::CurvesOnly: return {"Master Out 2", 0.6};
        case Grade::InputLutOnly: return {"Vignette Midpoint", 50};
        default: return {"Exposure", 0.3};
    }
}
// The nudged value for a frame: a new one each frame, never one of the last few, so nothing kept serves it.
inline double nudgedValue(const Nudge& nudge, unsigned long frame) {
    return nudge.value + 1e-4 * static_cast<double>(frame % 97);
}

}  // namespace benchgrades
