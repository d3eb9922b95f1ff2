// tolvar gear: writes the gear file that makes the next left-button drag in Premiere Pro slower or
// faster than the mouse (the second gear while Shift is held).
#include "cli/Commands.h"
#include "toolkit/CompanionExchange.h"
#include "toolkit/NumberText.h"
#include "toolkit/OptionReader.h"
#include "toolkit/WholeFile.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace tolvartool {

namespace {

constexpr double kGearLow = 0.01;  // the effect takes gears above this ...
constexpr double kGearHigh = 4;    // ... and up to this

double parseGear(const std::string& text) {
    const auto gear = numberFromText<double>(text);
    if (!gear || !(*gear > kGearLow) || *gear > kGearHigh)
        throw std::invalid_argument("the gear \"" + text + "\" is not a number above 0.01 and at most 4");
    return *gear;
}

}  // namespace

int runGear(const std::vector<std::string>& args) {
    try {
        const GivenOptions given = readOptions(args, {"gear", {}, 2, "two gears"});
        if (given.arguments.empty()) throw std::invalid_argument("give one gear, or two (the second with Shift)");
        std::string text = "GEAR";
        for (const std::string& arg : given.arguments) {
            parseGear(arg);
            text += " " + arg;
        }
        writeWhole(companionFolder() / "gear.txt", text + "\n");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvar gear: %s\n", error.what());
        return 2;
    }
}

}  // namespace tolvartool
