/*
 * Checks Cube files and sets up the numbered LUT folder of one run. The constructor writes the
 * files given into that folder and adds the assignments that select them; activate must follow
 * once the host holds the control values, since it reads them to warn, to link and at last to set
 * TOLVAR_LUT_DIR. When neither file is given the folder is never made, and the variable is left as
 * it was.
 */
#include "cli/LutFolder.h"

#include "lut/CubeRefusal.h"
#include "lut/LutCache.h"
#include "toolkit/NamedFile.h"
#include "toolkit/NumberText.h"
#include "toolkit/WholeFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;

// Each number is both the file's name, as in "2.lut", and the value assigned to its control, so
// the two must stay in step.
constexpr int64_t kInputLutNumber = 1;  // the numbers the prepared LUT folder gives the two files
constexpr int64_t kLookNumber = 2;

// A Cube file given on the command line: a file the effect would refuse ends the run.
std::string cubeFileBytes(const std::string& file) {
    tolvar::CheckedCubeFile cube = readCubeFile(file);
    if (!cube.refusal.empty()) throw std::runtime_error(cube.refusal);
    return std::move(cube.bytes);
}

}  // namespace

tolvar::CheckedCubeFile readCubeFile(const std::string& file) {
    if (const auto why = whyNotAFile(file)) return {{}, "cannot read the LUT file " + file + ": " + *why};
    return tolvar::checkCubeFile(file);
}

PreparedLutFolder::PreparedLutFolder(const std::string& inputLut, const std::string& look, std::vector<Assignment>& assignments) {
    if (inputLut.empty() && look.empty()) return;
    std::vector<std::pair<std::string, std::string>> files;  // every file is checked before the folder is made
    for (const auto& [file, number] :
         {std::pair{inputLut, kInputLutNumber}, std::pair{look, kLookNumber}})
        if (!file.empty()) files.emplace_back(std::to_string(number) + ".lut", cubeFileBytes(file));
    folder_.make("luts");
    for (const auto& [name, bytes] : files)
        if (std::string error; !replaceFile((folder_.path() / name).string(), bytes, error))
            throw std::runtime_error(error);
    // Appended after the assignments already there, so lutNumberSet, where the last one wins,
    // answers these.
    if (!inputLut.empty())
        assignments.push_back({"Input LUT", std::to_string(kInputLutNumber), inputLut});
    if (!look.empty()) assignments.push_back({"Look", std::to_string(kLookNumber), look});
}

void PreparedLutFolder::activate(const hostsim::Host& host) {
    if (active_) return;
    active_ = true;
    for (const char* key : {"Input LUT", "Look"}) {
        const double value = host.value(key);
        // Rounded to the nearest whole number: 1.6 reads as LUT 2, while 0.4 reads as 0 and is
        // skipped as no LUT.
        const auto number = static_cast<int64_t>(std::llround(value));
        if (number < 1) continue;
        // The value as given, and the LUT number it is read as when it is not whole.
        char given[96];
        std::snprintf(given, sizeof given, value == static_cast<double>(number) ? "%s=%.9g" : "%s=%.9g (LUT %.0f)",
                      key, value, static_cast<double>(number));
        std::error_code ignored;
        const auto userPath = tolvar::lutPath(number);
        const fs::path ownPath = folder_.path() / (std::to_string(number) + ".lut");
        // The check follows links, so when both controls name LUT 5 and the file exists, the
        // second round finds the first one's link and neither warns nor links again.
        const bool own = !folder_.path().empty() && fs::exists(ownPath, ignored);
        if (!own && !(userPath && fs::exists(*userPath, ignored)))
            std::fprintf(stderr, "tolvar render: warning: %s names no LUT file (%s); it renders as no LUT\n", given,
                         userPath ? userPath->c_str() : "no LUT folder");
        else if (!own)
            if (const std::string refusal = readCubeFile(*userPath).refusal; !refusal.empty())
                std::fprintf(stderr, "tolvar render: warning: %s: %s; it renders as no LUT\n", given,
                             refusal.c_str());
        if (!own && userPath && !folder_.path().empty())
            fs::create_symlink(*userPath, ownPath, ignored);
    }
    // Set only after the loop, so both lutPath lookups come before the variable changes.
    if (!folder_.path().empty()) ::setenv("TOLVAR_LUT_DIR", folder_.path().c_str(), 1);
}

std::optional<int64_t> lutNumberSet(const std::vector<Assignment>& assignments, const std::string& key) {
    std::optional<int64_t> number;
    for (const Assignment& assignment : assignments)
        if (assignment.key == key) {
            const auto value = numberFromText<double>(assignment.value);
            // A later value replaces an earlier one even when it names no LUT: 3 followed by 0
            // gives nothing. The bound matches the rounding, as 0.5 becomes 1.
            number = value && *value >= 0.5 ? std::optional(std::llround(*value)) : std::nullopt;
        }
    return number;
}

}  // namespace tolvartool
