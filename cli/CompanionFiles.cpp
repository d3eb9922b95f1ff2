// tolvar live and tolvar compare: the two text files the companion program writes into the cache folder to
// steer the effect (live control values and picture requests; the comparison view). Each file is written
// under a temporary name and moved into place, so the effect never reads half a file.
#include "cli/Commands.h"
#include "hostsim/Host.h"
#include "toolkit/CompanionExchange.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/Interruption.h"
#include "toolkit/OptionReader.h"
#include "toolkit/PrivateHome.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;

// The number must fill the whole text: for "1.5x" strtod stops at the x and the text is refused.
// Empty text needs its own test, because there the stopping point is also the end. strtod accepts
// "inf" and "nan", so isfinite refuses them.
double numberArgument(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        throw std::invalid_argument(what + " \"" + text + "\" is not a number");
    return value;
}

// Every number of the companion's files given on the command line obeys one rule: a whole number from
// `lowest` up, anything else refused with its name.
long long wholeArgument(const std::string& text, const std::string& what, long long lowest) {
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // refuse a good number. "1.5" is refused because reading stops at the point.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
        throw std::invalid_argument(what + " \"" + text + "\" is not a whole number");
    if (value < lowest)
        throw std::invalid_argument(what + " must be " + std::to_string(lowest) + " or more, not " + text);
    return value;
}

// Zero gets a message of its own, apart from the range test, which refuses -1 and 1000000001
// alike.
double keyArgument(const std::string& text) {
    constexpr double kLargestKey = 1000000000;  // the "Snapshot" control's range
    const double key = numberArgument(text, "the instance key");
    if (key == 0) throw std::invalid_argument("the instance key 0 names no instance; give the \"Snapshot\" value");
    if (!(key > 0 && key <= kLargestKey))
        throw std::invalid_argument("the instance key must lie in 0..1000000000, the \"Snapshot\" control's range, not " + text);
    return key;
}

// The assignments as the effect will read them: each name a slider or checkbox, each value a number.
std::string liveLines(const std::vector<Assignment>& assignments, const std::string& prefix) {
    // With nothing to check, no host is started.
    if (assignments.empty()) return {};
    const PrivateHome home("live");  // the effect checks the names without touching the user's cache folder
    hostsim::Host host;
    host.start();
    // The whole list is checked before the first line is built, so an unknown name cannot reach
    // the indexOf lookup below.
    if (std::string error; !applyAssignments(host, assignments, error)) throw std::invalid_argument(error);
    std::string lines;
    for (const Assignment& a : assignments) {
        const PF_ParamDef& def = host.params()[host.indexOf(a.key)];
        // applyAssignments also accepts popups, which cannot be steered this way, so they are
        // refused here. "Snapshot" is refused too: its value is the key that tells instances
        // apart.
        if (a.key == "Snapshot" ||
            (def.param_type != PF_Param_FLOAT_SLIDER && def.param_type != PF_Param_CHECKBOX))
            throw std::invalid_argument("\"" + a.key + "\" (" + a.origin + ") is not a slider or checkbox the companion can set");
        // The value is read back from the host, not copied from the text, so "on" is written as 1.
        const double value = def.param_type == PF_Param_CHECKBOX ? (host.value(a.key) != 0 ? 1 : 0) : host.value(a.key);
        lines += prefix + a.key + "=" + exactNumber(value) + "\n";
    }
    return lines;
}

// The second field is set for options whose value is read, the third for the two that live gathers
// into lists.
constexpr OptionRule kLiveOptions[] = {{"--key", true},      {"--set", true, true},  {"--probe", true, true},
                                       {"--snapshot", true}, {"--look-preview", true}, {"--reference", true}};

// Collects the options first and writes once at the end, so a refused option, key or control name
// leaves the live file as it was. Value lines come first in the text and request lines after them,
// in the order given.
int live(const std::vector<std::string>& args) {
    bool haveKey = false;
    double key = 0;
    std::vector<Assignment> overrides, probes;
    std::string requests;
    for (const auto& [option, value] : readOptions(args, {"live", kLiveOptions}).options) {
        if (option == "--key") {
            key = keyArgument(value);
            haveKey = true;
        } else if (option == "--set" || option == "--probe") {
            (option == "--set" ? overrides : probes).push_back(assignmentOption(option, value));
        } else if (option == "--snapshot") {
            requests += "Snapshot Request=" + std::to_string(wholeArgument(value, "the snapshot number", 1)) + "\n";
        } else if (option == "--look-preview") {
            requests += "Look Preview=" + std::to_string(wholeArgument(value, "the look preview", 0)) + "\n";
        } else if (option == "--reference") {
            requests += "Reference Request=" + std::to_string(wholeArgument(value, "the reference number", 1)) + "\n";
        }
    }
    if (!haveKey) throw std::invalid_argument("give the instance key with --key (the effect's \"Snapshot\" value)");
    // Resolved before liveLines sets up its PrivateHome, so the folder does not depend on that
    // home.
    const fs::path folder = companionFolder();
    // Overrides and probes are checked separately, each against a fresh host; "--probe Exposure=1"
    // becomes the line "Probe Exposure=1".
    const std::string values = liveLines(overrides, "") + liveLines(probes, "Probe ");
    writeLiveFile(folder, key, values + requests);
    return 0;
}

constexpr OptionRule kCompareOptions[] = {{"--keys", true}, {"--reference", true}, {"--mode", true}, {"--off"}};

int compare(const std::vector<std::string>& args) {
    const GivenOptions given = readOptions(args, {"compare", kCompareOptions});
    if (given.has("--off")) {
        if (given.options.size() > 1) throw std::invalid_argument("--off stands alone");
        removeComparisonFile(companionFolder());
        return 0;
    }
    std::vector<double> keys;
    long long reference = 0;
    long long mode = 0;
    for (const auto& [option, value] : given.options) {
        if (option == "--keys") {
            // Cuts the list at its commas: for "12,7" the first comma is at 2, giving "12", then
            // start is 3 and the rest, "7", ends the loop. An empty piece, as in "12,", is refused
            // by keyArgument.
            for (size_t start = 0;;) {
                const size_t comma = value.find(',', start);
                keys.push_back(keyArgument(value.substr(start, comma == std::string::npos ? comma : comma - start)));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (option == "--reference") {
            reference = wholeArgument(value, "the reference number", 1);
        } else if (option == "--mode") {
            mode = wholeArgument(value, "the layout mode", 0);
            // The upper bound also keeps the narrowing to int in the write below free of loss.
            if (mode < 0 || mode > 2)
                throw std::invalid_argument("the layout mode must be 0 (side by side), 1 (left and right) or 2 (top and bottom)");
        }
    }
    if (keys.empty()) throw std::invalid_argument("give the instances with --keys K[,K...]");
    // Zero can stand for "not given" because wholeArgument accepts reference numbers only from 1.
    if (reference == 0) throw std::invalid_argument("give the reference picture's number with --reference R");
    writeComparisonFile(companionFolder(), static_cast<int>(mode), keys, reference);
    return 0;
}

// Both bodies report bad input by throwing, so they run inside runWatched, under the name their
// messages should carry.
int reported(const char* command, int (*run)(const std::vector<std::string>&), const std::vector<std::string>& args) {
    return runWatched(command, [&] { return run(args); });
}

}  // namespace

int runLive(const std::vector<std::string>& args) { return reported("live", live, args); }
int runCompare(const std::vector<std::string>& args) { return reported("compare", compare, args); }

}  // namespace tolvartool
